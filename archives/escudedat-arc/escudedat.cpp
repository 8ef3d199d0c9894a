// Escude DAT archives: a table of (offset, size) pairs, no names, the members tiling the data to the end.
//
//   0        u32 N, the number of members, not 0
//   4        u32 0xFFFFFFFF
//   8        N records: u32 offset (from the start of the archive), u32 size
//   8 + 8N   u32 0
//   12 + 8N  member data; ordered by offset, each member ends where the next begins and the last at the end
//            of the archive (the first may start after the table)
//
// Members are numbered in offset order and written as <archive>-00001 and so on, with ".BMP" when the BMP
// reader accepts them, else ".WAV" for RIFF wave sounds, else ".MID" for "MThd" files of more than 16 bytes,
// else no extension.
//
// Refusals (ERR_NOT_SUPPORTED): 20 bytes or fewer; N = 0; a table reaching the end; another marker; a member
// starting inside the table or at or past the end, empty, or running past the end; a non-zero word after the
// table; a gap or an overlap between members, or a last member ending short of the end. ERR_NO_MEMORY, ERR_OPEN,
// ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include <algorithm>

#include "directory.h"
#include "frames.h"
#include "sniff.h"

namespace {

constexpr uint32_t ESCUDE_MARKER = 0xFFFFFFFFu;

struct escude_entry {
    uint32_t offset;  // relative to the archive's window
    uint32_t size;
};

struct escude_index {
    escude_entry* entries;
    uint32_t count;
};

struct escudedat_format {
    using entry_type = escude_entry;
    using index_type = escude_index;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, escude_index& index) {
        const uint64_t window = s.size();
        if (window <= 20) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t n = s.read_u32le();
        const uint32_t marker = s.read_u32le();
        const uint64_t data_start = 12 + 8ull * n;
        if (n == 0 || data_start >= window || marker != ESCUDE_MARKER) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(8, SEEK_FROM_START);
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t offset = s.read_u32le();
                const uint32_t size = s.read_u32le();
                if (offset < data_start || offset >= window || size == 0 || size > window - data_start ||
                    !range_fits(offset, size, window))
                    return false;
                entry_at(i) = {offset, size};
            }
            *members = n;
            return s.read_u32le() == 0;
        };
        escude_entry* entries = nullptr;
        uint32_t count = 0;
        ERRCODE r = judge_then_fill<escude_entry>(pass, &entries, &count);
        if (r != ERR_OK) return r;
        // A table of a million records must not hold the host for long: a sort in N log N. Members of equal
        // offset are refused below whichever order they take.
        std::sort(entries, entries + count,
                  [](const escude_entry& a, const escude_entry& b) { return a.offset < b.offset; });
        for (uint32_t i = 0; i < count; i++) {
            const uint64_t end = (uint64_t)entries[i].offset + entries[i].size;
            if (end != (i + 1 < count ? entries[i + 1].offset : window)) {
                heap_free(entries);
                return ERR_NOT_SUPPORTED;
            }
        }
        index.entries = entries;
        index.count = count;
        return ERR_OK;
    }

    // The member's own bytes decide, as they are: a member holding a shortcut text never leads to another file.
    static const char* content_extension(bytestream& s, const escude_entry& e) {
        bytestream member(s.callback_info());
        if (!open_member_plain(member, s, e.offset, e.size)) return "";
        if (member_is_bitmap(member)) return ".BMP";
        if (member_is_wave(member)) return ".WAV";
        if (member.size() > 16 && member_starts_with(member, "MThd", 4)) return ".MID";
        return "";
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(escudedat_format)
