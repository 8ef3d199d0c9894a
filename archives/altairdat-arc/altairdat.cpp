// Altair archives: a 16-byte header, a table of 12-byte member records and the data area, without member names.
// Little-endian:
//
//   0          u16 0
//   2          u32 N, the member count, not 0
//   6          u16 not read
//   8          u32 D, the table's size: N x 12 exactly
//   12         u32 S, the data area's size, not 0
//   16         N records: u32 offset inside the data area, u32 size, u32 the same size again
//   16 + D     the data area, S bytes, to the end: the archive is 16 + D + S bytes exactly
//
// A member lies inside the data area: offset < S, 1 <= size <= S and offset + size <= S. Members are stored as
// they are and written as <archive>-00001 and so on, with ".AltairDATs" when the AltairDATs picture check passes
// on the member's own bytes, else ".WAV" for a member longer than 16 bytes with "RIFF" at 0 and "WAVEfmt " at 8,
// else no extension. The picture check comes first. The sizes are compared in 64 bits: a count whose N x 12
// wraps to D, or fields whose sum wraps to the archive size, are no archive.
//
// Refusals (ERR_NOT_SUPPORTED): 16 bytes or less; a first u16 other than 0; N = 0; D other than N x 12; an
// archive size other than 16 + D + S, or S = 0; a record breaking the rules above or whose two sizes differ.
// ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include <cstring>

#include "altairdats_check.h"
#include "bitstreams.h"
#include "directory.h"
#include "frames.h"

namespace {

constexpr uint32_t HEADER_SIZE = 16;
constexpr uint32_t RECORD_SIZE = 12;
// A wave member needs more than its first 16 bytes, which hold the two marks.
constexpr uint32_t WAVE_MARKS_SIZE = 16;

struct altair_entry {
    uint32_t offset;  // from the window's start
    uint32_t size;
    uint32_t size_again;
};
static_assert(sizeof(altair_entry) == RECORD_SIZE, "an entry is the record as stored");

struct altairdat_format {
    using stream_type = bitstream;
    using entry_type = altair_entry;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bitstream& s, altair_entry** entries, uint32_t* count) {
        const uint32_t window = s.size();
        if (window <= HEADER_SIZE) return ERR_NOT_SUPPORTED;
        s.seek_aligned(0, SEEK_FROM_START);
        if (s.read_u16le() != 0) return ERR_NOT_SUPPORTED;
        const uint32_t n = s.read_u32le();
        s.read_u16le();
        const uint32_t table_size = s.read_u32le();
        const uint32_t data_size = s.read_u32le();
        if (n == 0 || (uint64_t)n * RECORD_SIZE != table_size ||
            (uint64_t)HEADER_SIZE + table_size + data_size != window || data_size == 0)
            return ERR_NOT_SUPPORTED;
        const uint32_t data_at = HEADER_SIZE + table_size;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek_aligned(HEADER_SIZE, SEEK_FROM_START);
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t offset = s.read_u32le(), size = s.read_u32le(), size_again = s.read_u32le();
                if (offset >= data_size || size == 0 || size > data_size ||
                    (uint64_t)offset + size > data_size || size_again != size)
                    return false;
                entry_at(i) = {data_at + offset, size, size_again};
            }
            *members = n;
            return true;
        };
        return judge_then_fill<altair_entry>(pass, entries, count);
    }

    // The member's own bytes decide: its window is opened as it is, so a member holding a shortcut text is
    // never followed to a file the archive names.
    static const char* content_extension(bitstream& s, const altair_entry& e) {
        bitstream member(s.callback_info());
        if (!open_member_plain(member, s, e.offset, e.size)) return "";
        int kind = 0;
        if (check_altairdats_header(member, &kind, nullptr)) return ".AltairDATs";
        if (e.size <= WAVE_MARKS_SIZE) return "";
        BYTE head[WAVE_MARKS_SIZE] = {};
        member.seek_aligned(0, SEEK_FROM_START);
        if (member.read(head, sizeof head) != sizeof head) return "";
        return memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVEfmt ", 8) == 0 ? ".WAV" : "";
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(altairdat_format)
