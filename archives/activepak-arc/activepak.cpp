// Active PAK archives: an offset table, then a table of 8.3 names and sizes, then the members stored.
//
//   0        u16 not read
//   2        u16 R, the entries with the end entry, at least 2
//   4        R offset entries: u32 not read, u32 offset from the archive's start; the end entry's offset is
//            the archive size
//   4 + 8R   R name entries: char[8] base, char[3] extension (each ended by its first space or filling its
//            field), one byte 0, u32 size; the end entry's is not read
//   4 + 24R  member data, in any order, perhaps with gaps
//
// A member is named base.extension, or base alone when the extension is empty. The 8.3 fields are not path
// names: a separator or ".." in them is stopped only by the member writer's own check.
//
// Refusals (ERR_NOT_SUPPORTED): below 28 bytes; R below 2 or the tables reaching the end; a member of size 0,
// starting inside the tables or at or past the end, or running past the end; an end entry offset other than
// the archive size; a base starting with a zero byte or a space; a byte below 0x20 in a name field; the byte
// after the extension not 0.
#include "plain_dir.h"

namespace {

struct activepak_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window < 28) return ERR_NOT_SUPPORTED;
        s.seek(2, SEEK_FROM_START);
        const uint32_t records = s.read_u16le();
        const uint64_t names_at = 4 + 8 * (uint64_t)records, data_start = 4 + 24 * (uint64_t)records;
        if (records < 2 || data_start >= window) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            for (uint32_t i = 0; i < records; i++) {
                s.seek(4 + 8 * (uint64_t)i + 4, SEEK_FROM_START);
                const uint32_t offset = s.read_u32le();
                if (i + 1 == records) {
                    if (offset != window) return false;
                    break;
                }
                s.seek(names_at + 16 * (uint64_t)i, SEEK_FROM_START);
                char name[12];
                s.read(name, 12);
                const uint32_t size = s.read_u32le();
                named_entry& e = entry_at(i);
                if (!plain_member_ok(offset, size, data_start, window) || name[11] != 0 || !name83(name, name + 8, e))
                    return false;
                e.offset = offset;
                e.size = size;
            }
            *members = records - 1;
            return true;
        };
        return judge_then_fill<named_entry>(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(activepak_format)
