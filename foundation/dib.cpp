// The BMP reader: DIB_FormatCheck learns and checks a bitmap's headers, DIB_MakePixel turns its pixels into
// the bottom-up block the host takes.
//
// Layout: an optional 14-byte file header ("BM", size, two reserved words, bfOffBits), then a 12-byte core
// header (u16 width and height) or a 40-byte info header, the channel masks for bit fields, the palette and
// the pixel rows (bottom row first unless the height is negative), plain or RLE8/RLE4 coded.
//
// Refusals (DIB_FormatCheck answers false): too small a window, a wrong magic, another header size, zero or
// negative sizes where they are not allowed, bit counts and compressions that do not pair, bad masks, pixel
// data that does not fit (up to 8 bits per pixel), far too much trailing data, bfOffBits inside the palette.
// DIB_MakePixel: ERR_NO_MEMORY, ERR_CANCELLED, ERR_NOT_SUPPORTED for a compression it cannot decode; short
// pixel data is no error, missing pixels stay zero.
#include "dib.h"

#include <cstring>

#include "checked.h"
#include "le_loads.h"
#include "pixelinfo.h"
#include "progress.h"

namespace {

constexpr uint32_t BMP_RGB = 0;
constexpr uint32_t BMP_RLE8 = 1;
constexpr uint32_t BMP_RLE4 = 2;
constexpr uint32_t BMP_BITFIELDS = 3;
constexpr uint32_t BMP_R565 = 0x35363552;  // "R565" read little-endian

int lowest_bit(uint32_t m) {
    int i = 0;
    while (!(m & 1u)) {
        m >>= 1;
        i++;
    }
    return i;
}
int highest_bit(uint32_t m) {
    int i = 31;
    while (!(m & 0x80000000u)) {
        m <<= 1;
        i--;
    }
    return i;
}

// Reads n bytes into dst and zero-fills whatever the stream could not give; returns the bytes it gave.
uint32_t read_padded(bytestream& s, BYTE* dst, uint32_t n) {
    uint32_t got = n ? s.read(dst, n) : 0;
    if (got < n) memset(dst + got, 0, n - got);
    return got;
}

// A channel of a 16- or 32-bit pixel widened to 8 bits.
BYTE channel(uint32_t v, uint32_t mask, uint32_t shift, uint32_t bits) {
    uint64_t c = (v & mask) >> shift;
    if (bits == 0 || bits > 32) return 0;  // only a record not made by DIB_FormatCheck has these
    if (bits != 8) c = c * 255 / ((uint64_t{1} << bits) - 1);
    return static_cast<BYTE>(c);
}

}  // namespace

