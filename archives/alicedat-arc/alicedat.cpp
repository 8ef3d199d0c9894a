// Sector archives of VSP-type pictures: 256-byte sectors, a table of 16-bit sector numbers, nameless members.
//
//   0          optional byte 0xFE: the table and every member start one byte later (shift 1)
//   shift      u16 S0: the table is (S0 - 1) x 256 bytes from here, S0 included
//   shift + 2  u16 sector numbers s1 < s2 < ... < s(k+1), then 0 words to the end of the table
//
// Sector s begins at (s - 1) x 256 + shift. Member i (1..k) is sectors s(i) to s(i+1) - 1, whole sectors, so it
// may end in up to 255 bytes that are not the picture's. Every member is written as base-%05d.ALICEDATs for
// the VSP-type picture reader, without looking at its content.
//
// Refusals (ERR_NOT_SUPPORTED): an archive below 256 bytes or of 16 MiB and more; S0 of 0 or 1, or a table past
// the archive; s1 = 0 (member 1 would begin before the archive); sector numbers that do not rise, that end past
// the archive, or a non-zero word after the first 0; no member. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE,
// ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include "frames.h"

namespace {

constexpr uint32_t SECTOR = 256;
constexpr uint32_t WINDOW_LIMIT = 0x1000000;
constexpr BYTE SHIFT_MARK = 0xFE;
constexpr char MEMBER_EXTENSION[] = ".ALICEDATs";

// The table as words (word 0 = S0, then the sector numbers, then one 0 word more), the member count and the
// shift.
ERRCODE read_index(bytestream& s, uint16_t** out_words, uint32_t* out_count, uint32_t* out_shift) {
    const uint64_t window = s.size();
    if (window < SECTOR || window >= WINDOW_LIMIT) return ERR_NOT_SUPPORTED;
    s.seek(0, SEEK_FROM_START);
    uint32_t shift = 0;
    if (s.read_byte() == SHIFT_MARK)
        shift = 1;
    else
        s.seek(0, SEEK_FROM_START);
    const uint32_t s0 = s.read_u16le();
    // S0 = 0 would make a negative table size; S0 = 1 an empty one.
    if (s0 <= 1) return ERR_NOT_SUPPORTED;
    const uint64_t table = (uint64_t)(s0 - 1) * SECTOR;
    if (table > window) return ERR_NOT_SUPPORTED;
    const uint32_t last = (uint32_t)(table / 2);  // the index of the extra 0 word
    auto* words = (uint16_t*)heap_alloc_array(last + 1, sizeof(uint16_t));
    if (!words) return ERR_NO_MEMORY;
    words[0] = (uint16_t)s0;
    // Words the archive cannot deliver stay 0.
    s.read(words + 1, (uint32_t)(table - 2));
    words[last] = 0;
    uint32_t count = 0;
    bool ended = false, ok = words[1] != 0;
    for (uint32_t i = 2; i <= last && ok; i++) {
        const uint32_t w = words[i], p = words[i - 1];
        if (ended || w == 0) {
            ended = true;
            ok = w == 0;
            continue;
        }
        ok = w > p && (uint64_t)(w - 1) * SECTOR + shift <= window;
        count++;
    }
    if (!ok || count == 0) {
        heap_free(words);
        return ERR_NOT_SUPPORTED;
    }
    *out_words = words;
    *out_count = count;
    *out_shift = shift;
    return ERR_OK;
}

struct sector_member {
    uint32_t offset;
    uint32_t size;
};

struct alicedat_format {
    using entry_type = sector_member;
    static constexpr bool numbered = true;
    // Recognising the archive needs the table alone: IsSupported reads it and builds no members.
    static constexpr auto read_table = ::read_index;

    static ERRCODE read_index(bytestream& s, sector_member** out, uint32_t* count) {
        uint16_t* words = nullptr;
        uint32_t shift = 0;
        ERRCODE r = ::read_index(s, &words, count, &shift);
        if (r != ERR_OK) return r;
        auto* members = (sector_member*)heap_alloc_array(*count, sizeof(sector_member));
        if (!members) {
            heap_free(words);
            return ERR_NO_MEMORY;
        }
        // The walk checked 0 < s(i) < s(i+1) and every end inside the window (below 16 MiB).
        for (uint32_t i = 0; i < *count; i++) {
            members[i].offset = (uint32_t)(words[i + 1] - 1) * SECTOR + shift;
            members[i].size = (uint32_t)(words[i + 2] - words[i + 1]) * SECTOR;
        }
        heap_free(words);
        *out = members;
        return ERR_OK;
    }

    static const char* content_extension(bytestream&, const sector_member&) { return MEMBER_EXTENSION; }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(alicedat_format)
