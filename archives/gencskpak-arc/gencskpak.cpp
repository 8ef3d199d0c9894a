// Offset-table archives: a count, the start of every member and the end of the archive, then the members, stored.
//
//   0        u32 N, the number of members, not 0
//   4        N u32 starts, strictly increasing, each at least 4N + 8 and below the archive size Z
//   4 + 4N   u32 end, equal to Z
//   8 + 4N   member data: member i runs from its start to the next start (the last one to Z)
//
// Members have no names: they are written as <archive>-00001 and so on, with ".BMP" when the BMP reader accepts
// them, else ".PL4" for PL4 pictures ("PL4 " and 0x01), else ".WAV" for RIFF wave sounds, else no extension.
//
// Refusals (ERR_NOT_SUPPORTED): 4 bytes or fewer; N = 0; a table reaching the end; a start below the data,
// at or past the end, or not above the one before; an end word other than Z. ERR_NO_MEMORY, ERR_OPEN,
// ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include "directory.h"
#include "frames.h"
#include "sniff.h"

namespace {

struct gencskpak_entry {
    uint32_t offset;  // relative to the archive's window
    uint32_t size;
};

struct gencskpak_index {
    gencskpak_entry* entries;
    uint32_t count;
};

struct gencskpak_format {
    using entry_type = gencskpak_entry;
    using index_type = gencskpak_index;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, gencskpak_index& index) {
        const uint64_t window = s.size();
        if (window <= 4) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t n = s.read_u32le();
        const uint64_t data_start = 4ull * n + 8;
        if (n == 0 || data_start >= window) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(4, SEEK_FROM_START);
            uint64_t previous = 0;
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t start = s.read_u32le();
                if (start < data_start || start >= window || (i > 0 && start <= previous)) return false;
                entry_at(i).offset = start;
                if (i > 0) entry_at(i - 1).size = (uint32_t)(start - previous);
                previous = start;
            }
            if (s.read_u32le() != window) return false;
            // previous < window: the last member runs to the end.
            entry_at(n - 1).size = (uint32_t)(window - previous);
            *members = n;
            return true;
        };
        return judge_then_fill<gencskpak_entry>(pass, &index.entries, &index.count);
    }

    // The member's own bytes only: a member too short to hold a signature never borrows the next one's.
    static const char* content_extension(bytestream& s, const gencskpak_entry& e) {
        bytestream member(s.callback_info());
        const char* extension = "";
        if (open_member_plain(member, s, e.offset, e.size)) {
            if (member_is_bitmap(member))
                extension = ".BMP";
            else if (member_starts_with(member, "PL4 \x01", 5))
                extension = ".PL4";
            else if (member_is_wave(member))
                extension = ".WAV";
        }
        return extension;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(gencskpak_format)
