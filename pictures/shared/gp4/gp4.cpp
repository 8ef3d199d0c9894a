// GP4 pictures: the header search, the dry run of the pixel bit stream and the decoder.
#include "gp4.h"

#include <cstring>

#include "checked.h"
#include "fixed_fill.h"
#include "progress.h"

namespace {

// Bytes from the header to the end of the data.
constexpr uint32_t MIN_DATA = 41;
constexpr uint32_t MAX_DATA = 128000;
constexpr uint32_t PALETTE_AT = 8;
constexpr uint32_t BITS_AT = 40;
constexpr uint32_t SIGNATURE_BLOCK = 16;

constexpr uint32_t TABLES = 17;      // one per context nibble, and table 16 for the top of a column
constexpr uint32_t TABLE_SIZE = 16;  // a nibble code of 16 one bits would run past its table
// A run of columns-left bits longer than this names a column left of any picture: it is read to its end, but
// its count stops here.
constexpr uint32_t MAX_COLUMNS_LEFT = 1000;

const uint8_t rows_up[8] = {16, 8, 6, 5, 4, 3, 2, 1};

// The 1 bits before the next 0 bit, counting up to limit: at the limit the reading stops too, with its 0 bit
// still unread.
uint32_t count_ones(bitstream& s, uint32_t limit) {
    uint32_t k = 0;
    while (k < limit && s.read_bit()) k++;
    return k;
}

uint32_t read_length(bitstream& s) {
    if (s.read_bit() == 0) return 2 + s.read_bit();
    if (s.read_bit() == 0) return 4 + s.read_bits(2);
    if (s.read_bit() == 0) return 8 + s.read_bits(3);
    const uint32_t m = s.read_bits(6);
    if (m < 63) return 16 + m;
    return 79 + s.read_bits(10);
}

struct gp4_copy {
    uint32_t columns_left;  // 0: the same column
    int32_t dy;             // source row minus destination row
    uint32_t length;        // 2..1102 rows
};

gp4_copy read_copy(bitstream& s) {
    gp4_copy c;
    if (s.read_bit() == 0) {
        c.columns_left = 1;
        c.dy = (int32_t)s.read_bits(4) - 8;
    } else if (s.read_bit() == 0) {
        c.columns_left = 0;
        c.dy = -(int32_t)rows_up[s.read_bits(3)];
    } else {
        // The whole run is read (past the data's end every bit is 0, so it ends); only its count is capped.
        uint32_t run = 0;
        while (s.read_bit())
            if (run < MAX_COLUMNS_LEFT) run++;
        c.columns_left = 2 + run;
        c.dy = (int32_t)s.read_bits(4) - 8;
    }
    c.length = read_length(s);
    return c;
}

// A palette word's level at bit `shift`, widened to 8 bits.
BYTE level(uint32_t word, int shift) { return (BYTE)(((word >> shift) & 15) * 17); }

}  // namespace

bool validate_gp4_columns(bitstream& s, uint32_t width, uint32_t height) {
    const uint32_t columns = (width + 3) / 4;
    for (uint32_t i = 0; i < columns; i++) {
        if (s.error() != 0) return false;
        uint32_t rows = 0;  // below height + 1102 throughout: no overflow
        while (rows < height) {
            if (s.read_bit() == 0) {
                for (int n = 0; n < 4; n++)
                    if (count_ones(s, TABLE_SIZE) == TABLE_SIZE) return false;
                rows += 1;
            } else {
                rows += read_copy(s).length;
            }
        }
        if (rows != height) return false;
    }
    return s.error() == 0;
}

bool check_gp4_header_at(bitstream& s, gp4_header* out, uint32_t header_at) {
    // Unsigned: a header past the end wraps to a large value, which the range refuses.
    const uint32_t data = s.size() - header_at;
    if (data < MIN_DATA || data > MAX_DATA) return false;
    s.seek_aligned(header_at, SEEK_FROM_START);
    gp4_header h;
    h.x = s.read_u16be();
    h.y = s.read_u16be();
    h.width = s.read_u16be() + 1u;
    h.height = s.read_u16be() + 1u;
    if (h.x >= 640 || h.y >= 400 || h.width < 4 || h.width > 640 || h.height > 400 || h.x + h.width > 640 ||
        h.y + h.height > 400)
        return false;
    s.seek_aligned(32, SEEK_FROM_CURRENT);
    if (!validate_gp4_columns(s, h.width, h.height)) return false;
    *out = h;
    return true;
}

