// Peach archives: a table of member offsets, each stored minus a multiple of a constant, then the members.
//
//   0          N + 1 u32: entry j (from 0) holds o(j) - (j + 1) x PEACH_TABLE_KEY, modulo 2^32
//   4(N + 1)   the members back to back: member j runs from o(j) to o(j + 1)
//
// o(0) is the table's length and the first member's offset, so N = o(0) / 4 - 1; o(N) is the archive size.
// Members have no names: they are written as <archive>-00001 and so on, with ".SPD" when the SPD check passes on
// the member's own bytes, else no extension.
//
// Refusals (ERR_NOT_SUPPORTED): 4 bytes or less; an o(0) that is not a multiple of 4, not below the size or
// leaves no member; an offset below o(0), past the size or not above the one before; an o(N) other than the
// size. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include "directory.h"
#include "frames.h"
#include "spd_check.h"

namespace {

// Every Peach archive scrambles its table with this constant: it is part of the format.
constexpr uint32_t PEACH_TABLE_KEY = 0x6E19C2A4;

struct peach_entry {
    uint32_t offset;  // relative to the archive's window
    uint32_t size;
};

struct peach_index {
    peach_entry* entries;
    uint32_t count;
};

struct peachdat_format {
    using entry_type = peach_entry;
    using index_type = peach_index;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, peach_index& index) {
        const uint32_t window = s.size();
        if (window <= 4) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t first = s.read_u32le() + PEACH_TABLE_KEY;
        if (first % 4 != 0 || first >= window || first / 4 < 2) return ERR_NOT_SUPPORTED;
        const uint32_t n = first / 4 - 1;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(4, SEEK_FROM_START);
            uint32_t previous = first;
            for (uint32_t j = 1; j <= n; j++) {
                const uint32_t o = s.read_u32le() + (j + 1) * PEACH_TABLE_KEY;
                if (o < first || o > window || o <= previous) return false;
                entry_at(j - 1) = {previous, o - previous};
                previous = o;
            }
            if (previous != window) return false;
            *members = n;
            return true;
        };
        return judge_then_fill<peach_entry>(pass, &index.entries, &index.count);
    }

    // The check reads the member alone: a member of 12 bytes or less is no picture, and a dry run never runs on
    // into the members after it.
    static const char* content_extension(bytestream& s, const peach_entry& e) {
        bytestream member(s.callback_info());
        if (!open_member_plain(member, s, e.offset, e.size)) return "";
        return check_spd(member, nullptr, 0, member.size()) == ERR_OK ? ".SPD" : "";
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(peachdat_format)
