// DOARC3 archives: a record count, then 16-byte records of a 12-byte name and a byte offset.
//
//   0        u16 R, the records with the terminator, at least 2
//   2        R records: char[12] name (zero-padded, not terminated at 12 characters), u32 offset; the last
//            record is the terminator, its name all zero bytes, its offset the end of the last member
//   2 + 16R  member data: member i runs from its offset to the next record's; bytes may follow the last
//
// Refusals (ERR_NOT_SUPPORTED): 33 bytes or less; R below 2 or a directory reaching the end; an offset inside
// the directory or past the end; a member not starting before the next; a terminator with a name byte set or
// an offset past the end; an unruly name.
#include "plain_dir.h"

namespace {

struct doarc3_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        if (s.size() <= 33) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        return read_name12_directory(s, 2, s.read_u16le(), entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(doarc3_format)
