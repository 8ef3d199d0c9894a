// Petit pictures: a CT, CF or CB record that is the whole file, or a CL2 picture (cl_records.cpp has their
// layouts and checks).
//
//   CT  24-bit run-coded colour rows, bottom row first, and an alpha plane (0 opaque, 1..93 darkened, 94 and
//       above transparent) shown through a key colour that no pixel has
//   CF  24-bit run-coded colour rows, bottom row first
//   CB  8-bit run-coded index rows, bottom row first, with palette entry 255 (1, 1, 1) transparent
//   CL2 16 colours in four bit planes, each coded in columns (top row first) by the plane codes below
//
// CL2 plane codes (c = code byte, lo = c & 15, hi = c >> 4; n counts bytes of the plane):
//   0 end of plane      1 b: hi+1 x b       2: hi+1 x 00        3: hi+1 x FF       4 b1 b2: hi+1 x (b1, b2)
//   5 b: hi+1 x (b, b rotated right)        6 b: hi+1 x (b, b XOR FF)              7 m b: m*16+hi+1 x b
//   8 m b1 b2: m*16+hi+1 x (b1, b2)         9-11 m: (v >> 1) + 2 bytes of plane lo-9 at the same places,
//   12: hi+1 literal bytes                       inverted when v = m*16+hi is odd
//   13 b1..b4: hi+1 x (b1..b4)              14, 15 m: m*16+hi+1 bytes, each the plane's byte 1 or 2 before
//                                                  it in row order
//
// Refusals: ERR_NOT_SUPPORTED when no check accepts the file; ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "cl_records.h"
#include "frames.h"
#include "key_colour.h"
#include "petit_runs.h"

namespace {

constexpr uint8_t ALPHA_TRANSPARENT = 94;             // this and above show the key colour

template <class Visit>
void for_each_pixel(const BYTE* block, uint32_t width, uint32_t rows, uint32_t stride, Visit visit) {
    for (uint32_t y = 0; y < rows; y++) {
        const BYTE* p = block + (uint64_t)y * stride;
        for (uint32_t x = 0; x < width; x++, p += 3) visit(p[0], p[1], p[2]);
    }
}

// The first colour no pixel has (blue, green, red): a free grey level, else the first free 18-bit bucket, else
// the first free 24-bit colour. Only the first `rows` rows can hold anything but black, and black is in use
// when there are others. bucket_table is BUCKET_TABLE_SIZE zero bytes.
bool find_key_colour(const BYTE* block, uint32_t width, uint32_t height, uint32_t rows, uint32_t stride,
                     BYTE* bucket_table, BYTE key[3]) {
    const bool black_rows = rows < height;
    bool grey_used[256] = {};
    grey_used[0] = black_rows;
    for_each_pixel(block, width, rows, stride, [&](BYTE b, BYTE g, BYTE r) {
        if (b == g && g == r) grey_used[b] = true;
    });
    for (int v = 0; v < 256; v++) {
        if (!grey_used[v]) {
            key[0] = key[1] = key[2] = (BYTE)v;
            return true;
        }
    }
    if (black_rows) set_table_bit(bucket_table, 0);
    for_each_pixel(block, width, rows, stride,
                   [&](BYTE b, BYTE g, BYTE r) { set_table_bit(bucket_table, colour_bucket(r, g, b)); });
    if (first_free_bucket(bucket_table, key)) return true;
    BYTE* full = heap_alloc(FULL_COLOUR_TABLE_SIZE);
    if (!full) return false;
    if (black_rows) set_table_bit(full, 0);
    for_each_pixel(block, width, rows, stride,
                   [&](BYTE b, BYTE g, BYTE r) { set_table_bit(full, (uint32_t)r << 16 | (uint32_t)g << 8 | b); });
    const uint32_t i = first_clear_bit(full, FULL_COLOUR_TABLE_SIZE * 8);
    heap_free(full);
    if (i == FULL_COLOUR_TABLE_SIZE * 8) return false;
    key[0] = (BYTE)(i & 255);
    key[1] = (BYTE)((i >> 8) & 255);
    key[2] = (BYTE)(i >> 16);
    return true;
}

// Alpha rows run in the pixel block's order; rows past `rows` hold alpha 0. A darkened pixel that lands on the
// key is nudged off it in blue.
void apply_alpha_mask(_pixelinfo* info, uint32_t width, uint32_t rows, uint32_t stride, const BYTE key[3],
                      BYTE* block, const BYTE* alpha) {
    info->transparent[0] = key[0];
    info->transparent[1] = key[1];
    info->transparent[2] = key[2];
    info->transparent[3] = 0;
    for (uint32_t y = 0; y < rows; y++) {
        BYTE* p = block + (uint64_t)y * stride;
        const BYTE* a = alpha + (uint64_t)y * width;
        for (uint32_t x = 0; x < width; x++, p += 3) {
            if (a[x] == 0) continue;
            if (a[x] >= ALPHA_TRANSPARENT) {
                memcpy(p, key, 3);
                continue;
            }
            for (int c = 0; c < 3; c++) p[c] = (BYTE)((100 - a[x]) * p[c] / 100);
            if (memcmp(p, key, 3) == 0) p[0] = p[0] == 255 ? 254 : (BYTE)(p[0] + 1);
        }
    }
}

// Rows of row_bytes that hold more than `bound` bytes, at most height: a code of that bound never fills them.
uint32_t rows_within(uint64_t bound, uint32_t row_bytes, uint32_t height) {
    const uint64_t rows = bound / row_bytes + 1;
    return rows < height ? (uint32_t)rows : height;
}

// The bytes from the stream's place to the end of its window.
uint64_t data_left(bytestream& s) {
    const uint64_t at = (uint32_t)s.tell();
    return at < s.size() ? s.size() - at : 0;
}

// Rows that `produced` bytes of row_bytes reach, at most height.
uint32_t rows_reached(uint64_t produced, uint32_t row_bytes, uint32_t height) {
    const uint64_t rows = produced / row_bytes + (produced % row_bytes != 0);
    return rows < height ? (uint32_t)rows : height;
}

// The pixel block, and where the run code writes its rows: the block itself, or a separate staging block of
// unpadded rows when the stride pads them.
struct record_rows {
    BYTE* block = nullptr;
    BYTE* staging = nullptr;
    uint32_t row_bytes = 0, stride = 0;
    uint32_t code_rows = 0;  // the rows the run code may write: all, or those its data can reach

