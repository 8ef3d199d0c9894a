// WFC pictures: 24 bits, up to 0x7FFF x 0x7FFF, coded pixel by pixel from neighbours. Numbers are little-endian.
//
//   0    byte  depth, 24
//   1    byte  literal flag: non-zero XORs literal pixels with 0x808080
//   2    u16   width, 1..0x7FFF
//   4    u16   height, 1..0x7FFF
//   6    bit stream, most significant bit first; at most one byte may follow its end
//
// Rows are decoded first to last, each left to right; the first decoded row is the bottom of the picture. A
// pixel is 24 bits (blue low, red high). Neighbours: L (left; at x = 0 the last pixel of the row before), U
// (above), UR (above right; at the last column the first pixel of this row), UL (above left; at x = 0 the last
// pixel of the row two before); rows before the first are black. Number codes: k one bits, a 0, then k + 1 bits
// b, v = 2^(k+1) - 2 + b; a signed value is 0, -1, 1, -2, 2, ... for v = 0, 1, 2, 3, 4, ...
//   0 0 dB dG dR       L plus the signed values (each channel modulo 256)
//   0 1 0 / 0 1 1      UR / U plus three signed values
//   1 0 0              UL plus three signed values
//   1 0 1 b g r        a literal pixel (XORed with 0x808080 under the flag)
//   1 1 0 0 r:8 g:8 b:8   a raw pixel
//   1 1 0 1 count c    c pixels (from this one) repeat the last pixel decoded; 0: every pixel left
//   1 1 1 0 / 1 1 1 1 0 / 1 1 1 1 1   UR / U / UL
//
// Refusals (ERR_NOT_SUPPORTED): a file of 6 bytes or less, depth other than 24, a size outside its range, codes
// that run past the end of the file or leave more than one byte after the last pixel, a number code of 31 or more
// one bits (its value would pass 32 bits). A run longer than the pixels left stops at the last pixel.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "pixelinfo.h"
#include "progress.h"

namespace {

constexpr uint32_t HEADER_SIZE = 6;
constexpr uint32_t MAX_SIDE = 0x7FFF;
// One bits of a number code: 30 keep its bits within one 32-bit read and its value within 33 bits.
constexpr uint32_t MAX_ONES = 30;

struct wfc_header {
    uint16_t depth = 0;
    uint8_t literal_flag = 0;
};

// A number code; false when its one bits pass MAX_ONES (the bits after them are not read).
bool read_number(bitstream& s, uint64_t* v) {
    uint32_t ones = 0;
    while (s.read_bit()) {
        if (++ones > MAX_ONES) return false;
    }
    const uint32_t n = ones + 1;
    *v = (1ull << n) - 2 + s.read_bits((int)n);
    return true;
}

uint32_t add_signed(uint32_t pixel, uint64_t vb, uint64_t vg, uint64_t vr) {
    // v even: v / 2; odd: -(v + 1) / 2; only the low 8 bits of the sum count.
    auto delta = [](uint64_t v) { return (uint32_t)((v & 1) ? 0 - (v + 1) / 2 : v / 2); };
    const uint32_t b = (pixel + delta(vb)) & 0xFF;
    const uint32_t g = ((pixel >> 8) + delta(vg)) & 0xFF;
    const uint32_t r = ((pixel >> 16) + delta(vr)) & 0xFF;
    return r << 16 | g << 8 | b;
}

enum class pixel_kind { from_left, from_up_right, from_up, from_up_left, literal, raw, run, up_right, up, up_left };

// The code's kind, and the numbers it carries (three signed, the raw pixel, or the run count in v[0]); false
// for a number code that is too long.
bool read_pixel_code(bitstream& s, pixel_kind* kind, uint64_t v[3]) {
    auto three = [&] { return read_number(s, &v[0]) && read_number(s, &v[1]) && read_number(s, &v[2]); };
    if (s.read_bit() == 0) {
        if (s.read_bit() == 0) {
            *kind = pixel_kind::from_left;
        } else {
            *kind = s.read_bit() ? pixel_kind::from_up : pixel_kind::from_up_right;
        }
        return three();
    }
    if (s.read_bit() == 0) {
        *kind = s.read_bit() ? pixel_kind::literal : pixel_kind::from_up_left;
        return three();
    }
    if (s.read_bit() == 0) {
        if (s.read_bit() == 0) {
            *kind = pixel_kind::raw;
            v[0] = s.read_bits(24);
            return true;
        }
        *kind = pixel_kind::run;
        return read_number(s, &v[0]);
    }
    if (s.read_bit() == 0)
        *kind = pixel_kind::up_right;
    else
        *kind = s.read_bit() ? pixel_kind::up_left : pixel_kind::up;
    return true;
}

// Pixels a run code of count c covers from a pixel with `left` pixels to go (itself included).
uint64_t run_length(uint64_t c, uint64_t left) { return c == 0 || c > left ? left : c; }

bool validate_wfc(bitstream& s, uint32_t width, uint32_t height) {
    const uint64_t total = (uint64_t)width * height;
    uint64_t p = 0;
    while (p < total) {
        pixel_kind kind;
        uint64_t v[3];
        if (!read_pixel_code(s, &kind, v) || s.error() != 0) return false;
        p += kind == pixel_kind::run ? run_length(v[0], total - p) : 1;
    }
    return s.error() == 0 && s.remaining() <= 1;
}

struct wfc_format {
    using stream_type = bitstream;
    using header_type = wfc_header;

