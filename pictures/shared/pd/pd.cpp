// PD7 and PD8 pictures.
//
//   0    u16 second-part offset P: 0 (one part) or 67..file size - 65
//   2    u16 x in units of 8 pixels, below 80
//   4    u16 y, below 400
//   6    u16 width w in units, 1..80, x + w at most 80
//   8    u16 height h, 1..400 (PD8: y + h at most 400)
//   10   16 u16 colours: blue (v & 15) x 17, red (v >> 4 & 15) x 17, green (v >> 8 & 15) x 17; high bytes <= 15
//   42   code table: 16 bytes (PD7) or 24 (PD8)
//   then the first part's codes, for min(h, 200) rows
//   P    second part: u16 x2 (below 80), y2 (below 400), w2 (1..80, x2 + w2 at most 80), h2 (1..200); 32 bytes
//        of colours tested as above and not used; its own code table and codes. PD7: rows1 + h2 at most 400;
//        PD8: y2 + h2 at most 400 and rows1 + h2 = h. Its rows follow the first part's.
//
// The file is 67 to 128000 bytes. Both parts decode into one work area of 80 columns x 200 rows of units (4
// bytes: planes 0-3, 8 pixels, pixel k in bit 7 - k of each plane), unit index column x 200 + row. A part fills
// its columns x..x + w - 1 down each column to its row count, then the next column, until its last column is full.
//
// A code: a byte C; if the table holds C (first equal entry n), a byte j: j = C, or C not in the table, makes a
// literal, three bytes b0 b1 b2 and the unit {b0, b1, b2, C}; else code n with j:
//   0     byte g: copy (g & 0x7F) + 1 units from row j of this column (g bit 7 clear) or of the one to the left
//   1-4   copy n units from row j of this column;  5-8  copy n - 4 units from row j of the column to the left
//         (copies go a unit at a time; the source row runs on with the destination, the source column moves
//         with the destination's)
//   PD7 9-15: two units, plane 3 zero: 9 {j p0 p1}{p2 p3 p4}; with p0..p2: 10 {j j p0}{p1 p1 p2};
//         11 {p0 j j}{p2 p1 p1}; 12 {j p0 j}{p1 p2 p1}; 13 {0 j p0}{0 p1 p2}; 14 {j 0 p0}{p1 0 p2};
//         15 {j p0 0}{p1 p2 0}
//   PD8 9: F = ~j, one unit fill(F, g); 10: fill(F, j); 11: fill(F, j), fill(F, g) (F starts at 0 in each part;
//         fill plane k = (g if F bit k) | (~g if F bit k + 4)); 12-21 two units from j p0 p1 and p2 p3 p4:
//         {a a b c} {a b a c} {a b c a} {a b b c} {a b c b} {a b c c} {0 a b c} {a 0 b c} {a b 0 c} {a b c 0};
//         22/23: the unit before (index - 1), each plane shifted right keeping bit 7 / left keeping bit 0, j times
// A two-unit code whose first unit ends the part's last column ends the part there.
//
// Copy sources outside the work area, and the unit before column 0 row 0, read as a zero unit; units that a copy
// would put past the end of the work area are dropped. Everything else a code writes stays in the work area, also
// past the part's last column, where the second part's copies see it.
//
// Refused (ERR_NOT_SUPPORTED): a file size, header, colour word or second part as above broken; without decoding
// also codes that the data does not hold, or that end more than 4 bytes (PD7) or 1 byte (PD8) before the part's end
// (P, or the end of the file). ERR_NO_MEMORY; ERR_CANCELLED.
//
// The picture is w x 8 pixels of 4 bits. PD7: rows1 + h2 rows (rows1 with one part); PD8: h rows, those no part
// reaches black.
#include "pd.h"

#include <cstring>

#include "checked.h"
#include "counted_bytes.h"
#include "frames.h"
#include "le_loads.h"
#include "progress.h"