bool check_gp4_signature_form(bitstream& s, gp4_header* out) {
    if (s.size() <= SIGNATURE_BLOCK) return false;
    s.seek_aligned(0, SEEK_FROM_START);
    char block[SIGNATURE_BLOCK];
    if (s.read(block, SIGNATURE_BLOCK) != SIGNATURE_BLOCK) return false;
    if (memcmp(block, "MIG98-Ver", 9) != 0 && memcmp(block, "Kivolaru", 8) != 0) return false;
    return check_gp4_header_at(s, out, SIGNATURE_BLOCK);
}

bool check_gp4_offset_form(bitstream& s, gp4_header* out, uint32_t* header_at) {
    if (s.size() <= 2) return false;
    s.seek_aligned(0, SEEK_FROM_START);
    const uint32_t at = s.read_u16le();
    if (at >= s.size() || !check_gp4_header_at(s, out, at)) return false;
    *header_at = at;
    return true;
}

bool find_gp4_header(bitstream& s, _pixelinfo* info, gp4_search where) {
    gp4_header h;
    uint32_t at = 0;
    bool found = check_gp4_header_at(s, &h, 0);
    if (!found && where == gp4_search::any_placement) {
        if (check_gp4_signature_form(s, &h)) {
            at = SIGNATURE_BLOCK;
            found = true;
        } else {
            found = check_gp4_offset_form(s, &h, &at);
        }
    }
    if (!found) return false;
    if (info) {
        info->left = (LONG)h.x;
        info->top = (LONG)h.y;
        info->header.biWidth = (LONG)h.width;
        info->header.biHeight = (LONG)h.height;
        fill_pixelinfo_4bit(info);
        s.seek_aligned(at + PALETTE_AT, SEEK_FROM_START);
        for (int j = 0; j < 16; j++) {
            const uint32_t word = s.read_u16be();
            info->palette[j] = RGBQUAD{level(word, 2), level(word, 12), level(word, 7), 0};
        }
    }
    s.seek_aligned(at + BITS_AT, SEEK_FROM_START);
    return true;
}

ERRCODE decode_gp4_picture(bitstream& s, const _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
    const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
    BYTE* block = nullptr;
    uint32_t stride = 0;
    ERRCODE r = alloc_pixel_block(width, height, 4, &block, &stride);
    if (r != ERR_OK) return r;
    // Column i takes bytes 2i and 2i + 1: a last column with fewer than 4 pixels runs into the row padding,
    // which the rounding of the stride always leaves (ceil(width / 4) x 2 <= the stride).
    const uint32_t columns = (width + 3) / 4;
    auto row_at = [&](uint32_t r) { return bottom_up_row(block, stride, height, r); };

    BYTE tables[TABLES][TABLE_SIZE];
    for (uint32_t t = 0; t < TABLES; t++)
        for (uint32_t j = 0; j < TABLE_SIZE; j++) tables[t][j] = (BYTE)((t + j) % 16);

    progress_reporter reporter((int)(2 * columns), 16, cb);
    for (uint32_t i = 0; i < columns; i++) {
        if (reporter.update((int)(2 * i), false)) {
            heap_free(block);
            return ERR_CANCELLED;
        }
        uint32_t context = 16;
        uint32_t row = 0;
        while (row < height) {
            if (s.read_bit() == 0) {
                uint32_t value = 0;
                for (int n = 0; n < 4; n++) {
                    // The check refuses a code of 16 one bits; a file changed since then stays inside the table.
                    uint32_t k = count_ones(s, TABLE_SIZE);
                    if (k >= TABLE_SIZE) k = TABLE_SIZE - 1;
                    BYTE* table = tables[context];
                    const BYTE nibble = table[k];
                    memmove(table + 1, table, k);
                    table[0] = nibble;
                    context = nibble;
                    value = value << 4 | nibble;
                }
                BYTE* dst = row_at(row) + 2 * i;
                dst[0] = (BYTE)(value >> 8);
                dst[1] = (BYTE)value;
                row++;
                continue;
            }
            // The check made every column add up to height; a copy still stops at the bottom row. Sources
            // outside the picture (above, below, or left of the first column) read 0.
            const gp4_copy c = read_copy(s);
            const uint32_t n = c.length < height - row ? c.length : height - row;
            for (uint32_t j = 0; j < n; j++, row++) {
                const int64_t from = (int64_t)row + c.dy;
                BYTE* dst = row_at(row) + 2 * i;
                if (c.columns_left > i || from < 0 || from >= (int64_t)height) {
                    dst[0] = dst[1] = 0;
                } else {
                    const BYTE* src = row_at((uint32_t)from) + 2 * (i - c.columns_left);
                    dst[0] = src[0];
                    dst[1] = src[1];
                }
            }
        }
    }
    *bits = block;
    return ERR_OK;
}
