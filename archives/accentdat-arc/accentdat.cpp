// Accent DAT archives: a record count, then 17-byte records of an offset and a 13-byte name.
//
//   0        u32 R, the records with the end record, at least 2
//   4        R records: u32 offset from the archive's start, char[13] name
//   4 + 17R  member data: member i runs from its offset to the next record's
//
// Member records (the first R - 1): offsets at or after the data and below the end, never decreasing (so a
// member may be empty); a name of 1 to 12 characters ended within its field, without bytes below 0x20, drive
// or directory, with any number of dots. The end record: offset = the archive size, name byte 0 zero.
//
// Refusals (ERR_NOT_SUPPORTED): below 25 bytes; R below 2 or a directory reaching the end; a member offset
// inside the directory, at or past the end, or below the previous one; an unruly name; an end record with
// another offset or a name.
#include "directory.h"
#include "named_dir.h"

namespace {

struct accentdat_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window < 25) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t records = s.read_u32le();
        const uint64_t data_start = 4 + 17 * (uint64_t)records;  // no wrap: 17 x 2^32 fits easily
        if (records < 2 || data_start >= window) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(4, SEEK_FROM_START);
            uint32_t start = 0;
            for (uint32_t i = 0; i < records; i++) {
                const uint32_t offset = s.read_u32le();
                char name[13];
                s.read(name, 13);
                if (i > 0) {
                    if (offset < start) return false;
                    entry_at(i - 1).size = offset - start;
                }
                if (i + 1 == records) {
                    if (offset != window || name[0] != 0) return false;
                    break;
                }
                if (offset < data_start || offset >= window || memchr(name, 0, 13) == nullptr) return false;
                named_entry& e = entry_at(i);
                named_dir_copy_name(e, name, 12);
                if (!named_dir_name_ok(e.name, NAME_ANY_DOTS)) return false;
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

VMX_ARCHIVE_EXPORTS(accentdat_format)