namespace {

constexpr uint32_t MIN_FILE = 67;
constexpr uint32_t MAX_FILE = 128000;
constexpr uint32_t AREA_COLUMNS = 80;
constexpr uint32_t AREA_ROWS = 200;
constexpr uint32_t AREA_UNITS = AREA_COLUMNS * AREA_ROWS;
constexpr uint32_t UNIT = 4;
constexpr uint32_t PALETTE_OFFSET = 10;
constexpr uint32_t PART_HEADER = 8 + 32;  // a second part's position and size, and its colours

struct unit_t {
    BYTE plane[4];
};

struct part_geometry {
    uint32_t x, w, rows;
};

uint32_t table_size(pd_kind kind) { return kind == pd_kind::pd7 ? 16 : 24; }

// Two-unit templates: 0 a zero plane, 1 a, 2 b, 3 c.
const BYTE pd7_templates[7][4] = {{1, 2, 3, 0}, {1, 1, 2, 0}, {2, 1, 1, 0}, {1, 2, 1, 0},
                                  {0, 1, 2, 0}, {1, 0, 2, 0}, {1, 2, 0, 0}};
const BYTE pd8_templates[10][4] = {{1, 1, 2, 3}, {1, 2, 1, 3}, {1, 2, 3, 1}, {1, 2, 2, 3}, {1, 2, 3, 2},
                                   {1, 2, 3, 3}, {0, 1, 2, 3}, {1, 0, 2, 3}, {1, 2, 0, 3}, {1, 2, 3, 0}};

unit_t from_template(const BYTE t[4], BYTE a, BYTE b, BYTE c) {
    const BYTE value[4] = {0, a, b, c};
    return unit_t{{value[t[0]], value[t[1]], value[t[2]], value[t[3]]}};
}

unit_t fill_unit(BYTE f, BYTE g) {
    unit_t u;
    for (int k = 0; k < 4; k++)
        u.plane[k] = (BYTE)(((f >> k & 1) ? g : 0) | ((f >> (k + 4) & 1) ? (BYTE)~g : 0));
    return u;
}

// One part's walk through its codes. With an area the units are written; without, only counted. The position
// runs down the column to the part's rows, then on to the next column.
class part_walk {
public:
    part_walk(counted_bytes& in, BYTE* area, const part_geometry& g) : in(in), area(area), g(g), column(g.x) {}

    bool done() const { return column >= g.x + g.w; }
    uint32_t current_column() const { return column; }

    // The unit at index i of the work area, or a zero unit outside it.
    unit_t unit_at(int64_t i) const {
        unit_t u{};
        if (area && i >= 0 && i < AREA_UNITS) memcpy(u.plane, area + i * UNIT, UNIT);
        return u;
    }

    // Puts a unit at the position and moves on; past the end of the work area it is dropped.
    void put(const unit_t& u) {
        uint64_t i = (uint64_t)column * AREA_ROWS + row;
        if (area && i < AREA_UNITS) memcpy(area + i * UNIT, u.plane, UNIT);
        if (++row == g.rows) {
            row = 0;
            column++;
        }
    }

    // Copies n units from row j of this column (left = 0) or of the one to the left (left = 1).
    void copy(uint32_t n, uint32_t j, uint32_t left) {
        for (uint32_t k = 0; k < n; k++) {
            int64_t source = ((int64_t)column - left) * AREA_ROWS + j + k;
            put(unit_at(source));
        }
    }

    // The unit just before the position (index - 1).
    unit_t previous() const { return unit_at((int64_t)column * AREA_ROWS + row - 1); }

