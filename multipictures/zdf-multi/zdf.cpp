// ZDF animations: 24-bit frames of one size, each a key frame in column strips or a delta frame of 4 x 4 blocks.
//
//   0    "DFS0" or "DFS1"
//   4    u32 width, not 0, 4 x blocks across
//   8    u32 height, not 0
//   12   u32 blocks across
//   16   u32 not examined
//   20   u32 frame count, not 0
//   24   4 bytes ("DFS0") or 12 ("DFS1") not examined
//   then per frame: "flag", u32 F, F bytes of block modes (F = 0: a key frame);
//                   "imag", u32 G, G bytes of pixel data
//
// Pictures are bottom-up like a DIB. A key frame's data is height >> 3 strips, each a u32 (not used) and the
// strip codes of strip_rle.h, then for height mod 8 rows a u32 (not used) and those rows raw, width x 3 bytes.
// A delta frame starts as a copy of the frame before (the first one as black) and, unless G is 0, changes its
// blocks: rows of blocks from the bottom up, blocks left to right, the last row of blocks cut by the height. Each
// block takes the next 2-bit mode (bits 1-0 of a flag byte first):
//   0 raw          per block row (lowest first) 12 bytes, the row's 4 pixels; a row above the picture is skipped
//   1 small delta  16 bytes d and a u16 S for the 16 pixels, rows from the lowest, left to right: blue +=
//                  sext3(bit 15 - k of S x 4 + d >> 6), green += sext3(d >> 3 & 7), red += sext3(d & 7)
//   2 word delta   per block row 4 u16 words v: green += sext5(v >> 5 & 31), red += sext5(v & 31), blue += v >> 10
//                  & 63, or sext5(v >> 10 & 31) when bit 14 is set; a row above the picture is skipped
//   3 keep
// Additions wrap modulo 256. Blocks past the modes the flag data holds keep what the frame before had.
//
// Refused (ERR_NOT_SUPPORTED): a file of 36 bytes or less; another magic; a width, height or frame count of 0; a
// width other than 4 x blocks across; a frame without "flag" and "imag" chunks the file holds (a flag chunk must
// leave bytes after it); bytes after the last frame. ERR_NO_MEMORY for frames that together pass 2 GiB - 1 bytes,
// or any block that cannot be had; ERR_CORRUPT (below); ERR_CANCELLED.
//
// The chunk sizes serve the check: the decoder reads the frames' data in sequence, so the codes of one frame may
// run on into the next. A key frame whose codes end with the file shows what they hold; the rest stays black.
// Frames whose chunk headers the data before has run past to the end of the file are not made: ERR_CORRUPT.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "strip_rle.h"

namespace {

constexpr uint32_t MIN_SIZE = 37;
constexpr uint32_t CHUNK_HEADER = 8;

enum : uint32_t { MODE_RAW = 0, MODE_SMALL_DELTA = 1, MODE_WORD_DELTA = 2, MODE_KEEP = 3 };

struct zdf_header {
    uint32_t count = 0;  // frames
    uint32_t width = 0;
    uint32_t height = 0;
};

// Two's complement values of 3 and 5 bits.
int sext3(uint32_t v) { return (v & 4) ? (int)v - 8 : (int)v; }
int sext5(uint32_t v) { return (v & 16) ? (int)v - 32 : (int)v; }

void add(BYTE& channel, int delta) { channel = (BYTE)(channel + delta); }

// The changes of a delta frame's blocks, in place on the copy of the frame before. modes: the flag data as far as
// the file holds it.
void apply_blocks(bytestream& s, const BYTE* modes, uint32_t mode_bytes, const zdf_header& h, uint32_t stride,
                  BYTE* block) {
    const uint32_t across = h.width / 4;
    const uint64_t block_rows = ((uint64_t)h.height + 3) / 4;
    // Each flag byte holds 4 modes; past them every block keeps what it had.
    const uint64_t with_modes = (uint64_t)mode_bytes * 4;
    for (uint64_t k = 0; k < with_modes && k < block_rows * across; k++) {
        const uint32_t mode = (modes[k / 4] >> (2 * (k % 4))) & 3u;
        const uint64_t y0 = k / across * 4;
        BYTE* first = block + (k % across) * 12;
        switch (mode) {
        case MODE_RAW:
            for (uint32_t r = 0; r < 4; r++) {
                BYTE row[12] = {};  // what the data does not hold reads as zeros
                s.read(row, sizeof row);
                if (y0 + r < h.height) memcpy(first + (y0 + r) * stride, row, sizeof row);
            }
            break;
        case MODE_SMALL_DELTA: {
            BYTE d[16] = {};
            s.read(d, sizeof d);
            uint32_t signs = s.read_u16le();
            for (uint32_t i = 0; i < 16; i++) {
                if (y0 + i / 4 >= h.height) break;
                BYTE* p = first + (y0 + i / 4) * stride + (i % 4) * 3;
                add(p[0], sext3((signs >> (15 - i) & 1u) * 4 + (d[i] >> 6)));
                add(p[1], sext3(d[i] >> 3 & 7u));
                add(p[2], sext3(d[i] & 7u));
            }
            break;
        }
        case MODE_WORD_DELTA:
            for (uint32_t r = 0; r < 4; r++) {
                uint16_t words[4];
                for (uint16_t& w : words) w = s.read_u16le();
                if (y0 + r >= h.height) continue;
                for (uint32_t c = 0; c < 4; c++) {
                    BYTE* p = first + (y0 + r) * stride + c * 3;
                    uint32_t v = words[c];
                    add(p[0], (v & 0x4000u) ? sext5(v >> 10 & 31u) : (int)(v >> 10 & 63u));
                    add(p[1], sext5(v >> 5 & 31u));
                    add(p[2], sext5(v & 31u));
                }
            }
            break;
        default:
            break;
        }
    }
}

// A key frame: strips, then the raw rest rows.
void decode_key_frame(bytestream& s, const zdf_header& h, uint32_t stride, BYTE* block) {
    const uint32_t strips = h.height >> 3;
    for (uint32_t i = 0; i < strips; i++) {
        s.read_u32le();  // the strip's size: the codes say where it ends
        if (!decode_strip_rle24(s, block + (uint64_t)i * 8 * stride, stride, h.width)) return;
    }
    if (h.height % 8 == 0) return;
    s.read_u32le();
    for (uint32_t k = 0; k < h.height % 8; k++) s.read(block + ((uint64_t)strips * 8 + k) * stride, h.width * 3);
}

struct zdf_format {
    using header_type = zdf_header;