    ERRCODE alloc(uint32_t width, uint32_t height, uint32_t bit_count, uint64_t output_bound) {
        ERRCODE r = alloc_pixel_block(width, height, bit_count, &block, &stride);
        if (r != ERR_OK) return r;
        ::row_bytes(width, bit_count, &row_bytes, nullptr);
        code_rows = height;
        if (stride != row_bytes) {
            code_rows = rows_within(output_bound, row_bytes, height);
            if (!(staging = heap_alloc_array(code_rows, row_bytes))) return ERR_NO_MEMORY;
        }
        return ERR_OK;
    }
    uint64_t code_length() const { return (uint64_t)code_rows * row_bytes; }
    BYTE* target() const { return staging ? staging : block; }
    // Data row i goes to block row i; rows past the data are 0 in both.
    void place_rows(uint32_t rows) {
        if (staging)
            for (uint32_t y = 0; y < rows; y++)
                memcpy(block + (uint64_t)y * stride, staging + (uint64_t)y * row_bytes, row_bytes);
    }
    // Hands the block out (on ERR_OK) or frees it, and frees the staging either way.
    ERRCODE finish(ERRCODE r, BYTE** bits) {
        heap_free(staging);
        if (r == ERR_OK)
            *bits = block;
        else
            heap_free(block);
        return r;
    }
};

// CF (24-bit) and CB (8-bit): one run-coded pass.
ERRCODE decode_rows(bytestream& s, _pixelinfo* info, progress_reporter& reporter, BYTE** bits, uint32_t bit_count) {
    const uint32_t width = info->header.biWidth, height = info->header.biHeight;
    record_rows b;
    ERRCODE r = b.alloc(width, height, bit_count, run_output_bound(data_left(s)));
    if (r != ERR_OK) return b.finish(r, bits);
    reporter.update(0, false);
    const uint64_t length = b.code_length();
    uint64_t produced = 0;
    r = bit_count == 24 ? decode_rle24(s, b.target(), length, b.row_bytes, reporter, 0, 100, &produced)
                        : decode_rle8(s, b.target(), length, b.row_bytes, reporter, 0, 100, &produced);
    if (r == ERR_OK) b.place_rows(rows_reached(produced, b.row_bytes, height));
    return b.finish(r, bits);
}

ERRCODE decode_ct(bytestream& s, const cl_header& h, _pixelinfo* info, progress_reporter& reporter, BYTE** bits) {
    const uint32_t width = info->header.biWidth, height = info->header.biHeight;
    record_rows b;
    ERRCODE r = b.alloc(width, height, 24, run_output_bound(data_left(s)));
    // The alpha rows likewise end where the mask's data can reach; the rows after them stay opaque.
    const uint64_t mask_bytes = h.mask_offset < s.size() ? s.size() - h.mask_offset : 0;
    const uint64_t alpha_size = (uint64_t)width * rows_within(run_output_bound(mask_bytes), width, height);
    BYTE* alpha = r == ERR_OK ? heap_alloc(alpha_size + BUCKET_TABLE_SIZE) : nullptr;
    if (!alpha) return b.finish(r == ERR_OK ? ERR_NO_MEMORY : r, bits);
    BYTE* bucket_table = alpha + alpha_size;
    reporter.update(0, false);
    uint64_t colour_produced = 0, alpha_produced = 0;
    r = decode_rle24(s, b.target(), b.code_length(), b.row_bytes, reporter, 0, 75, &colour_produced);
    if (r == ERR_OK) {
        b.place_rows(rows_reached(colour_produced, b.row_bytes, height));
        s.seek(h.mask_offset, SEEK_FROM_START);
        r = decode_rle8(s, alpha, alpha_size, width, reporter, 75, 25, &alpha_produced);
    }
    if (r == ERR_OK) {
        BYTE key[3];
        if (find_key_colour(b.block, width, height, rows_reached(colour_produced, b.row_bytes, height), b.stride,
                            bucket_table, key))
            apply_alpha_mask(info, width, rows_reached(alpha_produced, width, height), b.stride, key, b.block, alpha);
    }
    heap_free(alpha);
    return b.finish(r, bits);
}

// Writes a CL2 plane in column order: down each column, then on to the next. Bytes past the plane's end are
// dropped, never written into the next plane.
struct plane_writer {
    BYTE* planes;
    uint64_t plane_size;
    uint32_t columns, height;
    uint32_t plane = 0;
    uint32_t row = 0, column = 0;
    uint64_t written = 0;

