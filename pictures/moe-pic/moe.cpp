// MOE pictures: an MMD picture (MAG-coded 256 colours) or a headerless 24-bit run-length picture.
//
// MMD (little-endian):
//   0   4D 4D 44 1A ("MMD" and 0x1A)
//   4   u16 width, rounded up to a multiple of 4 (W); u16 height (H)
//   8   u32 flag A size A: not 0, at least W x H / 32
//   12  u32 pixel data offset E from byte 24: not 0, greater than A
//   16  u32 pixel data size D: not 0
//   20  u32 palette entries N: 1..256
//   24  flag A (A bytes), flag B (E - A bytes), pixel data (D bytes),
//       then N palette entries blue, green, red, ending exactly at the end of the file
//
// 24-bit run-length:
//   0   u16 width, u16 height: 1..0x7FFF
//   4   runs to the end of the file: control byte c, n = c & 0x7F (not 0); bit 7 set: n pixels follow,
//       clear: one pixel stands for n. Pixels are blue, green, red, top row first, runs cross row ends, and
//       the runs describe exactly width x height pixels.
//
// Failures: ERR_NOT_SUPPORTED for every rejection of both checks (the MMD sums are taken without wrapping; an
// MMD whose buffers cannot be had is handed to the 24-bit check); ERR_NO_MEMORY for the pixel block;
// ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "mag.h"
#include "progress.h"
#include "pixelinfo.h"

namespace {

constexpr uint32_t MMD_SIGNATURE = 0x1A444D4D;
constexpr uint32_t MMD_HEADER_SIZE = 24;
constexpr uint32_t MAX_SIDE = 0x7FFF;
constexpr uint32_t RLE_HEADER_SIZE = 4;
constexpr uint32_t STAGING_SLACK = 1024;

enum moe_kind : int32_t { KIND_RLE24 = 0, KIND_MMD = 1 };

struct moe_header {
    int32_t kind = KIND_RLE24;
    magdata mag{};
    // The MMD palette's entry count.
    uint32_t colours = 0;