    counted_bytes& in;

private:
    BYTE* area;
    part_geometry g;
    uint32_t column;
    uint32_t row = 0;
};

// Runs one code of the part. table: the part's code table.
void run_code(part_walk& p, const BYTE* table, pd_kind kind, BYTE& fill_mode) {
    counted_bytes& in = p.in;
    const BYTE c = in.next();
    const uint32_t entries = table_size(kind);
    uint32_t n = entries;
    for (uint32_t i = 0; i < entries; i++)
        if (table[i] == c) {
            n = i;
            break;
        }
    BYTE j = 0;
    if (n < entries) j = in.next();
    if (n == entries || j == c) {
        BYTE b0 = in.next(), b1 = in.next(), b2 = in.next();
        p.put(unit_t{{b0, b1, b2, c}});
        return;
    }
    if (n == 0) {
        BYTE g = in.next();
        p.copy((g & 0x7Fu) + 1, j, g >> 7);
        return;
    }
    if (n <= 8) {
        p.copy(n <= 4 ? n : n - 4, j, n <= 4 ? 0 : 1);
        return;
    }
    BYTE op[5] = {};
    unit_t first, second;
    bool two = true;
    if (kind == pd_kind::pd7) {
        if (n == 9) {
            for (BYTE& b : op) b = in.next();
            first = from_template(pd7_templates[0], j, op[0], op[1]);
            second = from_template(pd7_templates[0], op[2], op[3], op[4]);
        } else {
            for (int i = 0; i < 3; i++) op[i] = in.next();
            first = from_template(pd7_templates[n - 9], j, op[0], 0);
            second = from_template(pd7_templates[n - 9], op[1], op[2], 0);
        }
    } else if (n <= 11) {
        BYTE g = n == 10 ? 0 : in.next();
        if (n == 9) fill_mode = (BYTE)~j;
        first = fill_unit(fill_mode, n == 9 ? g : j);
        second = fill_unit(fill_mode, g);
        two = n == 11;
    } else if (n <= 21) {
        for (BYTE& b : op) b = in.next();
        first = from_template(pd8_templates[n - 12], j, op[0], op[1]);
        second = from_template(pd8_templates[n - 12], op[2], op[3], op[4]);
    } else {
        first = p.previous();
        // Past 7 shifts every plane is all of its kept bit.
        for (uint32_t t = 0; t < j && t < 8; t++)
            for (BYTE& x : first.plane) x = n == 22 ? (BYTE)((x & 0x80) | x >> 1) : (BYTE)((x & 1) | x << 1);
        two = false;
    }
    p.put(first);
    if (two && !p.done()) p.put(second);
}

// Reads the part's table and runs its codes until its last column is full; with a reporter, reports each finished
// column. 1 when the host cancelled.
int walk_part(counted_bytes& in, BYTE* area, const part_geometry& g, pd_kind kind, progress_reporter* reporter,
              int start, int span) {
    BYTE table[24];
    for (uint32_t i = 0; i < table_size(kind); i++) table[i] = in.next();
    part_walk p(in, area, g);
    BYTE fill_mode = 0;
    while (!p.done()) {
        uint32_t column = p.current_column();
        run_code(p, table, kind, fill_mode);
        if (reporter)
            for (uint32_t c = column; c < p.current_column() && c < AREA_COLUMNS; c++)
                if (reporter->update(start + span * (int)(c + 1) / 100, false)) return 1;
    }
    return 0;
}

// The part's codes end where its data does: at most 4 bytes before `end` (PD7) or 1 (PD8), and never past it.
bool validate_pd_part(bytestream& s, uint32_t end, const part_geometry& g, pd_kind kind) {
    counted_bytes in(s);
    walk_part(in, nullptr, g, kind, nullptr, 0, 0);
    const uint32_t pos = s.size() - in.left;
    return !in.ran_out && pos <= end && end - pos <= (kind == pd_kind::pd7 ? 4u : 1u);
}

// The part's units as 4-bit pixels: its rows from row `top` (counted from the top) of the block of `rows` rows
// downward, `columns` units a row.
void convert_part(const BYTE* area, const part_geometry& g, uint32_t columns, BYTE* block, uint32_t stride,
                  uint32_t rows, uint32_t top) {
    for (uint32_t r = 0; r < g.rows; r++) {
        BYTE* out = bottom_up_row(block, stride, rows, top + r);
        for (uint32_t c = 0; c < columns; c++) {
            const BYTE* u = area + ((uint64_t)(g.x + c) * AREA_ROWS + r) * UNIT;
            for (uint32_t k = 0; k < 8; k++) {
                uint32_t bit = 7 - k;
                BYTE v = (BYTE)((u[0] >> bit & 1) | (u[1] >> bit & 1) << 1 | (u[2] >> bit & 1) << 2 |
                                (u[3] >> bit & 1) << 3);
                out[4 * c + k / 2] |= (BYTE)(k % 2 ? v : v << 4);
            }
        }
    }
}

bool colours_valid(bytestream& s, BYTE words[32]) {
    if (s.read(words, 32) != 32) return false;
    for (int i = 0; i < 16; i++)
        if (words[2 * i + 1] > 15) return false;
    return true;
}

}  // namespace