    static bool check_multi(bytestream& s, zdf_header& h) {
        const uint32_t size = s.size();
        if (size < MIN_SIZE) return false;
        BYTE magic[4];
        if (s.read(magic, 4) != 4 || memcmp(magic, "DFS", 3) != 0 || (magic[3] != '0' && magic[3] != '1'))
            return false;
        const uint32_t width = s.read_u32le();
        const uint32_t height = s.read_u32le();
        const uint32_t blocks_across = s.read_u32le();
        s.read_u32le();
        const uint32_t frames = s.read_u32le();
        const uint32_t pos = magic[3] == '0' ? 28 : 36;
        if (width == 0 || height == 0 || frames == 0 || (uint64_t)blocks_across * 4 != width) return false;
        s.seek(pos, SEEK_FROM_START);

        // left: bytes not walked yet; each subtraction follows the test that it fits.
        uint32_t left = size - pos;
        for (uint32_t i = 0; i < frames; i++) {
            if (left <= 16) return false;
            BYTE tag[4];
            s.read(tag, 4);
            if (memcmp(tag, "flag", 4) != 0) return false;
            const uint32_t flag_size = s.read_u32le();
            left -= CHUNK_HEADER;
            if (flag_size >= left) return false;
            s.seek(flag_size, SEEK_FROM_CURRENT);
            left -= flag_size;
            if (left < CHUNK_HEADER) return false;
            s.read(tag, 4);
            if (memcmp(tag, "imag", 4) != 0) return false;
            const uint32_t imag_size = s.read_u32le();
            left -= CHUNK_HEADER;
            if (imag_size > left) return false;
            s.seek(imag_size, SEEK_FROM_CURRENT);
            left -= imag_size;
        }
        if (left != 0) return false;
        s.seek(pos, SEEK_FROM_START);
        h.count = frames;
        h.width = width;
        h.height = height;
        return true;
    }

    static ERRCODE decode_multi(bytestream& s, zdf_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        uint32_t stride;
        uint64_t block_size;
        // Every frame is a picture of its own, all of one size: the request's total refuses them before the first
        // is decoded.
        if (!row_bytes(h.width, 24, nullptr, &stride) || !size_mul(stride, h.height, &block_size) ||
            !picture_total::allows(saturating_mul(block_size, h.count)))
            return ERR_NO_MEMORY;

        progress_reporter reporter((int)h.count, 1, cb);
        for (uint32_t i = 0; i < h.count; i++) {
            if (reporter.update((int)i, false)) return ERR_CANCELLED;
            // The check found every frame's chunk headers in the file; when the data before has run past them to
            // the end, the frames left would be made of nothing.
            if (s.remaining() < (int32_t)(2 * CHUNK_HEADER)) return ERR_CORRUPT;
            s.read_u32le();  // "flag"
            const uint32_t flag_size = s.read_u32le();
            // The check proved the sizes, but the data of the frame before may have run on: modes the file does
            // not hold are never allocated.
            int64_t remaining = s.remaining();
            const uint32_t mode_bytes =
                remaining <= 0 ? 0 : flag_size < (uint32_t)remaining ? flag_size : (uint32_t)remaining;
            BYTE* modes = nullptr;
            if (flag_size != 0) {
                modes = heap_alloc(mode_bytes);
                if (!modes) return ERR_NO_MEMORY;
                s.read(modes, mode_bytes);
            }
            s.read_u32le();  // "imag"
            const uint32_t imag_size = s.read_u32le();

            infos[i] = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
            ERRCODE r = infos[i] ? alloc_pixel_block(h.width, h.height, 24, &bits[i]) : ERR_NO_MEMORY;
            if (r != ERR_OK) {
                heap_free(modes);
                return r;
            }
            _pixelinfo* info = infos[i];
            info->transparent[3] = 0xFF;
            fill_picture_header(info, (LONG)h.width, (LONG)h.height, 24, 0);

            if (flag_size == 0) {
                decode_key_frame(s, h, stride, bits[i]);
            } else {
                if (i > 0) memcpy(bits[i], bits[i - 1], block_size);
                if (imag_size != 0) apply_blocks(s, modes, mode_bytes, h, stride, bits[i]);
                heap_free(modes);
            }
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(zdf_format)