    moe_header() = default;
    ~moe_header() { mag_free(mag); }
    moe_header(const moe_header&) = delete;
    moe_header& operator=(const moe_header&) = delete;
};

ERRCODE check_mmd(bytestream& s, moe_header& h, bool load) {
    magdata& m = h.mag;
    uint64_t total = s.size();
    if (total <= MMD_HEADER_SIZE) return ERR_NOT_SUPPORTED;
    magdata_init(&m);
    s.seek(0, SEEK_FROM_START);
    if (s.read_u32le() != MMD_SIGNATURE) return ERR_NOT_SUPPORTED;
    m.depth = 8;
    uint32_t width = ((uint32_t)s.read_u16le() + 3) & ~3u;
    uint32_t height = s.read_u16le();
    if (width == 0 || width > MAX_SIDE || height == 0 || height > MAX_SIDE) return ERR_NOT_SUPPORTED;
    m.width = (int32_t)width;
    m.height = (int32_t)height;

    uint64_t a = s.read_u32le();
    uint64_t e = s.read_u32le();
    uint64_t d = s.read_u32le();
    uint64_t n = s.read_u32le();
    if (a == 0 || a < (uint64_t)width * height / 32 || e == 0 || e <= a || d == 0 || n == 0 || n > 256)
        return ERR_NOT_SUPPORTED;
    // 64-bit sums, and a palette longer than the file refused: nothing may wrap round to fit.
    uint64_t t = (uint64_t)s.tell();
    if (3 * n > total) return ERR_NOT_SUPPORTED;
    uint64_t p = total - 3 * n;
    if (!(t < p && t + a < p && t + e < p && t + e + d == p)) return ERR_NOT_SUPPORTED;

    h.colours = (uint32_t)n;
    if (load) {
        if (!mag_alloc_lines(m) || !mag_load_data(s, m, 0)) {
            mag_free(m);
            return ERR_NO_MEMORY;
        }
        m.flag_a = m.data + MMD_HEADER_SIZE;
        m.flag_b = m.data + MMD_HEADER_SIZE + a;
        m.pixels = m.data + MMD_HEADER_SIZE + e;
        m.palette = m.data + p;
    }
    return ERR_OK;
}

ERRCODE check_rle24(bytestream& s, moe_header& h) {
    magdata& m = h.mag;
    if (s.size() <= RLE_HEADER_SIZE) return ERR_NOT_SUPPORTED;
    magdata_init(&m);
    s.seek(0, SEEK_FROM_START);
    uint32_t width = s.read_u16le();
    uint32_t height = s.read_u16le();
    m.depth = 24;
    if (width == 0 || width > MAX_SIDE || height == 0 || height > MAX_SIDE) return ERR_NOT_SUPPORTED;
    m.width = (int32_t)width;
    m.height = (int32_t)height;

    // A dry run over the runs: each must fit in what is left, and together they must fill the picture.
    uint64_t left = s.size() - (uint32_t)s.tell();
    uint64_t total = 0;
    while (left > 0) {
        uint8_t c = s.read_byte();
        left--;
        uint32_t count = c & 0x7F;
        if (count == 0) return ERR_NOT_SUPPORTED;
        uint32_t stored = (c & 0x80) ? 3 * count : 3;
        if (left < stored) return ERR_NOT_SUPPORTED;
        s.seek(stored, SEEK_FROM_CURRENT);
        left -= stored;
        total += 3 * count;
    }
    if (total != 3ull * width * height) return ERR_NOT_SUPPORTED;
    s.seek(RLE_HEADER_SIZE, SEEK_FROM_START);
    return ERR_OK;
}

ERRCODE decode_rle24(bytestream& s, moe_header& h, const _callbackinfo* cb, BYTE** bits) {
    uint32_t width = (uint32_t)h.mag.width, height = (uint32_t)h.mag.height;
    uint32_t row = 0, stride = 0;
    uint64_t rows_size = 0, block_size = 0;
    if (!row_bytes(width, 24, &row, &stride) || !size_mul(stride, height, &rows_size) ||
        !size_add(rows_size, 2ull * stride + STAGING_SLACK, &block_size))
        return ERR_NO_MEMORY;
    BYTE* block = heap_alloc(block_size);
    if (!block) return ERR_NO_MEMORY;
    // Decoded pixels gather after the rows until they fill one: less than a row, plus one run of at most 127
    // pixels, always fits the two strides and the slack.
    BYTE* staging = block + rows_size;
    uint32_t staged = 0;

    progress_reporter reporter((int)height, 16, cb);
    uint32_t i = 0;
    while (i < height) {
        if (reporter.update((int)i, false)) {
            heap_free(block);
            return ERR_CANCELLED;
        }
        while (staged < row) {
            uint8_t c = s.read_byte();
            uint32_t count = c & 0x7F;
            uint32_t n = 3 * count;
            // The check has walked these runs; data that no longer holds them ends the picture here.
            bool ok = count != 0 && s.error() == 0;
            if (ok && (c & 0x80)) {
                ok = s.read(staging + staged, n) == n;
            } else if (ok) {
                ok = s.read(staging + staged, 3) == 3;
                for (uint32_t k = 3; k < n; k++) staging[staged + k] = staging[staged + k - 3];
            }
            if (!ok) {
                heap_free(block);
                return ERR_NOT_SUPPORTED;
            }
            staged += n;
        }
        while (staged >= row && i < height) {
            if (reporter.update((int)i, false)) {
                heap_free(block);
                return ERR_CANCELLED;
            }
            memcpy(bottom_up_row(block, stride, height, i), staging, row);
            memmove(staging, staging + row, staged - row);
            staged -= row;
            i++;
        }
    }
    BYTE* shrunk = (BYTE*)HeapReAlloc(GetProcessHeap(), 0, block, (size_t)rows_size);
    *bits = shrunk ? shrunk : block;
    return ERR_OK;
}

struct moe_format {
    using header_type = moe_header;

    static ERRCODE check_picture(bytestream& s, moe_header& h, _pixelinfo* info) {
        if (check_mmd(s, h, info != nullptr) == ERR_OK) {
            h.kind = KIND_MMD;
            return ERR_OK;
        }
        h.kind = KIND_RLE24;
        return check_rle24(s, h);
    }

    static void fill_pixelinfo(bytestream&, moe_header& h, _pixelinfo* info) {
        const magdata& m = h.mag;
        info->left = m.x0;
        info->top = m.y0;
        info->transparent[3] = 0xFF;
        fill_picture_header(info, m.width, m.height, m.depth, 0);
        if (h.kind != KIND_MMD) return;
        size_t avail = m.palette < m.data_end ? (size_t)(m.data_end - m.palette) : 0;
        for (uint32_t j = 0; j < h.colours && 3 * j + 2 < avail; j++) {
            info->palette[j].rgbBlue = m.palette[3 * j];
            info->palette[j].rgbGreen = m.palette[3 * j + 1];
            info->palette[j].rgbRed = m.palette[3 * j + 2];
            info->palette[j].rgbReserved = 0;
        }
    }

    static ERRCODE decode_picture(bytestream& s, moe_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        if (h.kind == KIND_MMD) return mag_decode_picture(h.mag, info, cb, bits);
        return decode_rle24(s, h, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(moe_format)