bool DIB_FormatCheck(bytestream& s, BITMAPDATA& bmd, bool allow_no_magic, _pixelinfo* info, bool no_file_header) {
    const uint64_t window = s.size();
    if (window <= (no_file_header ? 4u : 18u)) return false;
    memset(&bmd, 0, sizeof bmd);

    uint32_t off_bits = 0;
    if (!no_file_header) {
        uint16_t type = s.read_u16le();
        s.read_u32le();  // bfSize: not trusted
        s.read_u16le();
        s.read_u16le();
        off_bits = s.read_u32le();
        if (type != 0x4D42 && !allow_no_magic) return false;
    }

    uint32_t header_size = s.read_u32le();
    s.seek(-4, SEEK_FROM_CURRENT);

    if (header_size == 12) {
        if (window <= 26) return false;
        s.read_u32le();
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        uint16_t planes = s.read_u16le();
        uint16_t bit_count = s.read_u16le();
        if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24) return false;
        if (width == 0 || height == 0) return false;
        uint64_t row, stride;
        row_sizes(width, bit_count, &row, &stride);
        // The palette is not counted here: a core bitmap is checked on its rows alone.
        uint64_t end = s.tell() + stride * (height - 1) + row;
        if (end > window) return false;

        bmd.compression = BMP_RGB;
        bmd.top_down = false;
        if (!info) return true;

        info->transparent[3] = 0xFF;
        info->left = info->top = info->source_depth = info->reserved = 0;
        BITMAPINFOHEADER& h = info->header;
        memset(&h, 0, sizeof h);
        h.biSize = 40;
        h.biWidth = static_cast<LONG>(width);
        h.biHeight = static_cast<LONG>(height);
        h.biPlanes = planes;
        h.biBitCount = bit_count;
        h.biXPelsPerMeter = 1;
        h.biYPelsPerMeter = 1;
        if (bit_count <= 8) {
            for (uint32_t i = 0; i < (1u << bit_count); i++) {
                BYTE bgr[3];
                read_padded(s, bgr, 3);
                info->palette[i] = RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
            }
        }
        return true;
    }
    if (header_size != 40) return false;

    if (window <= 54) return false;
    BITMAPINFOHEADER h;
    h.biSize = s.read_u32le();
    h.biWidth = static_cast<LONG>(s.read_u32le());
    h.biHeight = static_cast<LONG>(s.read_u32le());
    h.biPlanes = s.read_u16le();
    h.biBitCount = s.read_u16le();
    h.biCompression = s.read_u32le();
    h.biSizeImage = s.read_u32le();
    h.biXPelsPerMeter = static_cast<LONG>(s.read_u32le());
    h.biYPelsPerMeter = static_cast<LONG>(s.read_u32le());
    h.biClrUsed = s.read_u32le();
    h.biClrImportant = s.read_u32le();

    uint32_t compression = h.biCompression;
    if (h.biWidth <= 0 || h.biHeight == 0) return false;
    if (h.biHeight < 0) {
        if (compression != BMP_RGB && compression != BMP_BITFIELDS) return false;
        // -2^31 has no positive counterpart in the header field.
        if (h.biHeight == INT32_MIN) return false;
        bmd.top_down = true;
        h.biHeight = -h.biHeight;
    }
    const uint32_t bit_count = h.biBitCount;
    switch (bit_count) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    if (bit_count == 2 && compression != BMP_RGB) return false;
    if (compression == BMP_RLE4 && bit_count != 4) return false;
    if (compression == BMP_RLE8 && bit_count != 8) return false;
    if (compression == BMP_BITFIELDS && bit_count <= 8) return false;

    if (compression == BMP_BITFIELDS) {
        uint32_t masks[3] = {s.read_u32le(), s.read_u32le(), s.read_u32le()};
        uint32_t forbidden = bit_count == 16 ? 0xFFFF0000u : bit_count == 32 ? 0xFF000000u : 0;
        for (uint32_t m : masks)
            if (m == 0 || (m & forbidden)) return false;
        if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) return false;
        uint32_t* mask_out[3] = {&bmd.red_mask, &bmd.green_mask, &bmd.blue_mask};
        uint32_t* bits_out[3] = {&bmd.red_bits, &bmd.green_bits, &bmd.blue_bits};
        uint32_t* shift_out[3] = {&bmd.red_shift, &bmd.green_shift, &bmd.blue_shift};
        for (int i = 0; i < 3; i++) {
            *mask_out[i] = masks[i];
            *shift_out[i] = static_cast<uint32_t>(lowest_bit(masks[i]));
            *bits_out[i] = static_cast<uint32_t>(highest_bit(masks[i]) - lowest_bit(masks[i]) + 1);
        }
    } else if (bit_count == 16) {
        if (compression == BMP_R565) {
            bmd.red_mask = 0xF800, bmd.green_mask = 0x07E0, bmd.blue_mask = 0x001F;
            bmd.red_bits = 5, bmd.green_bits = 6, bmd.blue_bits = 5;
            bmd.red_shift = 11, bmd.green_shift = 5, bmd.blue_shift = 0;
            compression = BMP_RGB;
        } else {
            bmd.red_mask = 0x7C00, bmd.green_mask = 0x03E0, bmd.blue_mask = 0x001F;
            bmd.red_bits = 5, bmd.green_bits = 5, bmd.blue_bits = 5;
            bmd.red_shift = 10, bmd.green_shift = 5, bmd.blue_shift = 0;
        }
    } else if (bit_count == 32) {
        bmd.red_mask = 0xFF0000, bmd.green_mask = 0x00FF00, bmd.blue_mask = 0x0000FF;
        bmd.red_bits = 8, bmd.green_bits = 8, bmd.blue_bits = 8;
        bmd.red_shift = 16, bmd.green_shift = 8, bmd.blue_shift = 0;
    }

    // Every size below is 64-bit and saturating: header fields are up to 2^32 and may multiply.
    uint64_t row, stride;
    row_sizes(static_cast<uint32_t>(h.biWidth), bit_count, &row, &stride);
    const uint64_t height = static_cast<uint32_t>(h.biHeight);
    uint64_t colours = 0;
    if (bit_count <= 8) colours = h.biClrUsed ? h.biClrUsed : (1u << bit_count);
    const uint64_t palette_bytes = 4 * colours;
    const uint64_t position = s.tell();

    uint64_t data_length;
    if (compression == BMP_RGB || compression == BMP_BITFIELDS) {
        data_length = saturating_add(saturating_mul(stride, height - 1), row);
    } else if (h.biSizeImage) {
        data_length = h.biSizeImage;
    } else {
        // Whatever follows the palette; a palette that does not fit leaves none, and fails the end check.
        uint64_t before = saturating_add(position, palette_bytes);
        data_length = before < window ? window - before : 0;
    }
    const uint64_t end = saturating_add(saturating_add(position, palette_bytes), data_length);
    if (bit_count <= 8 && end > window) return false;
    // Plain bitmaps with far more data after them than their pixels are something else that starts like one.
    if (compression == BMP_RGB && end > 1024 && h.biWidth >= 8 && h.biHeight >= 8 &&
        window > saturating_add(end, saturating_mul(2, data_length)))
        return false;
    if (!no_file_header && off_bits != 0 && bit_count <= 8 && off_bits < saturating_add(position, palette_bytes))
        return false;

    bmd.compression = compression;
    if (!info) return true;

    info->transparent[3] = 0xFF;
    info->left = info->top = info->source_depth = info->reserved = 0;
    bmd.depth = bit_count;
    if (bit_count > 8) {
        info->source_depth = static_cast<int32_t>(bit_count);
        h.biBitCount = 24;
    } else if (bit_count == 2) {
        info->source_depth = 2;
        h.biBitCount = 4;
    }
    h.biCompression = BMP_RGB;
    h.biXPelsPerMeter = 1;
    h.biYPelsPerMeter = 1;
    // The block handed out has 256 palette entries: a larger count would send the host past its end.
    if (h.biClrUsed > 256) h.biClrUsed = 256;
    if (h.biClrImportant > 256) h.biClrImportant = 256;
    info->header = h;
    if (colours > 0) {
        uint32_t take = palette_bytes < sizeof info->palette ? static_cast<uint32_t>(palette_bytes)
                                                              : static_cast<uint32_t>(sizeof info->palette);
        read_padded(s, reinterpret_cast<BYTE*>(info->palette), take);
        // At most (2^32 - 1) * 4 - 1024 bytes to skip: a position past what 32 bits hold.
        if (palette_bytes > take) s.seek(s.tell() + (palette_bytes - take), SEEK_FROM_START);
    }
    if (!no_file_header && off_bits != 0) s.seek(off_bits, SEEK_FROM_START);
    return true;
}

