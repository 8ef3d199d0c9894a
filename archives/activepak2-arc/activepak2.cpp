// Active PAK2 archives: a record count, then 16-byte records of an 8.3 name and an offset.
//
//   0        u16 R, the records with the end record, at least 2
//   2        R records: char[8] base, char[3] extension (each ended by its first space or filling its field),
//            one byte 0, u32 offset from the archive's start; the end record's offset is the archive size
//   2 + 16R  member data: member i runs from its offset to the next record's
//
// A member is named base.extension, or base alone when the extension is empty. The 8.3 fields are not path
// names: a separator or ".." in them is stopped only by the member writer's own check.
//
// Refusals (ERR_NOT_SUPPORTED): below 34 bytes; R below 2 or a directory reaching the end; a member offset
// inside the directory, at or past the end or not below the next record's; an end record offset other than
// the archive size; a base starting with a zero byte or a space; a byte below 0x20 in a name field; the byte
// after the extension not 0.
#include "plain_dir.h"

namespace {

struct activepak2_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window < 34) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t records = s.read_u16le();
        const uint64_t data_start = 2 + 16 * (uint64_t)records;
        if (records < 2 || data_start >= window) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(2, SEEK_FROM_START);
            uint32_t start = 0;
            for (uint32_t i = 0; i < records; i++) {
                char name[12];
                s.read(name, 12);
                const uint32_t offset = s.read_u32le();
                const bool end = i + 1 == records;
                if (i > 0) {
                    if (end ? offset != window : offset < data_start || offset >= window) return false;
                    if (start >= offset) return false;
                    entry_at(i - 1).size = offset - start;
                }
                if (end) break;
                named_entry& e = entry_at(i);
                if (offset < data_start || offset >= window || name[11] != 0 || !name83(name, name + 8, e))
                    return false;
                e.offset = offset;
                start = offset;
            }
            *members = records - 1;
            return true;
        };
        return judge_then_fill<named_entry>(pass, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(activepak2_format)
