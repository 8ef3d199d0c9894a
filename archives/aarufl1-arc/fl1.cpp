// FL1 archives ("FL1.0"): members back to back from offset 16, a directory of names and sizes at the end, each
// member stored or a "PD" head over the common LZSS.
//
//   0        "FL1.0"
//   5        3 bytes not used
//   8        u16 member count N, not 0
//   10       u32 directory position D, below W (the window's size); W - D = 16 N
//   14       u16 not used
//   16       the members, back to back in directory order, filling the area up to D exactly
//   D        N records of 16 bytes: 12 bytes name, NUL-padded (a 12-character name has no NUL); u32 size, not 0
//
// A member of at least 11 bytes that starts "PD", u32 P with P + 10 its size, u32 U, is P bytes of LZSS
// (reference layout 0, first write at 4078, ring filled with 0) that unpack to U bytes; any other member is
// stored. A packed member is unpacked before it is written, also when only its shortcut is.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 16 bytes or less, no magic, N 0, D not below W or W - D other than
// 16 N; a record with size 0 or past D - 16, a name byte below 0x20, two dots, a drive or directory part or an
// empty file part; members that do not fill the area exactly. A packed member that does not unpack exactly, or
// claims more than its code can make, is ERR_NOT_SUPPORTED too; through ExtractShortcut, a window that is not a
// packed member of the tail's size is ERR_CORRUPT.
#include <cstring>

#include "directory.h"
#include "le_loads.h"
#include "named_dir.h"
#include "packed.h"

namespace {

constexpr uint32_t DATA_START = 16;
constexpr uint32_t RECORD_SIZE = 16;
constexpr uint32_t HEAD_SIZE = 10;  // "PD", P, U

struct fl1_entry {
    char name[16];
    uint32_t offset;
    uint32_t size;
};

// One pass of judge_then_fill: reads and checks the records, placing each member after the one before.
template <class EntryAt>
bool read_records(bytestream& s, uint32_t directory, uint32_t count, EntryAt entry_at) {
    s.seek(directory, SEEK_FROM_START);
    uint64_t position = DATA_START;
    for (uint32_t i = 0; i < count; i++) {
        BYTE r[RECORD_SIZE];
        if (s.read(r, RECORD_SIZE) != RECORD_SIZE) return false;
        fl1_entry e{};
        memcpy(e.name, r, 12);
        e.size = load_u32le(r + 12);
        // directory >= DATA_START holds.
        if (e.size == 0 || e.size > directory - DATA_START || position + e.size > directory ||
            !named_dir_name_ok(e.name, 0))
            return false;
        e.offset = (uint32_t)position;
        position += e.size;
        entry_at(i) = e;
    }
    return position == directory;
}

// Whether the member at s's position, of `size` bytes, has a "PD" head for its size; then *packed and *unpacked
// hold the code's size and the unpacked size.
bool read_head(bytestream& s, uint32_t size, uint32_t* packed, uint32_t* unpacked) {
    if (size < HEAD_SIZE) return false;
    char pd[2];
    s.read(pd, 2);
    *packed = s.read_u32le();
    *unpacked = s.read_u32le();
    return pd[0] == 'P' && pd[1] == 'D' && *packed + (uint64_t)HEAD_SIZE == size;
}

struct fl1_format {
    using entry_type = fl1_entry;
    using tail_type = uint32_t;  // the unpacked size

    static ERRCODE read_index(bytestream& s, fl1_entry** entries, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= DATA_START) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        char magic[5];
        s.read(magic, 5);
        s.seek(8, SEEK_FROM_START);
        const uint32_t count = s.read_u16le();
        const uint32_t directory = s.read_u32le();
        if (memcmp(magic, "FL1.0", 5) != 0 || count == 0 || directory < DATA_START || directory >= window ||
            window - directory != (uint64_t)RECORD_SIZE * count)
            return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* n) {
            *n = count;
            return read_records(s, directory, count, entry_at);
        };
        return judge_then_fill<fl1_entry>(pass, entries, count_out);
    }

    static ERRCODE write_member(bytestream& s, const fl1_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        uint32_t packed = 0, unpacked = 0;
        s.seek(e.offset, SEEK_FROM_START);
        const bool is_packed = e.size > HEAD_SIZE && read_head(s, e.size, &packed, &unpacked);
        BYTE* block = nullptr;
        if (is_packed) {
            const ERRCODE r = unpack_lzss_member(s, ring_lzss(LZSS_POSITION_LENGTH_LOW), e.offset + HEAD_SIZE, packed,
                                                 unpacked, &block);
            if (r != ERR_OK) return r;
        }
        // Unpacked already: the writer takes the block over when it writes data.
        const ERRCODE r = write_packed_member(s, e.offset, e.size, is_packed,
                                              is_packed ? size_tail('C', unpacked).text : "", out_dir, name, cb,
                                              with_progress,
                                              [&](BYTE** out, uint32_t* length) {
                                                  *out = block;
                                                  *length = unpacked;
                                                  block = nullptr;
                                                  return ERR_OK;
                                              });
        heap_free(block);
        return r;
    }

    static bool parse_tail(const char* tail, uint32_t length, uint32_t& unpacked) {
        return read_size_tail(tail, length, 'C', &unpacked);
    }

    static ERRCODE decode_shortcut(bytestream& s, uint32_t unpacked, BYTE** block, uint32_t* length) {
        uint32_t packed = 0, head_unpacked = 0;
        s.seek(0, SEEK_FROM_START);
        if (!read_head(s, s.size(), &packed, &head_unpacked) || head_unpacked != unpacked) return ERR_CORRUPT;
        const ERRCODE r =
            unpack_lzss_member(s, ring_lzss(LZSS_POSITION_LENGTH_LOW), HEAD_SIZE, packed, unpacked, block);
        if (r == ERR_OK) *length = unpacked;
        return r;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(fl1_format)
VMX_SHORTCUT_EXPORT(fl1_format)
