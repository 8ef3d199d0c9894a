// Elf DAT3 archives: a scrambled table of named 20-byte entries and stored members.
//
//   0          u16 N, at least 1
//   2          byte R: its low 3 bits are the rotation r of the table
//   3          byte K: the first table key
//   4          N entries of 20 bytes, scrambled: each byte, in file order across all entries, is rotated right by
//              r bits and then XORed with the key, which starts at K and grows by 1 (mod 256) after every byte
//   D = 4 + 20N    member data, to the end; the window is longer than 24 bytes and than D
//
// Entry: name[14] (1..13 characters ended by a zero; no byte below 0x20, at most one ".", no drive or directory,
// a file part), u32 offset O from D, u16 size S: 1 <= S, O < T - D, O + S <= T - D (T: window size). Members
// may come in any order and overlap; they are written with WriteOneFile under their names.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 24 bytes or fewer; N = 0; D at or past the end; an entry breaking
// the rules above. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include "frames.h"
#include "short_entry.h"

namespace {

struct elfdat3_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        return read_counted_archive(s, {24, true, true, 0}, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(elfdat3_format)
