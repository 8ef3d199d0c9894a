// MX2 pictures: 8-bit pixels with a 256-colour palette, pair-coded, with an optional one-bit mask at the end.
//
//   0    "MX25"
//   4    u16  20
//   6    byte kind: 1 (mask when S is not 0) or 2 (mask required)
//   7    byte 0 or 1
//   8    u16  256
//   10   u16  width, 1..0x7FFF
//   12   u16  height, 1..0x7FFF
//   14   u16  not examined
//   16   u32  S: the mask code's size at the end of the file; kind 2: 1 <= S < file size - 788, kind 1: at most
//             file size - 788
//   20   768 bytes of palette: red, green, blue
//   788  pixel code, up to the mask code: rows of the stride (width rounded up to 4), bottom row first
//   end - S  mask code: rows of M bytes (width / 8 rounded up, then to even), top row first, bit 7 the leftmost
//            pixel, a set bit transparent
//
// Pair code: a byte unlike the byte after it is itself; two equal bytes b b and a count n are n bytes b. The
// code is consumed by its length: while more than one byte remains a step is taken (1 byte or 3), and a last
// single byte is a literal.
//
// With a mask, the masked pixels take the smallest palette index no pixel uses; when all 256 are used the
// picture becomes 24-bit and they take a key colour that no palette entry has.
//
// Refusals: ERR_NOT_SUPPORTED for any header rule; ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "key_colour.h"

namespace {

constexpr char MAGIC[4] = {'M', 'X', '2', '5'};
constexpr uint32_t PIXEL_CODE_START = 788;
constexpr uint32_t GEOMETRY_LIMIT = 0x7FFF;
enum : uint8_t { KIND_MASK_OPTIONAL = 1, KIND_MASK_REQUIRED = 2 };

struct mx2_header {
    uint32_t image_end = 0;
    uint32_t mask_size = 0;
};

// One run of the pair code into out (out_size bytes; whatever would land past it is dropped). Reports
// progress_base + bytes consumed before every step; false when the host stops.
struct pair_decoder {
    bytestream& s;
    progress_reporter& reporter;
    BYTE* out;
    uint64_t out_size;
    bool* used;  // values written, or null
    uint64_t at = 0;

    void put(BYTE v, uint64_t n) {
        if (n == 0 || at >= out_size) return;
        if (n > out_size - at) n = out_size - at;
        memset(out + at, v, n);
        at += n;
        if (used) used[v] = true;
    }

    bool run(int64_t length, int progress_base) {
        int64_t left = length;
        bool have_ahead = false;
        BYTE ahead = 0;
        while (left > 1 && at < out_size) {
            if (reporter.update(progress_base + (int)(length - left), false)) return false;
            const BYTE b = have_ahead ? ahead : s.read_byte();
            ahead = s.read_byte();
            if (b != ahead) {
                put(b, 1);
                have_ahead = true;
                left -= 1;
            } else {
                put(b, s.read_byte());
                have_ahead = false;
                left -= 3;
            }
        }
        if (left == 1 && at < out_size) {
            if (reporter.update(progress_base + (int)(length - left), false)) return false;
            put(have_ahead ? ahead : s.read_byte(), 1);
        }
        return true;
    }
};

struct mx2_format {
    using header_type = mx2_header;

    static bool check_picture(bytestream& s, mx2_header& h, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= PIXEL_CODE_START) return false;
        s.seek(0, SEEK_FROM_START);
        char magic[4];
        if (s.read(magic, 4) != 4 || memcmp(magic, MAGIC, 4) != 0) return false;
        if (s.read_u16le() != 20) return false;
        const uint8_t kind = s.read_byte();
        const uint8_t flag = s.read_byte();
        if ((kind != KIND_MASK_OPTIONAL && kind != KIND_MASK_REQUIRED) || flag > 1) return false;
        if (s.read_u16le() != 256) return false;
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        if (width == 0 || width > GEOMETRY_LIMIT || height == 0 || height > GEOMETRY_LIMIT) return false;
        s.read_u16le();
        const uint32_t mask_size = s.read_u32le();
        const uint32_t code_room = size - PIXEL_CODE_START;
        // A mask larger than the file would leave the pixel code a wrapped length.
        if (kind == KIND_MASK_REQUIRED ? mask_size == 0 || mask_size >= code_room : mask_size > code_room)
            return false;
        h.image_end = size - mask_size;
        h.mask_size = mask_size;
        if (info) {
            for (int i = 0; i < 256; i++) {
                RGBQUAD& e = info->palette[i];
                e.rgbRed = s.read_byte();
                e.rgbGreen = s.read_byte();
                e.rgbBlue = s.read_byte();
                e.rgbReserved = 0;
            }
            info->left = 0;
            info->top = 0;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
        } else {
            s.seek(PIXEL_CODE_START, SEEK_FROM_START);
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, mx2_header&, _pixelinfo* info) {
        info->transparent[3] = 0xFF;
        fill_picture_header(info, info->header.biWidth, info->header.biHeight, 8, 0);
    }