namespace {

// Plain rows already bottom-up: one read in ten pieces, with progress between them.
ERRCODE straight_copy(bytestream& s, BYTE* block, uint64_t block_size, const _callbackinfo* cb) {
    int64_t pos = s.tell();
    uint64_t available = pos >= 0 && static_cast<uint64_t>(pos) <= s.size() ? s.size() - pos : 0;
    uint64_t n = available < block_size ? available : block_size;
    uint64_t piece = n / 10;
    progress_reporter progress(10, 1, cb);
    for (int i = 0; i < 10; i++) {
        if (progress.update(i, false)) return ERR_CANCELLED;
        if (piece) s.read(block + i * piece, static_cast<uint32_t>(piece));
    }
    if (n % 10) s.read(block + 10 * piece, static_cast<uint32_t>(n % 10));
    return ERR_OK;
}

// Plain rows stored top first: each goes to its mirrored block row.
ERRCODE top_down_copy(bytestream& s, const BITMAPDATA& bmd, uint32_t width, uint32_t height, BYTE* block,
                      uint32_t stride, const _callbackinfo* cb) {
    uint64_t row, src_stride;
    row_sizes(width, bmd.depth, &row, &src_stride);
    // The block row holds at most stride bytes; anything beyond is skipped with the padding.
    uint32_t take = row < stride ? static_cast<uint32_t>(row) : stride;
    uint64_t skip = src_stride - take;
    progress_reporter progress(static_cast<int>(height), 16, cb);
    for (uint32_t y = 0; y < height; y++) {
        if (progress.update(static_cast<int>(y), false)) return ERR_CANCELLED;
        // The rows the data does not reach stay zero, as the block already is.
        if (s.remaining() <= 0) break;
        s.read(bottom_up_row(block, stride, height, y), take);
        if (skip > 0) s.seek(s.tell() + skip, SEEK_FROM_START);
    }
    return ERR_OK;
}

// Reads the source rows one at a time into a row buffer and hands each to convert(line, block row, pixels),
// which converts at most that many pixels, those the data reached. Stops at a cancel, or where the data ends:
// the pixels and rows it does not reach stay as the zeroed block has them, which is what a zero source pixel
// converts to in every conversion here. The buffer holds no more than the data left (a header may announce
// rows of gigabytes in a file of a few bytes).
template <class Convert>
ERRCODE convert_rows(bytestream& s, const BITMAPDATA& bmd, uint32_t height, uint32_t bits_per_pixel,
                     uint64_t src_stride, BYTE* block, uint32_t stride, const _callbackinfo* cb, Convert convert) {
    const int64_t left = s.remaining();
    // Four bytes over the data: a pixel the data cuts is read with zeros for its missing bytes.
    uint64_t line_size = left >= 0 && uint64_t(left) + 4 < src_stride ? uint64_t(left) + 4 : src_stride;
    BYTE* line = heap_alloc(line_size);
    if (!line) return ERR_NO_MEMORY;
    progress_reporter progress(static_cast<int>(height), 16, cb);
    ERRCODE result = ERR_OK;
    for (uint32_t y = 0; y < height; y++) {
        if (progress.update(static_cast<int>(y), false)) {
            result = ERR_CANCELLED;
            break;
        }
        if (s.remaining() <= 0) break;
        const uint32_t got = read_padded(s, line, static_cast<uint32_t>(line_size));
        const uint64_t reached = (uint64_t{got} * 8 + bits_per_pixel - 1) / bits_per_pixel;
        BYTE* row = block + static_cast<uint64_t>(y) * stride;
        if (bmd.top_down) row = bottom_up_row(block, stride, height, y);
        convert(line, row, reached);
    }
    heap_free(line);
    return result;
}

// 2-bit pixels widened to 4 bits: each source value lands in the low two bits of its nibble.
ERRCODE widen_two_bit(bytestream& s, const BITMAPDATA& bmd, uint32_t width, uint32_t height, BYTE* block,
                      uint32_t stride, const _callbackinfo* cb) {
    uint64_t row, src_stride;
    row_sizes(width, 2, &row, &src_stride);
    // Pixels that would not fit the block row (only with an inconsistent header) are dropped.
    uint64_t pixels = width < uint64_t{stride} * 2 ? width : uint64_t{stride} * 2;
    return convert_rows(s, bmd, height, 2, src_stride, block, stride, cb, [&](const BYTE* line, BYTE* out,
                                                                           uint64_t reached) {
        for (uint64_t x = 0; x < pixels && x < reached; x++) {
            BYTE v = (line[x / 4] >> (6 - 2 * (x % 4))) & 3;
            if (x % 2 == 0)
                out[x / 2] = static_cast<BYTE>(v << 4);
            else
                out[x / 2] |= v;
        }
    });
}

// 16- and 32-bit pixels through their channel masks into blue, green, red.
ERRCODE convert_bit_fields(bytestream& s, const BITMAPDATA& bmd, uint32_t width, uint32_t height, BYTE* block,
                           uint32_t stride, const _callbackinfo* cb) {
    const uint32_t bytes_per_pixel = bmd.depth / 8;
    uint64_t row, src_stride;
    row_sizes(width, bmd.depth, &row, &src_stride);
    uint64_t pixels = width < stride / 3 ? width : stride / 3;
    if (bytes_per_pixel != 2) {
        return convert_rows(s, bmd, height, 32, src_stride, block, stride, cb, [&](const BYTE* in, BYTE* out,
                                                                                uint64_t reached) {
            for (uint64_t x = 0; x < pixels && x < reached; x++, in += 4, out += 3) {
                uint32_t v = load_u32le(in);
                out[0] = channel(v, bmd.blue_mask, bmd.blue_shift, bmd.blue_bits);
                out[1] = channel(v, bmd.green_mask, bmd.green_shift, bmd.green_bits);
                out[2] = channel(v, bmd.red_mask, bmd.red_shift, bmd.red_bits);
            }
        });
    }
    // 16-bit pixels go through a table of all 65536 values: the widening divisions are made once, not per pixel.
    BYTE* table = heap_alloc(65536 * 3);
    if (!table) return ERR_NO_MEMORY;
    for (uint32_t v = 0; v < 65536; v++) {
        table[3 * v] = channel(v, bmd.blue_mask, bmd.blue_shift, bmd.blue_bits);
        table[3 * v + 1] = channel(v, bmd.green_mask, bmd.green_shift, bmd.green_bits);
        table[3 * v + 2] = channel(v, bmd.red_mask, bmd.red_shift, bmd.red_bits);
    }
    ERRCODE result = convert_rows(s, bmd, height, 16, src_stride, block, stride, cb, [&](const BYTE* in, BYTE* out,
                                                                                   uint64_t reached) {
        for (uint64_t x = 0; x < pixels && x < reached; x++, in += 2, out += 3) {
            const BYTE* bgr = table + 3 * load_u16le(in);
            out[0] = bgr[0];
            out[1] = bgr[1];
            out[2] = bgr[2];
        }
    });
    heap_free(table);
    return result;
}

// RLE8 and RLE4, bottom row first. x is not held to the row: pixels past a row's end fall into the next row's
// bytes, and pixels past the block's end are dropped.
ERRCODE decode_rle(bytestream& s, bool four_bit, uint32_t height, BYTE* block, uint32_t stride, uint64_t block_size,
                   const _callbackinfo* cb) {
    uint64_t row = 0;
    uint64_t x = 0;
    auto put = [&](BYTE v) {
        uint64_t at = row * stride + (four_bit ? x / 2 : x);
        if (at < block_size) {
            if (!four_bit)
                block[at] = v;
            else if (x % 2 == 0)
                block[at] = static_cast<BYTE>(v << 4);
            else
                block[at] |= v;
        }
        x++;
    };
    // The row moved: report it, and stop once past the top row.
    bool finished = false;
    auto next_rows = [&](uint64_t n, progress_reporter& progress) -> ERRCODE {
        row += n;
        if (progress.update(row < height ? static_cast<int>(row) : static_cast<int>(height), false))
            return ERR_CANCELLED;
        if (row >= height) finished = true;
        return ERR_OK;
    };

    progress_reporter progress(static_cast<int>(height), 16, cb);
    progress.update(0, false);
    // Data that runs out would read as zero bytes, end-of-line codes that write nothing: the decode ends there
    // rather than walking the rows a header may announce by the million.
    while (!finished && s.remaining() > 0) {
        uint32_t n = s.read_byte();
        uint32_t c = s.read_byte();
        if (n != 0) {
            for (uint32_t i = 0; i < n; i++) {
                if (!four_bit)
                    put(static_cast<BYTE>(c));
                else
                    put(static_cast<BYTE>(i % 2 == 0 ? c >> 4 : c & 0x0F));
            }
            continue;
        }
        ERRCODE r = ERR_OK;
        switch (c) {
        case 0:  // end of line
            x = 0;
            r = next_rows(1, progress);
            break;
        case 1:  // end of bitmap
            return ERR_OK;
        case 2: {  // delta
            uint32_t dx = s.read_byte();
            uint32_t dy = s.read_byte();
            x += dx;
            if (dy) r = next_rows(dy, progress);
            break;
        }
        default: {  // absolute run of c pixels, padded to a whole number of 16-bit words
            uint32_t count = four_bit ? (c + 1) / 2 : c;
            for (uint32_t i = 0; i < count; i++) {
                uint32_t b = s.read_byte();
                if (!four_bit) {
                    put(static_cast<BYTE>(b));
                } else {
                    put(static_cast<BYTE>(b >> 4));
                    if (2 * i + 1 < c) put(static_cast<BYTE>(b & 0x0F));
                }
            }
            if (count % 2) s.read_byte();
            break;
        }
        }
        if (r != ERR_OK) return r;
    }
    return ERR_OK;
}

}  // namespace