ERRCODE read_pd_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits, bool decode, pd_kind kind) {
    const bool pd8 = kind == pd_kind::pd8;
    const uint32_t size = s.size();
    if (size < MIN_FILE || size > MAX_FILE) return ERR_NOT_SUPPORTED;
    const uint32_t second_at = s.read_u16le();
    const uint32_t x = s.read_u16le(), y = s.read_u16le(), w = s.read_u16le(), h = s.read_u16le();
    if (second_at != 0 && (second_at < MIN_FILE || second_at > size - 65)) return ERR_NOT_SUPPORTED;
    if (x >= 80 || y >= 400 || w < 1 || w > 80 || x + w > 80 || h < 1 || h > 400 || (pd8 && y + h > 400))
        return ERR_NOT_SUPPORTED;
    BYTE colours[32];
    if (!colours_valid(s, colours)) return ERR_NOT_SUPPORTED;
    const uint32_t rows1 = h < AREA_ROWS ? h : AREA_ROWS;

    part_geometry second{0, 0, 0};
    if (second_at != 0) {
        s.seek(second_at, SEEK_FROM_START);
        const uint32_t x2 = s.read_u16le(), y2 = s.read_u16le(), w2 = s.read_u16le(), h2 = s.read_u16le();
        BYTE unused[32];
        if (x2 >= 80 || y2 >= 400 || w2 < 1 || w2 > 80 || x2 + w2 > 80 || h2 < 1 || h2 > AREA_ROWS ||
            !colours_valid(s, unused))
            return ERR_NOT_SUPPORTED;
        if (pd8 ? (y2 + h2 > 400 || rows1 + h2 != h) : rows1 + h2 > 400) return ERR_NOT_SUPPORTED;
        second = part_geometry{x2, w2, h2};
    }
    const part_geometry first{x, w, rows1};
    const uint32_t first_end = second_at != 0 ? second_at : size;
    const uint32_t codes_at = PALETTE_OFFSET + 32;

    progress_reporter reporter(100, pd8 ? 2 : 5, cb);
    if (!decode) {
        s.seek(codes_at, SEEK_FROM_START);
        if (!validate_pd_part(s, first_end, first, kind)) return ERR_NOT_SUPPORTED;
        if (second_at != 0) {
            s.seek(second_at + PART_HEADER, SEEK_FROM_START);
            if (!validate_pd_part(s, size, second, kind)) return ERR_NOT_SUPPORTED;
        }
    } else {
        // PD7 shows the rows both parts give, which may be more than h.
        const uint32_t given = rows1 + second.rows;
        const uint32_t rows = pd8 ? h : given > h ? given : h;
        const uint32_t height = pd8 ? h : given;
        const uint32_t stride = w * UNIT;
        const uint64_t pixels = (uint64_t)rows * stride;
        BYTE* block = heap_alloc(pixels + (uint64_t)AREA_UNITS * UNIT);
        if (!block) return ERR_NO_MEMORY;
        *bits = block;
        BYTE* area = block + pixels;
        reporter.update(0, false);
        s.seek(codes_at, SEEK_FROM_START);
        counted_bytes in(s);
        if (walk_part(in, area, first, kind, &reporter, 0, second_at ? 50 : 100)) return ERR_CANCELLED;
        convert_part(area, first, w, block, stride, rows, 0);
        if (second_at != 0) {
            s.seek(second_at + PART_HEADER, SEEK_FROM_START);
            counted_bytes in2(s);
            if (walk_part(in2, area, second, kind, &reporter, 50, 50)) return ERR_CANCELLED;
            // Only the picture's columns: a wider second part never runs into the next row.
            convert_part(area, second, second.w < w ? second.w : w, block, stride, rows, rows1);
        }
        // Rows decoded below the top of a taller block move to its start; the block keeps only the picture.
        if (height < rows) memmove(block, block + (uint64_t)(rows - height) * stride, (uint64_t)height * stride);
        if (BYTE* shrunk = (BYTE*)HeapReAlloc(GetProcessHeap(), 0, block, (size_t)height * stride)) *bits = shrunk;
        if (info) info->header.biHeight = (LONG)height;
    }

    if (info) {
        info->transparent[3] = 0xFF;
        info->left = (int32_t)(x * 8);
        info->top = (int32_t)y;
        fill_picture_header(info, (LONG)(w * 8), info->header.biHeight, 4, 0);
        for (int i = 0; i < 16; i++) {
            uint32_t v = load_u16le(colours + 2 * i);
            info->palette[i] =
                RGBQUAD{(BYTE)((v & 15) * 17), (BYTE)((v >> 8 & 15) * 17), (BYTE)((v >> 4 & 15) * 17), 0};
        }
    }
    return ERR_OK;
}
