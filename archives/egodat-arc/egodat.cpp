// Path-entry archives: a directory of variable-length entries naming stored members whose names may hold
// directories.
//
//   0         A: directory length      u32, at least 8
//   4         entries, back to back, exactly filling A bytes
//   D = 4 + A member data; D at most the window's size T
//
// Entry: u32 length L (13..256, the entry's own 4 bytes included), u32 offset O (D <= O < T), u32 size S
// (1..T - D, O + S <= T), then L - 12 bytes of name, zero-terminated, the entry's last byte 0.
// Names: at least one character, no byte below 0x20 (0x80..0xFF allowed), no drive, a non-empty file name;
// directory parts are created under the output folder before the member is written.
//
// Refusals (ERR_NOT_SUPPORTED): fewer than 4 bytes; A below 8 or past the window; an entry begun with 4 bytes or
// fewer of the directory left, or longer than what is left; a rule above broken; no entry. ERR_NO_MEMORY,
// ERR_OPEN, ERR_CANCELLED, ERR_NO_MEMBER as their names say; ERR_WRITE for a directory or file that cannot be
// made, and for a name with a ".." part or a leading separator, which creates nothing.
#include <cstring>

#include "directory.h"
#include "frames.h"
#include "le_loads.h"
#include "member_dirs.h"

namespace {

constexpr uint32_t SMALLEST_DIRECTORY = 8;
constexpr uint32_t ENTRY_HEAD = 12;
constexpr uint32_t SHORTEST_ENTRY = 13;
constexpr uint32_t LONGEST_ENTRY = 256;

struct egodat_entry {
    uint32_t offset;
    uint32_t size;
    char name[LONGEST_ENTRY - ENTRY_HEAD];
};

struct egodat_format {
    using entry_type = egodat_entry;

    static ERRCODE read_index(bytestream& s, egodat_entry** entries, uint32_t* count) {
        const uint64_t size = s.size();
        if (size < 4) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t directory_size = s.read_u32le();
        const uint64_t data_start = 4 + (uint64_t)directory_size;
        if (directory_size < SMALLEST_DIRECTORY || data_start > size) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* found) {
            s.seek(4, SEEK_FROM_START);
            uint32_t left = directory_size, n = 0;
            BYTE raw[LONGEST_ENTRY];
            while (left > 0) {
                if (left <= 4) return false;
                const uint32_t length = s.read_u32le();
                if (length < SHORTEST_ENTRY || length > LONGEST_ENTRY || length > left) return false;
                left -= length;
                if (s.read(raw, length - 4) != length - 4) return false;
                egodat_entry& e = entry_at(n++);
                e.offset = load_u32le(raw);
                e.size = load_u32le(raw + 4);
                const uint32_t name_length = length - ENTRY_HEAD;
                // The entry's last byte is 0, so the name ends within it.
                if (raw[length - 5] != 0) return false;
                memcpy(e.name, raw + 8, name_length);
                if (!path_name_ok(e.name)) return false;
                if (e.offset < data_start || e.offset >= size || e.size < 1 || e.size > size - data_start ||
                    !range_fits(e.offset, e.size, size))
                    return false;
            }
            *found = n;
            return n > 0;
        };
        return judge_then_fill<egodat_entry>(pass, entries, count);
    }

    static ERRCODE write_member(bytestream& s, const egodat_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        ERRCODE r = create_member_directory(out_dir, name);
        if (r != ERR_OK) return r;
        return write_stored_member(s, e.offset, e.size, out_dir, name, cb, with_progress, false);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(egodat_format)
