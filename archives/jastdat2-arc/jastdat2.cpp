// JAST DAT2 archives: a directory of fixed 20-byte slots, members anywhere after it.
//
//   0        u32 D: first byte after the directory; (D - 4) is a multiple of 20
//   4        (D - 4) / 20 slots: char[12] name (not always terminated), u32 offset, u32 size;
//            a slot whose name starts with a NUL ends the directory
//   D        member data, in any order, possibly overlapping or with gaps; the furthest member end is the
//            end of the archive
//
// Refusals (ERR_NOT_SUPPORTED): a window of 24 bytes or less, D past the end or off the slot grid, a member
// of size 0, starting inside the directory or past the end, or running past the end, an unruly name, and a
// furthest member end that is not the end of the archive.
#include "directory.h"
#include "named_dir.h"

namespace {

// Reads the slot at the stream's position. False when it ends the directory (*end_of_directory set) or breaks
// a rule; otherwise e holds the member and *furthest covers its end.
bool read_slot(bytestream& s, uint64_t window, uint32_t data_start, named_entry& e, bool* end_of_directory,
               uint64_t* furthest) {
    char field[12];
    s.read(field, 12);
    const uint32_t offset = s.read_u32le();
    const uint32_t size = s.read_u32le();
    *end_of_directory = field[0] == 0;
    if (*end_of_directory) return false;
    named_dir_copy_name(e, field, 12);
    // The offset is checked against the window first, then the size against what remains after it.
    if (size == 0 || size > window - data_start || offset < data_start || offset >= window ||
        size > window - offset || !named_dir_name_ok(e.name, 0))
        return false;
    e.offset = offset;
    e.size = size;
    if ((uint64_t)offset + size > *furthest) *furthest = (uint64_t)offset + size;
    return true;
}

struct jastdat2_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= 24) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t data_start = s.read_u32le();
        if (data_start < 4 || data_start >= window || (data_start - 4) % 20 != 0) return ERR_NOT_SUPPORTED;
        const uint32_t slots = (data_start - 4) / 20;

        // The members are the slots up to the first empty one: far fewer, perhaps, than the slots.
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(4, SEEK_FROM_START);
            uint32_t count = 0;
            uint64_t furthest = 0;
            bool end_of_directory = false;
            for (; count < slots; count++) {
                if (read_slot(s, window, data_start, entry_at(count), &end_of_directory, &furthest)) continue;
                if (!end_of_directory) return false;
                break;
            }
            *members = count;
            return furthest == window;
        };
        return judge_then_fill<named_entry>(pass, entries_out, count_out);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(jastdat2_format)
