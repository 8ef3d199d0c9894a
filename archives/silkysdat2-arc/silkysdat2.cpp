// Silky DAT2 archives: a table of named 20-byte entries XORed with a running key, and stored members.
//
//   0          u16 N, at least 1
//   2          N entries of 20 bytes, each byte, in file order across all entries, XORed with a key that starts
//              at FIRST_KEY and grows by 1 (mod 256) after every byte
//   D = 2 + 20N    member data, to the end; the window is longer than 22 bytes and than D
//
// Entry: name[14] (1..13 characters ended by a zero; no byte below 0x20, at most one ".", no drive or directory,
// a file part), u32 offset O from D, u16 size S: 1 <= S, O < T - D, O + S <= T - D (T: window size). Members
// may come in any order and overlap; they are written with WriteOneFile under their names.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 22 bytes or fewer; N = 0; D at or past the end; an entry breaking
// the rules above. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include "frames.h"
#include "short_entry.h"

namespace {

// The key every table starts with. The games' value is not known: this is a stand-in, so archives are read only
// when made with it.
constexpr BYTE FIRST_KEY = 0x71;

struct silkysdat2_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries, uint32_t* count) {
        return read_counted_archive(s, {22, false, false, FIRST_KEY}, entries, count);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(silkysdat2_format)