ERRCODE DIB_MakePixel(bytestream& s, BITMAPDATA& bmd, _pixelinfo* info, const _callbackinfo* cb, BYTE** bits) {
    const BITMAPINFOHEADER& h = info->header;
    BYTE* block = nullptr;
    uint32_t stride = 0, block_size = 0;
    ERRCODE result = alloc_pixel_block(h.biWidth, h.biHeight, h.biBitCount, &block, &stride, &block_size);
    *bits = block;
    if (result != ERR_OK) return result;
    // alloc_pixel_block accepted the sizes, so both are positive and fit 31 bits.
    const uint32_t width = static_cast<uint32_t>(h.biWidth);
    const uint32_t height = static_cast<uint32_t>(h.biHeight);

    switch (bmd.compression) {
    case BMP_RGB:
    case BMP_BITFIELDS:
        if (bmd.depth == 2)
            result = widen_two_bit(s, bmd, width, height, block, stride, cb);
        else if (bmd.depth == 16 || bmd.depth == 32)
            result = convert_bit_fields(s, bmd, width, height, block, stride, cb);
        else if (bmd.top_down)
            result = top_down_copy(s, bmd, width, height, block, stride, cb);
        else
            result = straight_copy(s, block, block_size, cb);
        break;
    case BMP_RLE8:
        result = decode_rle(s, false, height, block, stride, block_size, cb);
        break;
    case BMP_RLE4:
        result = decode_rle(s, true, height, block, stride, block_size, cb);
        break;
    default:
        result = ERR_NOT_SUPPORTED;
        break;
    }
    if (result != ERR_OK) {
        heap_free(block);
        *bits = nullptr;
    }
    return result;
}