    bool full() const { return written >= plane_size; }
    uint64_t here() const { return plane * plane_size + (uint64_t)row * columns + column; }
    void put(BYTE v) {
        if (full()) return;
        planes[here()] = v;
        written++;
        if (++row == height) {
            row = 0;
            column++;
        }
    }
    // The byte at this place of another plane (only while the plane is not full).
    BYTE same_place_of(uint32_t other) const { return planes[other * plane_size + (uint64_t)row * columns + column]; }
    // The byte d places before this one in row order, across into the plane before; 0 before plane 0.
    BYTE before(uint32_t d) const { return here() >= d ? planes[here() - d] : 0; }
    void start(uint32_t p) {
        plane = p;
        row = column = 0;
        written = 0;
    }
};

void decode_plane_code(bytestream& s, plane_writer& w, uint8_t c) {
    const uint32_t hi = c >> 4;
    const uint32_t lo = c & 15;
    uint8_t m = 0, op[4] = {};
    if (lo == 12) {
        for (uint32_t i = 0; i <= hi; i++) w.put(s.read_byte());
        return;
    }
    const uint32_t operands = cl2_operand_count(c);
    for (uint32_t i = 0; i < operands; i++) op[i] = s.read_byte();
    if (lo >= 7 && lo != 12 && lo != 13) m = op[0];
    const uint32_t n = cl2_produced(c, m);
    switch (lo) {
    case 1: case 2: case 3: {
        const BYTE v = lo == 1 ? op[0] : lo == 2 ? 0x00 : 0xFF;
        for (uint32_t i = 0; i < n && !w.full(); i++) w.put(v);
        break;
    }
    case 4: case 5: case 6: case 8: case 13: {
        BYTE pattern[4];
        uint32_t period = 2;
        if (lo == 4) pattern[0] = op[0], pattern[1] = op[1];
        if (lo == 5) pattern[0] = op[0], pattern[1] = (BYTE)((op[0] >> 1) | (op[0] << 7));
        if (lo == 6) pattern[0] = op[0], pattern[1] = (BYTE)(op[0] ^ 0xFF);
        if (lo == 8) pattern[0] = op[1], pattern[1] = op[2];
        if (lo == 13) memcpy(pattern, op, 4), period = 4;
        for (uint32_t i = 0; i < n && !w.full(); i++) w.put(pattern[i % period]);
        break;
    }
    case 7:
        for (uint32_t i = 0; i < n && !w.full(); i++) w.put(op[1]);
        break;
    case 9: case 10: case 11: {
        const BYTE invert = (((uint32_t)m * 16 + hi) & 1) ? 0xFF : 0x00;
        for (uint32_t i = 0; i < n && !w.full(); i++) w.put(w.same_place_of(lo - 9) ^ invert);
        break;
    }
    default:  // 14, 15
        for (uint32_t i = 0; i < n && !w.full(); i++) w.put(w.before(lo - 13));
        break;
    }
}

ERRCODE decode_cl2(bytestream& s, _pixelinfo* info, progress_reporter& reporter, BYTE** bits) {
    const uint32_t width = info->header.biWidth, height = info->header.biHeight;  // at most 640 x 400
    const uint32_t columns = width / 8;
    const uint32_t stride = (width / 2 + 3) & ~3u;
    const uint64_t plane_size = (uint64_t)height * columns;
    BYTE* block = heap_alloc((uint64_t)height * stride);
    BYTE* planes = heap_alloc(4 * plane_size);
    if (!block || !planes) {
        heap_free(block);
        heap_free(planes);
        return ERR_NO_MEMORY;
    }
    plane_writer w{planes, plane_size, columns, height};
    for (uint32_t plane = 0; plane < 4; plane++) {
        w.start(plane);
        for (;;) {
            const uint32_t done_columns = w.column < columns ? w.column : columns;
            if (reporter.update((int)((plane * columns + done_columns) * 50 / (4 * columns)), false)) {
                heap_free(block);
                heap_free(planes);
                return ERR_CANCELLED;
            }
            // Data that end early read as code 0, which ends the plane.
            const uint8_t c = s.read_byte();
            if ((c & 15) == 0) break;
            decode_plane_code(s, w, c);
        }
    }
    for (uint32_t y = 0; y < height; y++) {
        if (reporter.update((int)(y * 50 / height + 50), false)) {
            heap_free(block);
            heap_free(planes);
            return ERR_CANCELLED;
        }
        BYTE* out = bottom_up_row(block, stride, height, y);
        for (uint32_t c = 0; c < columns; c++) {
            const uint64_t at = (uint64_t)y * columns + c;
            for (int bit = 7; bit >= 0; bit--) {
                uint32_t v = 0;
                for (int p = 0; p < 4; p++) v |= (uint32_t)((planes[p * plane_size + at] >> bit) & 1) << p;
                const uint32_t x = c * 8 + (7 - bit);
                out[x / 2] |= (BYTE)(x % 2 == 0 ? v << 4 : v);
            }
        }
    }
    heap_free(planes);
    *bits = block;
    return ERR_OK;
}

struct petitdats_format {
    using header_type = cl_header;
    static constexpr unsigned options = FRAME_DECODE_WITH_REPORTER;

    static bool check_picture(bytestream& s, cl_header& h, _pixelinfo* info) {
        return check_cl_picture(s, h, info, cl2_pictures::looked_for) != CL_NONE;
    }

    static void fill_pixelinfo(bytestream&, cl_header&, _pixelinfo* info) {
        fill_picture_header(info, info->header.biWidth, info->header.biHeight, info->header.biBitCount, 0);
    }

    static ERRCODE decode_picture(bytestream& s, cl_header& h, _pixelinfo* info, progress_reporter& reporter,
                                  BYTE** bits) {
        switch (h.kind) {
        case CL_CL2: return decode_cl2(s, info, reporter, bits);
        case CL_CB: return decode_rows(s, info, reporter, bits, 8);
        case CL_CF: return decode_rows(s, info, reporter, bits, 24);
        case CL_CT: return decode_ct(s, h, info, reporter, bits);
        default: return ERR_NOT_SUPPORTED;
        }
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(petitdats_format)