    static ERRCODE decode_picture(bytestream& s, mx2_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = info->header.biWidth, height = info->header.biHeight;
        const uint32_t stride = (width + 3) & ~3u;
        const uint32_t mask_row = ((width + 7) / 8 + 1) & ~1u;
        const uint64_t rows_size = (uint64_t)height * stride;  // both below 2^15
        const uint64_t mask_area = h.mask_size ? (uint64_t)height * mask_row : 0;
        BYTE* block = heap_alloc(rows_size);
        BYTE* table = heap_alloc(BUCKET_TABLE_SIZE + mask_area);
        if (!block || !table) {
            heap_free(block);
            heap_free(table);
            return ERR_NO_MEMORY;
        }
        BYTE* mask = table + BUCKET_TABLE_SIZE;

        for (int i = 0; i < 256; i++) {
            const RGBQUAD& e = info->palette[i];
            set_table_bit(table, colour_bucket(e.rgbRed, e.rgbGreen, e.rgbBlue));
        }
        BYTE key[3];
        first_free_bucket(table, key);  // 256 entries cannot fill 2^18 buckets

        const uint32_t code_total = s.size() - PIXEL_CODE_START;
        const uint32_t pixel_code = h.image_end - PIXEL_CODE_START;  // check_picture kept the mask in the file
        progress_reporter reporter((int)code_total, (int)(code_total / 20), cb);
        reporter.update(0, false);
        bool used[256] = {};
        s.seek(PIXEL_CODE_START, SEEK_FROM_START);
        pair_decoder pixels{s, reporter, block, rows_size, used};
        bool going = pixels.run(pixel_code, 0);
        pair_decoder masks{s, reporter, mask, mask_area, nullptr};
        if (going && h.mask_size != 0) {
            s.seek(h.image_end, SEEK_FROM_START);
            going = masks.run(h.mask_size, (int)pixel_code);
        }
        ERRCODE r = ERR_CANCELLED;
        if (going) {
            // Mask rows past those the code reached are 0: nothing there is transparent.
            const uint32_t mask_rows = (uint32_t)((masks.at + mask_row - 1) / mask_row);
            r = h.mask_size == 0 ? ERR_OK : apply_mask(info, width, height, mask, mask_rows, used, key, &block);
        }
        heap_free(table);
        if (r != ERR_OK) {
            heap_free(block);
            return r;
        }
        *bits = block;
        return ERR_OK;
    }

    // Shows the masked pixels through the smallest index no pixel used or, with all 256 used, turns the block
    // (replaced in *block) into 24 bits with the key colour.
    static ERRCODE apply_mask(_pixelinfo* info, uint32_t width, uint32_t height, const BYTE* mask, uint32_t mask_rows,
                              const bool used[256], const BYTE key[3], BYTE** block) {
        const uint32_t stride = (width + 3) & ~3u;
        const uint32_t mask_row = ((width + 7) / 8 + 1) & ~1u;
        int free_index = -1;
        for (int i = 0; i < 256 && free_index < 0; i++)
            if (!used[i]) free_index = i;
        if (free_index >= 0) {
            for_each_masked(width, height, mask_rows, stride, mask, mask_row,
                            [&](uint64_t at) { (*block)[at] = (BYTE)free_index; });
            info->transparent[0] = (BYTE)free_index;
            info->transparent[3] = 0;
            return ERR_OK;
        }
        BYTE* colour;
        uint32_t colour_stride;
        if (alloc_pixel_block(width, height, 24, &colour, &colour_stride) != ERR_OK) return ERR_NO_MEMORY;
        for (uint32_t y = 0; y < height; y++) {
            const BYTE* in = *block + (uint64_t)y * stride;
            BYTE* out = colour + (uint64_t)y * colour_stride;
            for (uint32_t x = 0; x < width; x++) {
                const RGBQUAD& e = info->palette[in[x]];
                out[3 * x] = e.rgbBlue;
                out[3 * x + 1] = e.rgbGreen;
                out[3 * x + 2] = e.rgbRed;
            }
        }
        for_each_masked(width, height, mask_rows, stride, mask, mask_row, [&](uint64_t at) {
            const uint64_t y = at / stride, x = at % stride;
            memcpy(colour + y * colour_stride + 3 * x, key, 3);
        });
        heap_free(*block);
        *block = colour;
        info->header.biBitCount = 24;
        memcpy(info->transparent, key, 3);
        info->transparent[3] = 0;
        return ERR_OK;
    }

    // Calls f with the offset in the 8-bit block of every pixel whose mask bit is set, in the first mask_rows
    // rows (top row first).
    template <class F>
    static void for_each_masked(uint32_t width, uint32_t height, uint32_t mask_rows, uint32_t stride,
                                const BYTE* mask, uint32_t mask_row, F f) {
        for (uint32_t y = 0; y < mask_rows; y++) {
            const BYTE* m = mask + (uint64_t)y * mask_row;
            const uint64_t row = (uint64_t)(height - 1 - y) * stride;
            for (uint32_t x = 0; x < width; x++)
                if (m[x / 8] & (0x80 >> (x % 8))) f(row + x);
        }
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(mx2_format)
