// Archives of member data whose directory is the ".LST" file beside them: nothing but 22-byte records.
//
//   ".LST" record:
//   0        char[14] member name, NUL-terminated: byte 0 not NUL, bytes 12 and 13 NUL
//   14       u32 offset of the member in the archive
//   18       u32 size of the member
//
// Members may lie anywhere in the archive, overlap and come in any order.
//
// Refusals (ERR_NOT_SUPPORTED): no ".LST" found or openable (also without the host's callback); a ".LST" that
// is empty or not a multiple of 22 bytes; a member starting at or past the archive's end, empty, or running
// past it; a name of more than 12 characters, empty, with a byte below 0x20, more than one dot, a drive or a
// directory part, or no file part. ERR_OPEN: an archive whose ".LST" path would pass the 259 bytes the host
// hands back (a longer path on Linux), refused before anything is read. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE,
// ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include "directory.h"
#include "frames.h"
#include "leaf_tiles.h"
#include "named_dir.h"

namespace {

constexpr uint32_t LST_RECORD = 22;
constexpr uint32_t LST_NAME = 14;

struct blackpkgdat_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries_out, uint32_t* count_out) {
        bytestream lst(s.callback_info());
        // An archive whose companion's path is too long for the host to hand back cannot be read from there; any
        // other missing or unopenable companion means it is no such archive.
        if (open_companion(lst, s.input_path(), ".LST", s.callback_info()) != ERR_OK)
            return companion_path_fits(s.input_path(), ".LST") ? ERR_NOT_SUPPORTED : ERR_OPEN;
        const uint64_t window = s.size();
        const uint32_t size = lst.size();
        if (size < LST_RECORD || size % LST_RECORD != 0) return ERR_NOT_SUPPORTED;
        const uint32_t n = size / LST_RECORD;
        auto pass = [&](auto entry_at, uint32_t* members) {
            lst.seek(0, SEEK_FROM_START);
            for (uint32_t i = 0; i < n; i++) {
                char field[LST_NAME];
                if (lst.read(field, LST_NAME) != LST_NAME) return false;
                const uint32_t offset = lst.read_u32le();
                const uint32_t length = lst.read_u32le();
                if (field[0] == 0 || field[12] != 0 || field[13] != 0 || offset >= window || length == 0 ||
                    !range_fits(offset, length, window))
                    return false;
                named_entry& e = entry_at(i);
                named_dir_copy_name(e, field, 12);
                if (!named_dir_name_ok(e.name, 0)) return false;
                e.offset = offset;
                e.size = length;
            }
            *members = n;
            return true;
        };
        return judge_then_fill<named_entry>(pass, entries_out, count_out);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(blackpkgdat_format)
