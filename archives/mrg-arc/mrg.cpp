// MRG archives: a directory scrambled with a running key, members stored or packed with LZSS.
//
//   0        "MRG" and a 0 byte
//   4        u16 a: index into mrg_key_table_1, below 12
//   6        u16 b: index into mrg_key_table_2, below 12; a and b not both 0
//   8        u32 data position D, below W (the window's size)
//   12       u32 record count N, not 0; 32 N <= D - 16
//   16       32 (N + 1) bytes scrambled directory: N member records and a closing record
//     +0     14 bytes name, NUL-terminated within them
//     +14    u32 unpacked size, not 0
//     +18    u16 packed flag: 0 stored, 1 LZSS
//     +20    4 bytes not used
//     +24    u32 not used (the stored size is the next record's offset less this one's)
//     +28    u32 member offset, at least D and below W; the closing record's is W
//   D        member data
//
// Scrambling: the directory bytes, one stream across all records, read as (c rotated left by one) XOR k; k
// starts as mrg_key_table_1[a] + mrg_key_table_2[b] and the step s as the low byte of D - 16, and after each byte
// k += s, s -= 1.
// Packed members: LZSS, reference layout 2, first write at 4078, ring filled with 0.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 48 bytes or less, no magic, a or b out of range or both 0, D not below
// W, N 0 or 32 N past D - 16; a record with unpacked size 0, a flag above 1, an offset outside [D, W), a name
// without a NUL in its 14 bytes, with a byte below 0x20, two dots, a drive or directory part or an empty file
// part; a next offset below a record's own; a stored member whose sizes differ; a closing offset other than W.
// A packed member that does not unpack exactly, or claims more than its code can make, is ERR_NOT_SUPPORTED when
// extracted and ERR_CORRUPT through ExtractShortcut.
#include <cstring>

#include "directory.h"
#include "le_loads.h"
#include "named_dir.h"
#include "packed.h"

namespace {

// The format's key tables: every archive's key starts from one byte of each.
const uint8_t mrg_key_table_1[12] = {0x5a, 0x21, 0x7e, 0x09, 0xc4, 0x13, 0x88, 0x2f, 0xd0, 0x46, 0xb1, 0x9c};
const uint8_t mrg_key_table_2[12] = {0xe2, 0x6b, 0x04, 0xf7, 0x39, 0xa8, 0x51, 0xcd, 0x1e, 0x72, 0x95, 0x3a};

constexpr uint32_t RECORD_SIZE = 32;
constexpr uint32_t DIRECTORY_START = 16;
constexpr uint32_t NAME_FIELD = 14;

struct mrg_entry {
    char name[16];
    uint32_t unpacked_size;
    uint32_t packed;
    uint32_t offset;
    uint32_t size;  // stored
};

struct unscrambler {
    uint8_t key;
    uint8_t step;
    void run(BYTE* data, uint32_t n) {
        for (uint32_t i = 0; i < n; i++) {
            const uint8_t c = data[i];
            data[i] = (uint8_t)((c << 1 | c >> 7) ^ key);
            key = (uint8_t)(key + step);
            step = (uint8_t)(step - 1);
        }
    }
};

// One pass of judge_then_fill: reads, unscrambles and checks the N + 1 records, and makes the N entries.
template <class EntryAt>
bool read_records(bytestream& s, uint64_t window, uint32_t a, uint32_t b, uint32_t data_start, uint32_t count,
                  EntryAt entry_at) {
    unscrambler u{(uint8_t)(mrg_key_table_1[a] + mrg_key_table_2[b]), (uint8_t)(data_start - DIRECTORY_START)};
    s.seek(DIRECTORY_START, SEEK_FROM_START);
    mrg_entry previous{};
    for (uint32_t i = 0; i <= count; i++) {
        BYTE r[RECORD_SIZE];
        if (s.read(r, RECORD_SIZE) != RECORD_SIZE) return false;
        u.run(r, RECORD_SIZE);
        mrg_entry e{};
        e.offset = load_u32le(r + 28);
        if (i < count) {
            e.unpacked_size = load_u32le(r + 14);
            e.packed = load_u16le(r + 18);
            if (!memchr(r, 0, NAME_FIELD)) return false;
            memcpy(e.name, r, NAME_FIELD);
            if (e.unpacked_size == 0 || e.packed > 1 || e.offset < data_start || e.offset >= window ||
                !named_dir_name_ok(e.name, 0))
                return false;
        } else if (e.offset != window) {
            return false;
        }
        if (i > 0) {
            // Offsets need not increase, but a stored size cannot be negative.
            if (e.offset < previous.offset) return false;
            previous.size = e.offset - previous.offset;
            if (!previous.packed && previous.unpacked_size != previous.size) return false;
            entry_at(i - 1) = previous;
        }
        previous = e;
    }
    return true;
}

struct mrg_format {
    using entry_type = mrg_entry;
    using tail_type = uint32_t;  // the unpacked size

    static ERRCODE read_index(bytestream& s, mrg_entry** entries, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= 48) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        char magic[4];
        s.read(magic, 4);
        const uint32_t a = s.read_u16le();
        const uint32_t b = s.read_u16le();
        const uint32_t data_start = s.read_u32le();
        const uint32_t count = s.read_u32le();
        if (memcmp(magic, "MRG", 4) != 0 || a >= 12 || b >= 12 || (a == 0 && b == 0) || data_start >= window ||
            count == 0 || (uint64_t)RECORD_SIZE * count + DIRECTORY_START > data_start)
            return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* n) {
            *n = count;
            return read_records(s, window, a, b, data_start, count, entry_at);
        };
        return judge_then_fill<mrg_entry>(pass, entries, count_out);
    }

    static ERRCODE write_member(bytestream& s, const mrg_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        const size_tail tail('C', e.unpacked_size);
        return write_packed_member(s, e.offset, e.size, e.packed != 0, e.packed ? tail.text : "", out_dir, name,
                                   cb, with_progress, [&](BYTE** block, uint32_t* length) {
                                       *length = e.unpacked_size;
                                       return unpack_lzss_member(s, ring_lzss(LZSS_POSITION_LENGTH_HIGH), e.offset,
                                                                 e.size, e.unpacked_size, block);
                                   });
    }

    static bool parse_tail(const char* tail, uint32_t length, uint32_t& unpacked) {
        return read_size_tail(tail, length, 'C', &unpacked);
    }

    static ERRCODE decode_shortcut(bytestream& s, uint32_t unpacked, BYTE** block, uint32_t* length) {
        const ERRCODE r = unpack_lzss_member(s, ring_lzss(LZSS_POSITION_LENGTH_HIGH), 0, s.size(), unpacked, block);
        if (r == ERR_NOT_SUPPORTED) return ERR_CORRUPT;
        if (r == ERR_OK) *length = unpacked;
        return r;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(mrg_format)
VMX_SHORTCUT_EXPORT(mrg_format)
