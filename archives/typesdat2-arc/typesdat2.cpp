// Chained-record archives of named members whose names may hold directories; each member's extension is chosen
// by its content.
//
//   per record, from 0:
//   0        S: data size            u32, 1..T - 1 (T: the window's size)
//   4        not examined            u32
//   8        N: name length          u16, 1..255
//   10       name                    N bytes, ending before T - 1
//   10 + N   data                    S bytes, ending within the window
//   then the next record; the chain ends with a u32 0 that is the window's last four bytes
//
// Names: no byte below 0x20 (0x80..0xFF allowed), no drive, a non-empty file name; directory parts are allowed and
// are created under the output folder before the member is written. A member the GWD check accepts is named
// ".GWD", a bitmap ".BMP", a wave ".WAV" (at least 16 bytes), each in place of the stored extension; others keep
// their stored name.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 8 bytes or fewer; a record begun with 11 bytes or fewer left; a rule
// above broken; a chain that does not leave exactly its four zero bytes; no record. ERR_NO_MEMORY, ERR_OPEN,
// ERR_CANCELLED and ERR_NO_MEMBER as their names say; ERR_WRITE for a directory or a file that cannot be made, and
// for a name with a ".." part or a leading separator, which creates nothing.
#include <cstring>

#include "chained.h"
#include "member_dirs.h"

namespace {

constexpr uint32_t SMALLEST_WINDOW = 8;
constexpr uint32_t RECORD_HEADER = 10;

struct typesdat2_entry {
    char name[PATH_BUFFER];  // the stored name with its content extension: at most 255 + 4 characters
    uint32_t offset;
    uint32_t size;
};

// The stored extension replaced by the content's; the stored name as it is when the content has none.
void name_by_content(typesdat2_entry& e, const char* extension) {
    if (!extension[0]) return;
    char* file = e.name + folder_length(e.name);
    // A '.' is never the second byte of a double-byte character.
    char* dot = strrchr(file, '.');
    if (dot) *dot = 0;
    // 255 characters of name and 4 of extension fit the buffer.
    strcat(e.name, extension);
}

struct typesdat2_format {
    using entry_type = typesdat2_entry;
    using index_type = chain_index<typesdat2_entry>;

    static ERRCODE read_index(bytestream& s, index_type& index) {
        const uint64_t size = s.size();
        auto record = [&](uint64_t pos, uint64_t remaining, typesdat2_entry& e) -> uint64_t {
            if (remaining <= 11) return 0;
            s.seek(pos, SEEK_FROM_START);
            const uint32_t data_size = s.read_u32le();
            s.read_u32le();
            const uint32_t name_length = s.read_u16le();
            if (data_size < 1 || data_size >= size || name_length < 1 || name_length > 255) return 0;
            const uint64_t name_end = pos + RECORD_HEADER + name_length;
            if (name_end > size - 1 || !range_fits(name_end, data_size, size)) return 0;
            if (s.read(e.name, name_length) != name_length) return 0;
            e.name[name_length] = 0;
            if (strlen(e.name) != name_length || !path_name_ok(e.name)) return 0;
            e.offset = (uint32_t)name_end;
            e.size = data_size;
            return RECORD_HEADER + name_length + data_size;
        };
        ERRCODE r = read_chain<typesdat2_entry>(s, SMALLEST_WINDOW, record, index);
        if (r != ERR_OK) return r;
        // The frames find and write members by these names; a member that cannot be looked at gets none.
        for (uint32_t i = 0; i < index.count; i++) {
            typesdat2_entry& e = index.entries[i];
            bytestream member(s.callback_info());
            if (open_member_plain(member, s, e.offset, e.size))
                name_by_content(e, chained_member_extension(member, true));
        }
        return ERR_OK;
    }

    static ERRCODE write_member(bytestream& s, const typesdat2_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        ERRCODE r = create_member_directory(out_dir, name);
        if (r != ERR_OK) return r;
        return write_stored_member(s, e.offset, e.size, out_dir, name, cb, with_progress, false);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(typesdat2_format)
