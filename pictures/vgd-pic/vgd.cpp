// VGD pictures. The first 4 bytes, every bit inverted, name the kind.
//
// "256G" (little-endian):
//   0     inverted "256G"
//   4     BITMAPINFOHEADER: size 40; width above 0; height not 0, negative for rows stored top row first; one
//         plane; 8 bits; no compression; image size at least stride x |height| (stride: width rounded up to 4);
//         colours used and important equal and at most 256
//   44    palette: 256 x (blue, green, red, reserved)
//   1068  u32, equal to the header's image size
//   1072  LZSS to the end of the file (ring of 4096 zeros written from 4078, flags from bit 0, a set bit a
//         literal, a reference b0, b1: position b0 | (b1 & 0xF0) << 4, length (b1 & 15) + 3): |height| rows of
//         stride bytes, bottom row first unless the height is negative
// "FULL":
//   0     inverted "FULL"
//   4     u16 width, 1..0x7FFF
//   6     u16 height, 1..0x7FFF
//   8     codes to the end of the file, making width x height pixels (blue, green, red), top row first, no
//         padding; a distance counts pixels back in that sequence:
//           0 n          the previous pixel n more times
//           1 n d        n pixels from d back           2 n d16    the same, a 16-bit distance
//           3 d          one pixel from d back          4 d16      the same, a 16-bit distance
//           5..255       c - 4 literal pixels follow
//         A FULL file may be stored scrambled: from offset 8 on, every byte XORed with VGD_XOR_TABLE, cycling.
//
// Refused (ERR_NOT_SUPPORTED): 4 bytes or less, or another kind. 256G: 44 bytes or less; a header rule above
// broken (a height of -2^31 has no positive value); a file of 1072 bytes or less, or not shorter than stride x
// |height| + 1068 (the packed rows must be smaller); a size word other than the image size; LZSS that does not
// make exactly the rows, leaves a byte unread or refers to a ring position never written (below 4060). FULL,
// stored plain and then descrambled: 8 bytes or less; a size out of range; a code whose operands pass the file's
// end, a count or distance of 0, a distance past the first pixel, a repeat before any pixel; codes that do not
// end with the last pixel at the last byte. ERR_INTERNAL: a file of 5 to 7 bytes that no descrambling can hold.
// ERR_NO_MEMORY; ERR_CANCELLED.
#include "checked.h"
#include "frames.h"
#include "lzss_dry_run.h"
#include "lzss_rows.h"

