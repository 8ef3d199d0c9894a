// BP2 pictures: a bitmap whose pixels are column run-length strips of eight rows, bottom strip first.
//
//   0    u32 magic 999
//   4    u32 kind: 1 palette indices, 2 blue, green, red pixels, 3 grey levels shown as 24-bit
//   8    8 bytes not examined
//   16   u32 strip count: biHeight >> 3
//   20   u32 rest hint: 0 no rest block, else at least hint + 4 bytes follow the strips
//   24   BITMAPFILEHEADER (14 bytes, "BM")
//   38   BITMAPINFOHEADER (40 bytes)
//   78   palette, kind 1 only: 256 x blue, green, red, reserved
//   then strips: u32 size (not 0), then that many bytes of strip codes (strip_rle.h)
//   then, with a rest hint: u32 rest size, then the top biHeight mod 8 rows raw, biWidth or biWidth x 3 bytes
//        each without padding (24-bit for kind 3 as well)
//
// Refused (ERR_NOT_SUPPORTED): a file of 82 bytes or less; a wrong magic, kind or "BM"; an information header
// other than size 40, width above 0, height above 0, one plane, 8 bits (kind 1) or 24 (kinds 2 and 3), no
// compression, equal pels per metre and, for kinds 2 and 3, no colours used; a width whose row or a height whose
// block does not fit 32 bits; a strip count other than biHeight >> 3; strips or a rest block that the file does
// not hold as the layout says, or bytes after the strips without a rest hint; a height of strips and rest rows
// other than biHeight. ERR_NO_MEMORY; ERR_CANCELLED.
//
// The strip sizes serve the check only: the decoder reads the codes in sequence, so a strip's codes may run on
// into the next strip's bytes. A file whose codes end early is decoded as far as they go; the rest stays black.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "strip_rle.h"

namespace {

constexpr uint32_t BP2_MAGIC = 999;
constexpr uint32_t PREFIX_SIZE = 24;
constexpr uint32_t HEADERS_END = PREFIX_SIZE + 14 + 40;  // where the palette or the first strip starts
constexpr uint32_t PALETTE_SIZE = 1024;
constexpr uint16_t BM = 0x4D42;

enum : int32_t { KIND_PALETTE = 1, KIND_BGR = 2, KIND_GREY = 3 };

struct bp2_header {
    int32_t kind = 0;
    uint32_t strip_count = 0;
};

// Bytes of one stored row: a byte a pixel for kind 1, three for the others.
uint32_t bit_count_of(int32_t kind) { return kind == KIND_PALETTE ? 8 : 24; }

struct bp2_format {
    using header_type = bp2_header;
    static constexpr unsigned options = FRAME_OPEN_FAILURE_NOT_SUPPORTED | FRAME_CHECK_FILLS_INFO;

    static bool check_picture(bytestream& s, bp2_header& h, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= 82) return false;
        const uint32_t magic = s.read_u32le();
        const int32_t kind = (int32_t)s.read_u32le();
        s.seek(16, SEEK_FROM_START);
        const uint32_t strip_count = s.read_u32le();
        const uint32_t rest_hint = s.read_u32le();
        const uint16_t file_magic = s.read_u16le();
        BITMAPINFOHEADER bih;
        s.seek(PREFIX_SIZE + 14, SEEK_FROM_START);
        if (s.read(&bih, sizeof bih) != sizeof bih) return false;
        if (magic != BP2_MAGIC || kind < KIND_PALETTE || kind > KIND_GREY || file_magic != BM) return false;
        const uint32_t bit_count = bit_count_of(kind);
        // A negative height would need 2^29 strips or more, which no file of this size holds.
        if (bih.biSize != 40 || bih.biWidth <= 0 || bih.biHeight <= 0 || bih.biPlanes != 1 ||
            bih.biBitCount != bit_count || bih.biCompression != 0 || bih.biXPelsPerMeter != bih.biYPelsPerMeter ||
            (kind != KIND_PALETTE && bih.biClrUsed != 0))
            return false;
        const uint32_t height = (uint32_t)bih.biHeight;
        uint32_t row_length, stride;
        uint64_t block;
        if (!row_bytes((uint32_t)bih.biWidth, bit_count, &row_length, &stride) ||
            !checked_mul(stride, height, &block) || block > UINT32_MAX)
            return false;
        if (height >> 3 != strip_count) return false;

        // left: bytes after what has been walked; every subtraction below follows a test that it fits.
        uint32_t left = size - HEADERS_END;
        if (kind == KIND_PALETTE) {
            if (left <= PALETTE_SIZE) return false;
            left -= PALETTE_SIZE;
            s.seek(PALETTE_SIZE, SEEK_FROM_CURRENT);
        }
        for (uint32_t i = 0; i < strip_count; i++) {
            if (left < 4) return false;
            uint32_t strip_size = s.read_u32le();
            left -= 4;
            if (strip_size == 0 || strip_size > left) return false;
            s.seek(strip_size, SEEK_FROM_CURRENT);
            left -= strip_size;
        }
        uint64_t picture_height = (uint64_t)strip_count * 8;
        if (rest_hint != 0) {
            if (left < (uint64_t)rest_hint + 4) return false;
            uint32_t rest_size = s.read_u32le();
            left -= 4;
            if (rest_size > left) return false;
            uint32_t rows = rest_size / row_length;
            if (rows == 0) return false;
            picture_height += rows;
        } else if (left != 0) {
            return false;
        }
        if (picture_height != height) return false;

        h.kind = kind;
        h.strip_count = strip_count;
        if (info) {
            s.seek(HEADERS_END, SEEK_FROM_START);
            info->transparent[3] = 0xFF;
            info->left = info->top = 0;
            fill_picture_header(info, bih.biWidth, bih.biHeight, bih.biBitCount, 0);
            if (kind == KIND_PALETTE && s.read(info->palette, PALETTE_SIZE) != PALETTE_SIZE) return false;
        }
        return true;
    }

    static ERRCODE decode_picture(bytestream& s, bp2_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth;
        const uint32_t height = (uint32_t)info->header.biHeight;
        const uint32_t bit_count = bit_count_of(h.kind);
        uint32_t stride = 0, row_length = 0;
        row_bytes(width, bit_count, &row_length, nullptr);
        ERRCODE r = alloc_pixel_block(width, height, bit_count, bits, &stride);
        if (r != ERR_OK) return r;
        BYTE* block = *bits;

        const uint32_t rest_rows = height % 8;
        progress_reporter reporter((int)(h.strip_count + (rest_rows != 0)), 2, cb);
        bool (*decode_strip)(bytestream&, BYTE*, uint32_t, uint32_t) =
            h.kind == KIND_PALETTE ? decode_strip_rle8 : h.kind == KIND_BGR ? decode_strip_rle24 : decode_strip_grey24;
        for (uint32_t i = 0; i < h.strip_count; i++) {
            if (reporter.update((int)i, false)) return ERR_CANCELLED;
            s.read_u32le();  // the strip's size: the codes say where it ends
            if (!decode_strip(s, block + (uint64_t)i * 8 * stride, stride, width)) return ERR_OK;
        }
        if (rest_rows != 0) {
            if (reporter.update((int)h.strip_count, false)) return ERR_CANCELLED;
            s.read_u32le();
            for (uint32_t k = 0; k < rest_rows; k++)
                s.read(block + ((uint64_t)h.strip_count * 8 + k) * stride, row_length);
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(bp2_format)
