// GF pictures: 16 colours in four bit planes of a 640 x 400 screen, coded byte column by byte column.
//
//   0    signature   16 bytes: begins "Do_ver" or "CD BROS", or is 16 decimal digits
//   16   palette     16 x u16, top 4 bits set; red bits 0-3, blue 4-7, green 8-11
//   48   position    u16 in 8-pixel units of an 80-unit screen: x = (p mod 80) x 8, y = p / 80; y < 400
//   50   width       u16, 1..640, x + width <= 640
//   52   height      u16, 1..400, y + height <= 400
//   54   not examined, 10 bytes
//   64   column code to the end
//
// The planes are 400 rows of 80 bytes each; a row value is the four plane bytes of one row and byte column.
// Each byte column takes codes until its write position (row) reaches the height. s is a repeat count
// (starting at 1), A a reference row value (starting at zero); operands are read once per row written:
//   0x00-0x7F m      s rows copied one by one from column c - ((code >> 1) & 63), absolute row
//                    ((code & 1) << 8) + m on; A = the last; s = 1
//   0x80-0x8F b1-b3  the row value (code & 0x7F, b1, b2, b3)
//   0x90-0x9F        s = (code & 15) + 2
//   0xA0-0xBF        (code & 31) + 1 rows of four bytes each
//   0xC0-0xCF [k]    n = code & 7, or k + 8 when 0: n rows copied one by one from 1 row up (2 with bit 3); A = last
//   0xD0-0xD7 [k]    n rows, each the row value left of it; A = the last
//   0xD8-0xDF [k]    A = the row value left of the first row, written n times
//   0xE0-0xFF        A = the row value above (not in row 0); then s rows (one for 0xF0, 0xF1) built from A and
//                    the operands a, b as row_value_forms says; s = 1
// Row values read from before column 0, above row 0 or from rows 400 and on are zero; rows past 399 are not
// written. Code that ends early reads zero bytes.
//
// Failures: ERR_NOT_SUPPORTED for a file of 64 bytes or less and any header rule, ERR_NO_MEMORY,
// ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "le_loads.h"
#include "progress.h"

namespace {

constexpr uint32_t header_size = 64;
constexpr uint32_t plane_rows = 400;
constexpr uint32_t plane_columns = 80;
constexpr uint32_t plane_size = plane_rows * plane_columns;

// The planes of codes 0xE0-0xFF: per plane 'A' (A's byte), 'a' or 'b' (the operands), '0' or 'F' (0x00, 0xFF);
// an empty form moves the write position s rows down and writes nothing.
const char* const row_value_forms[32] = {
    "AabA", "aAAb", "AaAb", "aAbA", "AAbb", "bbAA", "AbbA", "bAAb",  // 0xE0-0xE7
    "AbAb", "bAbA", "",     "",     "",     "",     "",     "",      // 0xE8-0xEF
    "0000", "FFFF", "bbbb", "aaab", "aaba", "abaa", "baaa", "aabb",  // 0xF0-0xF7
    "abba", "abab", "AAAb", "AAbA", "AbAA", "bAAA", "AAab", "abAA",  // 0xF8-0xFF
};

struct row_value {
    BYTE p[4] = {};
};

// The four planes; reads outside them give zero row values and writes outside them are dropped.
struct gf_planes {
    BYTE* area;