namespace {

// Every scrambled FULL file is scrambled with these 8 bytes: they are part of the format.
constexpr BYTE VGD_XOR_TABLE[8] = {'K', '0', '4', '0', '7', '2', '6', 'K'};

constexpr uint32_t INFO_AT = 4;
constexpr uint32_t PALETTE_AT = 44;
constexpr uint32_t SIZE_WORD_AT = 1068;
constexpr uint32_t DATA_256G_AT = 1072;
constexpr uint32_t DATA_FULL_AT = 8;
constexpr uint32_t MAX_SIDE = 0x7FFF;

enum class vgd_kind { g256, full };

struct vgd_header {
    vgd_kind kind = vgd_kind::g256;
    bool top_down = false;
};

bool check_vgd_256g(bytestream& s, vgd_header& h, _pixelinfo* info) {
    const uint32_t size = s.size();
    if (size <= PALETTE_AT) return false;
    BITMAPINFOHEADER bih;
    if (s.read(&bih, sizeof bih) != sizeof bih) return false;
    if (bih.biSize != 40 || bih.biWidth <= 0 || bih.biHeight == 0 || bih.biHeight == INT32_MIN ||
        bih.biPlanes != 1 || bih.biBitCount != 8 || bih.biCompression != 0 || bih.biClrUsed > 256 ||
        bih.biClrImportant != bih.biClrUsed)
        return false;
    const bool top_down = bih.biHeight < 0;
    const uint32_t height = (uint32_t)(top_down ? -(int64_t)bih.biHeight : bih.biHeight);
    uint32_t stride;
    uint64_t image, limit;
    if (!row_bytes((uint32_t)bih.biWidth, 8, nullptr, &stride) || !checked_mul(stride, height, &image) ||
        !checked_add(image, SIZE_WORD_AT, &limit))
        return false;
    if (bih.biSizeImage < image || size <= DATA_256G_AT || size >= limit) return false;
    s.seek(SIZE_WORD_AT, SEEK_FROM_START);
    if (s.read_u32le() != bih.biSizeImage) return false;
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    if (!lzss_ring_dry_run(s, p, size - DATA_256G_AT, image, 0)) return false;

    h.top_down = top_down;
    if (info) {
        fill_picture_header(info, bih.biWidth, (LONG)height, 8, 0);
        s.seek(PALETTE_AT, SEEK_FROM_START);
        s.read(info->palette, 1024);
    }
    s.seek(DATA_256G_AT, SEEK_FROM_START);
    return true;
}

// Walks the FULL codes without making pixels. The decoder walks them again with the same rules, since the file
// may change between the two reads.
bool check_vgd_full(bytestream& s, _pixelinfo* info) {
    const uint32_t size = s.size();
    if (size <= DATA_FULL_AT) return false;
    const uint32_t width = s.read_u16le();
    const uint32_t height = s.read_u16le();
    if (width == 0 || width > MAX_SIDE || height == 0 || height > MAX_SIDE) return false;
    const uint64_t total = (uint64_t)width * height;
    uint64_t done = 0;
    uint32_t left = size - DATA_FULL_AT;
    while (done < total) {
        if (left == 0) return false;
        const uint32_t c = s.read_byte();
        left--;
        uint32_t n = 1, d = 0, operands = 0;
        switch (c) {
        case 0: operands = 1; break;
        case 1: operands = 2; break;
        case 2: operands = 3; break;
        case 3: operands = 1; break;
        case 4: operands = 2; break;
        default: operands = 3 * (c - 4); break;
        }
        if (operands > left) return false;
        left -= operands;
        switch (c) {
        case 0:
            n = s.read_byte();
            if (n == 0 || done == 0) return false;
            break;
        case 1: n = s.read_byte(); d = s.read_byte(); break;
        case 2: n = s.read_byte(); d = s.read_u16le(); break;
        case 3: d = s.read_byte(); break;
        case 4: d = s.read_u16le(); break;
        default:
            n = c - 4;
            s.seek(operands, SEEK_FROM_CURRENT);
            break;
        }
        if (c >= 1 && c <= 4 && (n == 0 || d == 0 || d > done)) return false;
        done += n;
    }
    if (done != total || left != 0) return false;
    if (info) fill_picture_header(info, (LONG)width, (LONG)height, 24, 0);
    s.seek(DATA_FULL_AT, SEEK_FROM_START);
    return true;
}

ERRCODE check_vgd(bytestream& s, vgd_header& h, _pixelinfo* info) {
    const uint32_t size = s.size();
    if (size <= 4) return ERR_NOT_SUPPORTED;
    BYTE magic[4];
    s.read(magic, 4);
    for (BYTE& b : magic) b = (BYTE)~b;
    if (memcmp(magic, "256G", 4) == 0) {
        h.kind = vgd_kind::g256;
        s.seek(INFO_AT, SEEK_FROM_START);
        return check_vgd_256g(s, h, info) ? ERR_OK : ERR_NOT_SUPPORTED;
    }
    if (memcmp(magic, "FULL", 4) != 0) return ERR_NOT_SUPPORTED;
    h.kind = vgd_kind::full;
    s.seek(INFO_AT, SEEK_FROM_START);
    if (check_vgd_full(s, info)) return ERR_OK;

    // Not plain: try the codes descrambled, in a copy the stream then reads.
    if (size < DATA_FULL_AT) return ERR_INTERNAL;
    BYTE* block = heap_alloc(size);
    if (!block) return ERR_NO_MEMORY;
    s.seek(0, SEEK_FROM_START);
    if (s.read(block, size) != size) {
        heap_free(block);
        return ERR_NOT_SUPPORTED;
    }
    for (uint32_t i = DATA_FULL_AT; i < size; i++) block[i] ^= VGD_XOR_TABLE[(i - DATA_FULL_AT) % 8];
    if (!s.reopen_on_block(block, size)) return ERR_NO_MEMORY;
    s.seek(INFO_AT, SEEK_FROM_START);
    return check_vgd_full(s, info) ? ERR_OK : ERR_NOT_SUPPORTED;
}

ERRCODE decode_vgd_256g(bytestream& s, const vgd_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
    const uint32_t height = (uint32_t)info->header.biHeight;
    uint32_t stride;
    ERRCODE r = alloc_pixel_block(info->header.biWidth, height, 8, bits, &stride);
    if (r != ERR_OK) return r;
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    return unpack_lzss_rows(s, p, *bits, stride, height, stride,
                            h.top_down ? lzss_row_order::top_first : lzss_row_order::bottom_first,
                            lzss_final_report::can_cancel, cb);
}

ERRCODE decode_vgd_full(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
    const uint32_t width = (uint32_t)info->header.biWidth;
    const uint32_t height = (uint32_t)info->header.biHeight;
    uint32_t stride;
    ERRCODE r = alloc_pixel_block(width, height, 24, bits, &stride);
    if (r != ERR_OK) return r;
    const uint64_t total = (uint64_t)width * height;
    BYTE* seq = heap_alloc_array(total, 3);
    if (!seq) return ERR_NO_MEMORY;
    progress_reporter reporter((int)height, 16, cb);
    uint64_t done = 0;
    int64_t left = s.remaining();
    // The check walked these codes; a file changed since then ends the picture where its codes break the rules.
    while (done < total && left > 0) {
        if (reporter.update((int)(done / width), false)) {
            heap_free(seq);
            return ERR_CANCELLED;
        }
        const uint32_t c = s.read_byte();
        uint64_t n = 1, d = 0;
        switch (c) {
        case 0: n = s.read_byte(); d = 1; break;
        case 1: n = s.read_byte(); d = s.read_byte(); break;
        case 2: n = s.read_byte(); d = s.read_u16le(); break;
        case 3: d = s.read_byte(); break;
        case 4: d = s.read_u16le(); break;
        default: n = c - 4; break;
        }
        left = s.remaining();
        if (n > total - done) n = total - done;
        if (c >= 5) {
            s.read(seq + done * 3, (uint32_t)(n * 3));
        } else {
            if (d == 0 || d > done) break;
            // A byte at a time: a copy may read pixels it has itself just made.
            BYTE* dst = seq + done * 3;
            const BYTE* src = dst - d * 3;
            for (uint64_t i = 0; i < n * 3; i++) dst[i] = src[i];
        }
        done += n;
    }
    for (uint32_t y = 0; y < height; y++)
        memcpy(bottom_up_row(*bits, stride, height, y), seq + (uint64_t)y * width * 3, (size_t)width * 3);
    heap_free(seq);
    return ERR_OK;
}

struct vgd_format {
    using header_type = vgd_header;
    static constexpr unsigned options = FRAME_CHECK_FILLS_INFO;

    static ERRCODE check_picture(bytestream& s, vgd_header& h, _pixelinfo* info) {
        ERRCODE r = check_vgd(s, h, info);
        if (r == ERR_OK && info) info->transparent[3] = 0xFF;
        return r;
    }

    static ERRCODE decode_picture(bytestream& s, vgd_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        if (h.kind == vgd_kind::g256) return decode_vgd_256g(s, h, info, cb, bits);
        return decode_vgd_full(s, info, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(vgd_format)
