// Archives of member data whose directory is the ".HED" file beside them.
//
//   ".HED":
//   0        the archive's own file name with its extension (L characters, compared case-insensitively) and a NUL
//   L + 1    8 bytes not interpreted
//   L + 9    N member records and an end record of 20 bytes: char[16] name (byte 15 NUL), u32 offset in the
//            archive; the end record is named "end" and its offset is the archive's size
//
// Member i runs from its offset to the next record's offset.
//
// Refusals (ERR_NOT_SUPPORTED): no ".HED" found or openable (also without the host's callback); a ".HED" that
// names another archive, has no records after its head, is off the 20-byte grid or holds only the end record; a
// member offset at or past the archive's end or not above the one before; a name without its NUL, empty, with a
// byte below 0x20, more than one dot, a drive or a directory part, or no file part; an end record with another
// name or offset. ERR_OPEN: an archive whose ".HED" path would pass the 259 bytes the host hands back (a longer
// path on Linux), refused before anything is read. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED,
// ERR_NO_MEMBER as their names say.
#include <cstring>

#include "directory.h"
#include "frames.h"
#include "leaf_tiles.h"
#include "named_dir.h"

namespace {

constexpr uint32_t HED_RECORD = 20;
constexpr uint32_t HED_NAME = 16;
constexpr uint32_t HED_SPARE = 8;
constexpr char HED_END_NAME[HED_NAME] = "end";

struct jastdat_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries_out, uint32_t* count_out) {
        if (!s.input_path()) return ERR_NOT_SUPPORTED;
        bytestream hed(s.callback_info());
        // An archive whose companion's path is too long for the host to hand back cannot be read from there; any
        // other missing or unopenable companion means it is no such archive.
        if (open_companion(hed, s.input_path(), ".HED", s.callback_info()) != ERR_OK)
            return companion_path_fits(s.input_path(), ".HED") ? ERR_NOT_SUPPORTED : ERR_OPEN;
        const uint64_t window = s.size();
        char fname[_MAX_FNAME], ext[_MAX_EXT], own_name[PATH_BUFFER], head[PATH_BUFFER];
        _splitpath(s.input_path(), nullptr, nullptr, fname, ext);
        if (!format_bounded(own_name, sizeof own_name, "%s%s", fname, ext)) return ERR_NOT_SUPPORTED;
        const uint32_t l = (uint32_t)strlen(own_name);
        const uint32_t size = hed.size();
        if (size <= l + HED_SPARE + 1) return ERR_NOT_SUPPORTED;
        hed.seek(0, SEEK_FROM_START);
        if (hed.read(head, l + 1) != l + 1 || head[l] != 0 ||
            _mbsicmp((const unsigned char*)head, (const unsigned char*)own_name) != 0)
            return ERR_NOT_SUPPORTED;
        const uint32_t records_at = l + 1 + HED_SPARE;
        const uint32_t rest = size - records_at;
        if (rest < 2 * HED_RECORD || rest % HED_RECORD != 0) return ERR_NOT_SUPPORTED;
        const uint32_t n = rest / HED_RECORD - 1;
        auto pass = [&](auto entry_at, uint32_t* members) {
            hed.seek(records_at, SEEK_FROM_START);
            uint32_t previous = 0;
            for (uint32_t i = 0; i <= n; i++) {
                char field[HED_NAME];
                if (hed.read(field, HED_NAME) != HED_NAME) return false;
                const uint32_t offset = hed.read_u32le();
                // Each member ends where the next record starts; offsets rise strictly, so none is empty.
                if (i > 0) {
                    if (offset <= previous) return false;
                    entry_at(i - 1).size = offset - previous;
                }
                if (i == n) {
                    if (offset != window || memcmp(field, HED_END_NAME, 4) != 0) return false;
                } else {
                    if (field[HED_NAME - 1] != 0 || offset >= window) return false;
                    named_entry& e = entry_at(i);
                    named_dir_copy_name(e, field, HED_NAME - 1);
                    if (!named_dir_name_ok(e.name, 0)) return false;
                    e.offset = offset;
                }
                previous = offset;
            }
            *members = n;
            return true;
        };
        return judge_then_fill<named_entry>(pass, entries_out, count_out);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(jastdat_format)