    row_value get(int64_t column, int64_t row) const {
        row_value v;
        if (column < 0 || column >= plane_columns || row < 0 || row >= plane_rows) return v;
        for (int k = 0; k < 4; k++) v.p[k] = area[k * plane_size + row * plane_columns + column];
        return v;
    }
    void put(uint32_t column, uint32_t row, const row_value& v) {
        if (row >= plane_rows) return;
        for (int k = 0; k < 4; k++) area[k * plane_size + row * plane_columns + column] = v.p[k];
    }
};

bool is_signature(const BYTE sig[16]) {
    if (memcmp(sig, "Do_ver", 6) == 0 || memcmp(sig, "CD BROS", 7) == 0) return true;
    for (int i = 0; i < 16; i++)
        if (sig[i] < '0' || sig[i] > '9') return false;
    return true;
}

// A run count of 0xC0-0xDF: the low 3 bits, or the next byte + 8 when they are 0.
uint32_t run_count(bytestream& s, uint32_t code) {
    uint32_t n = code & 7;
    return n ? n : s.read_byte() + 8u;
}

// Decodes byte column c of a picture `height` rows high.
void decode_column(bytestream& s, gf_planes& planes, uint32_t c, uint32_t height, uint32_t& repeat,
                   row_value& ref) {
    uint32_t row = 0;
    while (row < height) {
        const uint32_t code = s.read_byte();
        if (code < 0x80) {
            int64_t from_column = (int64_t)c - ((code >> 1) & 63);
            int64_t from_row = (int64_t)((code & 1) << 8) + s.read_byte();
            for (uint32_t i = 0; i < repeat; i++) {
                ref = planes.get(from_column, from_row + i);
                planes.put(c, row++, ref);
            }
            repeat = 1;
        } else if (code < 0x90) {
            row_value v;
            v.p[0] = (BYTE)(code & 0x7F);
            for (int k = 1; k < 4; k++) v.p[k] = s.read_byte();
            planes.put(c, row++, v);
        } else if (code < 0xA0) {
            repeat = (code & 15) + 2;
        } else if (code < 0xC0) {
            for (uint32_t n = (code & 31) + 1; n > 0; n--) {
                row_value v;
                for (int k = 0; k < 4; k++) v.p[k] = s.read_byte();
                planes.put(c, row++, v);
            }
        } else if (code < 0xD0) {
            const uint32_t up = (code & 8) ? 2 : 1;
            for (uint32_t n = run_count(s, code); n > 0; n--) {
                ref = planes.get(c, (int64_t)row - up);
                planes.put(c, row++, ref);
            }
        } else if (code < 0xD8) {
            for (uint32_t n = run_count(s, code); n > 0; n--) {
                ref = planes.get((int64_t)c - 1, row);
                planes.put(c, row++, ref);
            }
        } else if (code < 0xE0) {
            uint32_t n = run_count(s, code);
            ref = planes.get((int64_t)c - 1, row);
            for (; n > 0; n--) planes.put(c, row++, ref);
        } else {
            if (row != 0) ref = planes.get(c, (int64_t)row - 1);
            const char* form = row_value_forms[code - 0xE0];
            const bool reads_a = strchr(form, 'a') != nullptr, reads_b = strchr(form, 'b') != nullptr;
            const uint32_t rows = (code == 0xF0 || code == 0xF1) ? 1 : repeat;
            for (uint32_t i = 0; i < rows; i++) {
                if (*form == 0) {
                    row++;
                    continue;
                }
                const BYTE a = reads_a ? s.read_byte() : 0;
                const BYTE b = reads_b ? s.read_byte() : 0;
                row_value v;
                for (int k = 0; k < 4; k++) {
                    switch (form[k]) {
                    case 'A': v.p[k] = ref.p[k]; break;
                    case 'a': v.p[k] = a; break;
                    case 'b': v.p[k] = b; break;
                    case 'F': v.p[k] = 0xFF; break;
                    default: v.p[k] = 0; break;
                    }
                }
                planes.put(c, row++, v);
            }
            repeat = 1;
        }
    }
}

struct gf_format {
    static constexpr unsigned options = FRAME_DECODE_WITH_REPORTER;

    static bool check_picture(bytestream& s, _pixelinfo* info) {
        BYTE head[header_size];
        if (s.size() <= header_size || s.read(head, header_size) != header_size || !is_signature(head))
            return false;
        uint16_t palette[16];
        for (int i = 0; i < 16; i++) {
            palette[i] = load_u16le(head + 16 + 2 * i);
            if ((palette[i] & 0xF000) != 0xF000) return false;
        }
        const uint32_t position = load_u16le(head + 48);
        const uint32_t width = load_u16le(head + 50), height = load_u16le(head + 52);
        const uint32_t x = position % 80 * 8, y = position / 80;
        if (width < 1 || width > 640 || height < 1 || height > plane_rows || y >= plane_rows || x + width > 640 ||
            y + height > plane_rows)
            return false;
        if (info) {
            place_picture(info, x, y, width, height);
            for (int i = 0; i < 16; i++) {
                info->palette[i].rgbRed = (BYTE)((palette[i] & 15) * 17);
                info->palette[i].rgbBlue = (BYTE)((palette[i] >> 4 & 15) * 17);
                info->palette[i].rgbGreen = (BYTE)((palette[i] >> 8 & 15) * 17);
            }
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_4bit(info); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, progress_reporter& reporter, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth;
        const uint32_t height = (uint32_t)info->header.biHeight;
        const uint32_t columns = width / 8;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 4, bits, &stride);
        if (r != ERR_OK) return r;
        gf_planes planes{heap_alloc(4 * plane_size)};
        if (!planes.area) return ERR_NO_MEMORY;

        s.seek(header_size, SEEK_FROM_START);
        uint32_t repeat = 1;
        row_value ref;
        for (uint32_t c = 0; c < columns && r == ERR_OK; c++) {
            if (reporter.update((int)(c * 50 / columns), false))
                r = ERR_CANCELLED;
            else
                decode_column(s, planes, c, height, repeat, ref);
        }
        for (uint32_t y = 0; y < height && r == ERR_OK; y++) {
            if (reporter.update((int)(y * 50 / height + 50), false)) {
                r = ERR_CANCELLED;
                break;
            }
            BYTE* out = bottom_up_row(*bits, stride, height, y);
            for (uint32_t c = 0; c < columns; c++) {
                const BYTE* p = planes.area + y * plane_columns + c;
                for (int bit = 7; bit >= 0; bit -= 2) {
                    auto pixel = [&](int b) {
                        return (p[0] >> b & 1) | (p[plane_size] >> b & 1) << 1 | (p[2 * plane_size] >> b & 1) << 2 |
                               (p[3 * plane_size] >> b & 1) << 3;
                    };
                    *out++ = (BYTE)(pixel(bit) << 4 | pixel(bit - 1));
                }
            }
        }
        heap_free(planes.area);
        return r;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gf_format)
