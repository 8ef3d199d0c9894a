// FKLIB archives: a signature, a count and a directory of variable-length names, members anywhere after it.
//
//   0        "FKLIB ARCHIVE 0" and a NUL
//   16       u32 N, the number of members, not 0
//   20       N entries: the name with its NUL (at most 260 bytes), u32 not interpreted, u32 offset (from the
//            start of the archive), u32 size
//   E        member data, in any order, possibly overlapping
//
// Refusals (ERR_NOT_SUPPORTED): 20 bytes or fewer; another signature; N = 0; a name that the archive's end
// cuts, that has no NUL within 260 bytes, holds a byte below 0x20 or has a drive or a directory part or no file
// part; 12 bytes or fewer after a name; a member starting inside the directory or at or past the end, empty, or
// running past the end. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include <cstring>

#include "directory.h"
#include "named_dir.h"

namespace {

constexpr char FKLIB_SIGNATURE[16] = "FKLIB ARCHIVE 0";
constexpr uint32_t FKLIB_NAME_FIELD = 260;

struct fklib_entry {
    char name[FKLIB_NAME_FIELD];  // NUL-terminated stored name
    uint32_t offset;              // relative to the archive's window
    uint32_t size;
};
static_assert(sizeof(fklib_entry) == 268, "the entry record is 268 bytes");

// Reads the name at the stream's position into name with its NUL; false when the archive ends inside it or no
// NUL comes within the field. A name that fills the field is refused rather than cut: cut, it would be
// another name than the one stored.
bool read_name(bytestream& s, uint64_t window, char* name) {
    uint64_t at = (uint64_t)s.tell();
    for (uint32_t i = 0; i < FKLIB_NAME_FIELD; i++, at++) {
        if (at >= window) return false;
        name[i] = (char)s.read_byte();
        if (name[i] == 0) return true;
    }
    return false;
}

struct customta_format {
    using entry_type = fklib_entry;

    static ERRCODE read_index(bytestream& s, fklib_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= 20) return ERR_NOT_SUPPORTED;
        char signature[16];
        s.seek(0, SEEK_FROM_START);
        s.read(signature, 16);
        const uint32_t n = s.read_u32le();
        if (memcmp(signature, FKLIB_SIGNATURE, 16) != 0 || n == 0) return ERR_NOT_SUPPORTED;

        // The members' bounds depend on where the directory ends, so each pass walks the names first.
        auto pass = [&](auto entry_at, uint32_t* members) {
            uint64_t directory_end = 0;
            for (int walk = 0; walk < 2; walk++) {
                s.seek(20, SEEK_FROM_START);
                for (uint32_t i = 0; i < n; i++) {
                    fklib_entry& e = entry_at(i);
                    if (!read_name(s, window, e.name) || window - (uint64_t)s.tell() <= 12 ||
                        !named_dir_name_ok(e.name, NAME_ANY_DOTS))
                        return false;
                    s.read_u32le();
                    e.offset = s.read_u32le();
                    e.size = s.read_u32le();
                    if (walk == 1 && (e.offset < directory_end || e.offset >= window || e.size == 0 ||
                                      e.size > window - directory_end || !range_fits(e.offset, e.size, window)))
                        return false;
                }
                directory_end = (uint64_t)s.tell();
            }
            *members = n;
            return true;
        };
        return judge_then_fill<fklib_entry>(pass, entries_out, count_out);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(customta_format)
