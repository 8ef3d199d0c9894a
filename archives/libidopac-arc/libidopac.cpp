// PAC LZSS archives (".ARC"): a counted table of named members, every one packed with the common LZSS.
//
//   0        u32 record count N, not 0
//   4        N records of 32 bytes:
//     +0     20 bytes name, NUL-terminated, 1 to 19 characters (byte 19 is always 0)
//     +20    u32 unpacked size, not 0
//     +24    u32 packed size, not 0, at most W - (4 + 32 N)
//     +28    u32 member offset: at least 4 + 32 N, below W; offset + packed size <= W
//   4 + 32N  member data; members may overlap or leave gaps
//
// Members: LZSS, reference layout 0, first write at 4078, ring filled with 0. Every member's shortcut carries
// the tail "A\n<unpacked size>\n".
//
// Refusals (ERR_NOT_SUPPORTED): a window below 36 bytes, N 0 or a table reaching the end of the window; a record
// with an empty name, a byte 19 other than 0, a size 0, a member outside the data area, a name byte below 0x20,
// two dots, a drive or directory part or an empty file part. A member that does not unpack exactly, or claims
// more than its code can make, is ERR_NOT_SUPPORTED too.
#include <cstring>

#include "directory.h"
#include "le_loads.h"
#include "named_dir.h"
#include "packed.h"

namespace {

constexpr uint32_t RECORD_SIZE = 32;

struct libido_entry {
    char name[20];
    uint32_t unpacked_size;
    uint32_t packed_size;
    uint32_t offset;
};

// One pass of judge_then_fill: reads and checks the N records.
template <class EntryAt>
bool read_records(bytestream& s, uint64_t window, uint32_t count, EntryAt entry_at) {
    const uint64_t data_start = 4 + (uint64_t)RECORD_SIZE * count;
    s.seek(4, SEEK_FROM_START);
    for (uint32_t i = 0; i < count; i++) {
        BYTE r[RECORD_SIZE];
        if (s.read(r, RECORD_SIZE) != RECORD_SIZE) return false;
        libido_entry e;
        memcpy(e.name, r, 20);
        e.unpacked_size = load_u32le(r + 20);
        e.packed_size = load_u32le(r + 24);
        e.offset = load_u32le(r + 28);
        // data_start < window holds; the offset is checked first, then the size against what follows it.
        if (e.name[0] == 0 || e.name[19] != 0 || e.offset < data_start || e.offset >= window ||
            e.unpacked_size == 0 || e.packed_size == 0 || e.packed_size > window - data_start ||
            e.packed_size > window - e.offset || !named_dir_name_ok(e.name, 0))
            return false;
        entry_at(i) = e;
    }
    return true;
}

struct libidopac_format {
    using entry_type = libido_entry;
    using tail_type = uint32_t;  // the unpacked size

    static ERRCODE read_index(bytestream& s, libido_entry** entries, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window < 36) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t count = s.read_u32le();
        if (count == 0 || 4 + (uint64_t)RECORD_SIZE * count >= window) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* n) {
            *n = count;
            return read_records(s, window, count, entry_at);
        };
        return judge_then_fill<libido_entry>(pass, entries, count_out);
    }

    // Every member is packed, and every shortcut carries the unpacked size.
    static ERRCODE write_member(bytestream& s, const libido_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        return write_packed_member(s, e.offset, e.packed_size, true, size_tail('A', e.unpacked_size).text, out_dir,
                                   name, cb, with_progress, [&](BYTE** block, uint32_t* length) {
                                       *length = e.unpacked_size;
                                       return unpack_lzss_member(s, ring_lzss(LZSS_POSITION_LENGTH_LOW), e.offset,
                                                                 e.packed_size, e.unpacked_size, block);
                                   });
    }

    static bool parse_tail(const char* tail, uint32_t length, uint32_t& unpacked) {
        return read_size_tail(tail, length, 'A', &unpacked);
    }

    static ERRCODE decode_shortcut(bytestream& s, uint32_t unpacked, BYTE** block, uint32_t* length) {
        const ERRCODE r = unpack_lzss_member(s, ring_lzss(LZSS_POSITION_LENGTH_LOW), 0, s.size(), unpacked, block);
        if (r == ERR_OK) *length = unpacked;
        return r;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(libidopac_format)
VMX_SHORTCUT_EXPORT(libidopac_format)
