// The AltairDATs header rules, with the palette read or skipped.
#include "altairdats_check.h"

#include <cstring>

#include "pixelinfo.h"

// Checks a whole stream as one AltairDATs picture. It reads the 32-byte header from offset 0, then
// walks the optional palette block while counting down `rest`, the bytes still unread. It then
// requires the header's file size and data size to account for every byte. The kind returned is
// the type + 1. Without info, the same checks run and the colour words are only skipped.
bool check_altairdats_header(bytestream& s, int* kind, _pixelinfo* info) {
    const uint32_t size = s.size();
    if (size <= ALTAIRDATS_HEADER_SIZE) return false;
    s.seek(0, SEEK_FROM_START);
    const uint32_t magic = s.read_u16le();
    s.read_u32le();
    s.read_u16le();
    const uint32_t total = s.read_u32le();
    const uint32_t data_size = s.read_u32le();
    const uint32_t type = s.read_byte();
    const uint32_t flags = s.read_byte();
    s.read_u32le();
    s.read_u16le();
    const uint32_t x = s.read_u16le(), y = s.read_u16le(), width = s.read_u16le(), height = s.read_u16le();
    const bool with_palette = (flags & 1) != 0;
    // Each of x, y, width and height is below 0x8000, so the sums cannot wrap in 32 bits. For
    // example, x 0x7000 with width 0x0FFF reaches exactly 0x7FFF and passes, while width 0x1000
    // fails.
    if (magic != 0xA183 || total != size || type > 2 || (type < 2 && !with_palette) || x >= 0x7FFF ||
        y >= 0x7FFF || width == 0 || width > 0x7FFF || height == 0 || height > 0x7FFF || x + width > 0x7FFF ||
        y + height > 0x7FFF)
        return false;

    uint32_t rest = size - ALTAIRDATS_HEADER_SIZE;
    uint64_t palette_block = 0;
    // Entries past count stay zero, e.g. 240 of them for a 16-colour picture.
    if (info) memset(info->palette, 0, sizeof info->palette);
    if (with_palette) {
        if (rest <= 4) return false;
        const uint32_t count = s.read_u16le();
        s.read_u16le();
        rest -= 4;
        if (count == 0 || (type == 0 && count > 16) || (type == 1 && count > 256)) return false;
        // These strict comparisons keep the unsigned `rest` from wrapping when it is reduced.
        if (rest <= 2 * count) return false;
        for (uint32_t i = 0; i < count; i++) {
            const uint32_t c = s.read_u16le();
            // A type 2 count may run up to 65535; only the first 256 colours are kept.
            if (info && i < 256) {
                info->palette[i].rgbRed = altair_scale5(c);
                info->palette[i].rgbGreen = altair_scale5(c >> 5);
                info->palette[i].rgbBlue = altair_scale5(c >> 10);
                info->palette[i].rgbReserved = 0;
            }
        }
        rest -= 2 * count;
        // For example, count 3 gives 2 × 3 + 4 = 10 bytes, and 12 with the filler word.
        palette_block = 2 * (uint64_t)count + 4;
        if (count % 2 != 0) {
            if (rest <= 2) return false;
            s.read_u16le();
            rest -= 2;
            palette_block += 2;
        }
    }
    // The sum is taken in 64 bits so that a data size near 4 GiB cannot wrap round to match. A
    // `rest` of 0 would mean no pixel data at all.
    if ((uint64_t)size != palette_block + data_size + ALTAIRDATS_HEADER_SIZE || rest == 0) return false;

    *kind = (int)type + 1;
    if (info) {
        static const WORD bit_counts[3] = {4, 8, 24};
        // The type is 0..2 here, so the index stays in range.
        fill_picture_header(info, (LONG)width, (LONG)height, bit_counts[type], type == 2 ? 15 : 0);
        info->left = (int32_t)x;
        info->top = (int32_t)y;
        info->transparent[3] = 0xFF;
    }
    return true;
}
