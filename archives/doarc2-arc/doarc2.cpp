// DOARC2 archives: the directory's size in bytes, then 16-byte records of a 12-byte name and a byte offset.
//
//   0        u16 B, the directory's size: above 16, a multiple of 16, below the archive size; R = B / 16
//   2        R records: char[12] name (zero-padded, not terminated at 12 characters), u32 offset; the last
//            record is the terminator, its name all zero bytes, its offset the end of the last member
//   2 + B    member data: member i runs from its offset to the next record's; bytes may follow the last
//
// Refusals (ERR_NOT_SUPPORTED): 33 bytes or less; B not above 16, not below the archive size or off the
// record grid; an offset inside the directory or past the end; a member not starting before the next; a
// terminator with a name byte set or an offset past the end; an unruly name.
#include "plain_dir.h"

namespace {

struct doarc2_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window <= 33) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t directory_size = s.read_u16le();
        if (directory_size <= 16 || directory_size >= window || directory_size % 16 != 0) return ERR_NOT_SUPPORTED;
        return read_name12_directory(s, 2, directory_size / 16, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(doarc2_format)
