// Mink archives: a table of member offsets, then the members, stored.
//
//   0        u16 N, the number of members, not 0
//   2        N + 1 u32 offsets: member i runs from offset[i] to offset[i + 1]; offset[N] is the archive size Z
//   6 + 4N   member data
//
// Members have no names: they are written as <archive>-00001 and so on, with ".GPP" when a member of more than
// 16 bytes starts "Gpp ", ".WAV" for RIFF wave sounds, else no extension.
//
// Refusals (ERR_NOT_SUPPORTED): fewer than 10 bytes; N = 0; a table reaching the end; an offset below the
// data or at or past the end (the last one must be the end exactly); offsets that do not increase.
// ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include "directory.h"
#include "frames.h"
#include "sniff.h"

namespace {

struct minkarc_entry {
    uint32_t offset;  // relative to the archive's window
    uint32_t size;
};

struct minkarc_format {
    using entry_type = minkarc_entry;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, minkarc_entry** entries, uint32_t* count) {
        const uint32_t window = s.size();
        if (window < 10) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t n = s.read_u16le();
        const uint32_t data_start = 6 + 4 * n;  // at most 262146
        if (n == 0 || data_start >= window) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(2, SEEK_FROM_START);
            uint32_t start = s.read_u32le();
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t end = s.read_u32le();
                const bool end_ok = i + 1 < n ? end < window : end == window;
                if (!end_ok || start < data_start || end < data_start || start >= window || start >= end) return false;
                entry_at(i) = {start, end - start};
                start = end;
            }
            *members = n;
            return true;
        };
        return judge_then_fill<minkarc_entry>(pass, entries, count);
    }

    static const char* content_extension(bytestream& s, const minkarc_entry& e) {
        bytestream member(s.callback_info());
        const char* extension = "";
        if (open_member_plain(member, s, e.offset, e.size)) {
            if (member.size() > 16 && member_starts_with(member, "Gpp ", 4))
                extension = ".GPP";
            else if (member_is_wave(member))
                extension = ".WAV";
        }
        return extension;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(minkarc_format)
