// PBX archives: a 16-byte head naming the end of the directory, 16-byte records of name and end offset.
//
//   0        12 bytes not examined, u32 D: end of the directory (at least 32, a multiple of 16)
//   16       (D - 16) / 16 records: char[12] name (not always terminated), u32 end of the member
//   D        member data: each member runs from the previous member's end (D for the first) to its own
//
// Refusals (ERR_NOT_SUPPORTED): a window below 32 bytes, D off the grid or reaching the end, ends that do
// not rise strictly or pass the end, an unruly name, and a last end that is not the end of the archive.
#include "directory.h"
#include "named_dir.h"

namespace {

// Reads the record at the stream's position into e, the member starting at *previous_end, and moves
// *previous_end to its end; false when the record breaks a rule.
bool read_record(bytestream& s, uint64_t window, uint32_t* previous_end, named_entry& e) {
    char field[12];
    s.read(field, 12);
    const uint32_t end = s.read_u32le();
    named_dir_copy_name(e, field, 12);
    if (end <= *previous_end || end > window || !named_dir_name_ok(e.name, 0)) return false;
    e.offset = *previous_end;
    e.size = end - *previous_end;
    *previous_end = end;
    return true;
}

struct pbx_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window < 32) return ERR_NOT_SUPPORTED;
        s.seek(12, SEEK_FROM_START);
        const uint32_t data_start = s.read_u32le();
        if (data_start < 32 || data_start >= window || data_start % 16 != 0) return ERR_NOT_SUPPORTED;
        const uint32_t count = (data_start - 16) / 16;

        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(16, SEEK_FROM_START);
            uint32_t previous_end = data_start;
            for (uint32_t i = 0; i < count; i++)
                if (!read_record(s, window, &previous_end, entry_at(i))) return false;
            *members = count;
            return previous_end == window;
        };
        return judge_then_fill<named_entry>(pass, entries_out, count_out);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(pbx_format)