    static bool check_picture(bitstream& s, wfc_header& h, _pixelinfo* info) {
        if (s.size() <= HEADER_SIZE) return false;
        h.depth = s.read_byte();
        h.literal_flag = s.read_byte();
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        if (h.depth != 24 || width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE) return false;
        if (!validate_wfc(s, width, height)) return false;
        s.seek_aligned(HEADER_SIZE, SEEK_FROM_START);
        if (info) {
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
        }
        return true;
    }

    static void fill_pixelinfo(bitstream&, wfc_header&, _pixelinfo* info) { fill_pixelinfo_24bit_at_origin(info); }

    static ERRCODE decode_picture(bitstream& s, wfc_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 24, &block, &stride);
        if (r != ERR_OK) return r;
        // The last four rows as pixel values; row y in slot y mod 4, rows before the first all black.
        auto* ring = (uint32_t*)heap_alloc_array(4 * (uint64_t)width, sizeof(uint32_t));
        if (!ring) {
            heap_free(block);
            return ERR_NO_MEMORY;
        }
        const uint32_t literal_xor = h.literal_flag ? 0x808080 : 0;
        uint32_t last = 0;      // V, the last pixel decoded
        uint64_t pending = 0;   // pixels a run still covers
        const uint64_t total = (uint64_t)width * height;
        uint64_t p = 0;
        progress_reporter reporter((int)height, 16, cb);
        for (uint32_t y = 0; y < height; y++) {
            if (reporter.update((int)y, false)) {
                heap_free(ring);
                heap_free(block);
                return ERR_CANCELLED;
            }
            uint32_t* cur = ring + (size_t)(y & 3) * width;
            const uint32_t* up = ring + (size_t)((y + 3) & 3) * width;
            const uint32_t* up2 = ring + (size_t)((y + 2) & 3) * width;
            for (uint32_t x = 0; x < width;) {
                if (pending == 0) {
                    pixel_kind kind;
                    uint64_t v[3] = {0, 0, 0};
                    // A code the check would refuse (the file changed since) decodes with what was read.
                    read_pixel_code(s, &kind, v);
                    const uint32_t left = x ? cur[x - 1] : up[width - 1];
                    const uint32_t up_right = x + 1 < width ? up[x + 1] : cur[0];
                    const uint32_t up_left = x ? up[x - 1] : up2[width - 1];
                    switch (kind) {
                    case pixel_kind::from_left: last = add_signed(left, v[0], v[1], v[2]); break;
                    case pixel_kind::from_up_right: last = add_signed(up_right, v[0], v[1], v[2]); break;
                    case pixel_kind::from_up: last = add_signed(up[x], v[0], v[1], v[2]); break;
                    case pixel_kind::from_up_left: last = add_signed(up_left, v[0], v[1], v[2]); break;
                    case pixel_kind::literal: last = add_signed(0, v[0], v[1], v[2]) ^ literal_xor; break;
                    case pixel_kind::raw: last = (uint32_t)v[0]; break;
                    case pixel_kind::run: pending = run_length(v[0], total - p); break;
                    case pixel_kind::up_right: last = up_right; break;
                    case pixel_kind::up: last = up[x]; break;
                    case pixel_kind::up_left: last = up_left; break;
                    }
                }
                // One pixel, or a run's part of this row at once.
                const uint32_t n = pending == 0 ? 1 : (uint32_t)(pending < width - x ? pending : width - x);
                pending -= pending == 0 ? 0 : n;
                cur[x] = last;
                repeat_unit((BYTE*)(cur + x), sizeof(uint32_t), n);
                BYTE* out = block + (size_t)y * stride + 3 * (size_t)x;
                out[0] = (BYTE)last;
                out[1] = (BYTE)(last >> 8);
                out[2] = (BYTE)(last >> 16);
                repeat_unit(out, 3, n);
                x += n;
                p += n;
            }
        }
        heap_free(ring);
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(wfc_format)
