// VFS archives: a "VF" header, 32-byte records, the members stored.
//
//   0        "VF", then 6 bytes not read
//   8        u32 D, the directory's size: not 0, a multiple of 32, 16 + D below the archive size
//   12       4 bytes not read
//   16       D / 32 records: char[12] name (zero-padded, not terminated at 12 characters), 7 bytes not read,
//            u32 offset at byte 19 and u32 size at byte 23 (both off the 4-byte grid), 5 bytes not read
//   16 + D   member data, in any order
//
// Refusals (ERR_NOT_SUPPORTED): below 16 bytes; another start; D of 0, off the record grid or reaching the
// end; a member of size 0, starting inside the directory or at or past the end, or running past the end; an
// unruly name.
#include <cstring>

#include "le_loads.h"
#include "plain_dir.h"

namespace {

struct vfs_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window < 16) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        BYTE header[16];
        s.read(header, 16);
        const uint32_t directory_size = load_u32le(header + 8);
        const uint64_t data_start = 16 + (uint64_t)directory_size;
        if (memcmp(header, "VF", 2) != 0 || directory_size == 0 || directory_size % 32 != 0 || data_start >= window)
            return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(16, SEEK_FROM_START);
            const uint32_t n = directory_size / 32;
            for (uint32_t i = 0; i < n; i++) {
                BYTE record[32];
                s.read(record, 32);
                const uint32_t offset = load_u32le(record + 19);
                const uint32_t size = load_u32le(record + 23);
                named_entry& e = entry_at(i);
                named_dir_copy_name(e, (const char*)record, 12);
                if (!plain_member_ok(offset, size, data_start, window) || !named_dir_name_ok(e.name, 0)) return false;
                e.offset = offset;
                e.size = size;
            }
            *members = n;
            return true;
        };
        return judge_then_fill<named_entry>(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(vfs_format)
