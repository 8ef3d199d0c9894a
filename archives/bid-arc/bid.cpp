// BID archives: a directory of 16-byte names, members stored as they are or with the two 4-bit halves of every
// byte exchanged ("swapped").
//
//   0        u32 D, the end of the directory: above 8, below the archive size, D - 8 a multiple of 24
//   4        u32 0 or 1
//   8        (D - 8) / 24 records: char[16] name (1 to 15 characters and a NUL), u32 offset from D, u32 size
//   D        member data
//
// A member is swapped when its name ends in ".sin" (any case) or when it is larger than 54 bytes and begins
// with a swapped bitmap header (0xD424 at 0, 0x82 at 14, 0x10 at 26). Swapped members are written restored;
// their shortcut texts carry the tail "A\n", which ExtractShortcut serves by restoring the window it names.
//
// Refusals (ERR_NOT_SUPPORTED): 7 bytes or fewer; D of 8 or less, at or past the end, or off the record grid;
// another second word; a member of size 0, starting at or past the end of the data or running past it; a name
// without its NUL, with a byte below 0x20, more than one dot, a drive or a directory part, or no file part.
// ExtractShortcut: ERR_BAD_SHORTCUT for another tail, ERR_CORRUPT for a window outside the archive, ERR_OPEN,
// ERR_NO_MEMORY. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include <cstring>

#include "directory.h"
#include "frames.h"
#include "le_loads.h"
#include "named_dir.h"

namespace {

constexpr char BID_SWAP_TAIL[] = "A\n";
constexpr uint32_t BID_SWAP_TAIL_LENGTH = 2;
constexpr uint32_t BMP_HEADERS = 54;

void nibble_swap(BYTE* bytes, uint32_t length) {
    for (uint32_t i = 0; i < length; i++) bytes[i] = (BYTE)(bytes[i] >> 4 | bytes[i] << 4);
}

bool name_ends_in_sin(const char* name) {
    const size_t n = strlen(name);
    if (n < 4 || name[n - 4] != '.') return false;
    const char* want = "sin";
    for (int i = 0; i < 3; i++)
        if ((name[n - 3 + i] | 0x20) != want[i]) return false;
    return true;
}

bool bid_member_swapped(bytestream& s, const named_entry& e) {
    if (name_ends_in_sin(e.name)) return true;
    if (e.size <= BMP_HEADERS) return false;
    BYTE head[BMP_HEADERS];
    if (s.seek(e.offset, SEEK_FROM_START) != e.offset || s.read(head, BMP_HEADERS) != BMP_HEADERS) return false;
    return load_u16le(head) == 0xD424 && load_u32le(head + 14) == 0x82 && load_u16le(head + 26) == 0x10;
}

struct bid_format {
    using entry_type = named_entry;

    static ERRCODE read_index(bytestream& s, named_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= 7) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t directory_end = s.read_u32le();
        const uint32_t second = s.read_u32le();
        if (directory_end <= 8 || directory_end >= window || second > 1 || (directory_end - 8) % 24 != 0)
            return ERR_NOT_SUPPORTED;
        const uint32_t n = (directory_end - 8) / 24;
        const uint64_t data = window - directory_end;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(8, SEEK_FROM_START);
            for (uint32_t i = 0; i < n; i++) {
                char field[16];
                s.read(field, 16);
                const uint32_t offset = s.read_u32le();
                const uint32_t size = s.read_u32le();
                if (!memchr(field, 0, 16) || size == 0 || size > data || offset >= data ||
                    !range_fits(offset, size, data))
                    return false;
                named_entry& e = entry_at(i);
                named_dir_copy_name(e, field, 15);
                if (!named_dir_name_ok(e.name, 0)) return false;
                e.offset = offset + directory_end;
                e.size = size;
            }
            *members = n;
            return true;
        };
        return judge_then_fill<named_entry>(pass, entries_out, count_out);
    }

    // WriteOneFile with one step more: a swapped member's shortcut carries the tail, its data is restored.
    static ERRCODE write_member(bytestream& s, const named_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        const bool swapped = bid_member_swapped(s, e);
        if (writes_shortcut(s, cb))
            return write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress,
                                         swapped ? BID_SWAP_TAIL : nullptr, swapped ? BID_SWAP_TAIL_LENGTH : 0);
        return write_member_data(s, e.offset, e.size, out_dir, name, cb, with_progress,
                                 swapped ? nibble_swap : nullptr);
    }
};

// ExtractShortcut: the window is checked to lie inside the archive before its block is allocated, so a small
// shortcut text cannot ask for gigabytes or be answered with zeros.
struct bid_shortcut {
    struct tail_type {};

    static bool parse_tail(const char* tail, uint32_t length, tail_type&) {
        return length == BID_SWAP_TAIL_LENGTH && memcmp(tail, BID_SWAP_TAIL, BID_SWAP_TAIL_LENGTH) == 0;
    }

    static ERRCODE decode_shortcut(bytestream& window, const tail_type&, BYTE** block, uint32_t* length) {
        const ERRCODE r = read_whole_window(window, block, length);
        if (r == ERR_OK) nibble_swap(*block, *length);
        return r;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(bid_format)
VMX_SHORTCUT_EXPORT(bid_shortcut)
