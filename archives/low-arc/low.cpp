// LOW archives: a count, then 20-byte records of name and size, then the members back to back.
//
//   0        u32 member count N (not 0)
//   4        N records: char[16] name (byte 15 is 0), u32 size (not 0)
//   4 + 20N  member data in record order, ending exactly at the end of the archive
//
// Refusals (ERR_NOT_SUPPORTED): a window of 24 bytes or less, N = 0, a directory reaching the end, an empty
// or unruly name (a byte 0xFF is refused too), a size of 0 or past the end, sizes not adding up to the data.
#include "directory.h"
#include "named_dir.h"

namespace {

// Reads the record at the stream's position into e, the member starting at *end, and moves *end past it; false
// when the record breaks a rule. end <= window holds before each record, so window - end cannot wrap.
bool read_record(bytestream& s, uint64_t window, uint64_t data_start, uint64_t* end, named_entry& e) {
    s.read(e.name, 16);
    const uint32_t size = s.read_u32le();
    if (!e.name[0] || e.name[15] != 0 || size == 0 || size > window - data_start || size > window - *end ||
        !named_dir_name_ok(e.name, NAME_NO_FF))
        return false;
    e.offset = (uint32_t)*end;
    e.size = size;
    *end += size;
    return true;
}

struct low_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= 24) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t count = s.read_u32le();
        const uint64_t data_start = 20ull * count + 4;
        if (count == 0 || data_start >= window) return ERR_NOT_SUPPORTED;

        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(4, SEEK_FROM_START);
            uint64_t end = data_start;  // where the next member starts
            for (uint32_t i = 0; i < count; i++)
                if (!read_record(s, window, data_start, &end, entry_at(i))) return false;
            *members = count;
            return end == window;
        };
        return judge_then_fill<named_entry>(pass, entries_out, count_out);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(low_format)
