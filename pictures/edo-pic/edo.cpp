// EDO pictures: 16 colours coded as vertical pixel pairs (bands of two rows) with order tables and copies.
//
//   0    "." 8D 5D 8C CB        5 bytes
//   7    flags                  bit 7: transparent runs are coded; bit 6: bits 0-3 give the transparent colour
//   8    width in 8-pixel units u16, 1..80
//   10   height                 u16, 2..480
//   12   palette                24 bytes: per pair of entries blue, red, green bytes, high nibble the even entry
//   36   order tables           8 groups of 8 bytes: group g starts table 2g (high nibbles) and 2g+1 (low)
//   100  u16 not used
//   102  bit stream to the end  (16-bit words, bit 0 first)
//
// A band position is one byte: upper pixel in the high nibble, lower in the low one. Commands (P14 code c):
// a transparent run (c = 13 when runs are coded), a literal group (c equals the literal code) or a copy from
// one of 14 places back in a ring of 2048 positions.
//
// Failures: ERR_NOT_SUPPORTED for any header rule, ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "ed8_codes.h"
#include "frames.h"
#include "progress.h"

namespace {

const BYTE edo_signature[5] = {'.', 0x8D, 0x5D, 0x8C, 0xCB};
constexpr uint32_t ring_size = 2048;
constexpr uint16_t transparent_position = 0x100;  // a band result that is no colour pair
constexpr uint32_t long_run = 30000;               // a run of 30000 that another length follows

struct edo_header {
    uint8_t flags = 0;
    uint16_t width_units = 0;
    uint16_t height = 0;
};

// Index code of a literal: bit 0 then 1 bit; bits 1, 0 then 1 bit; bits 1, 1, 0 then 2 bits; bits 1, 1, 1
// then 3 bits (0..15).
unsigned read_index_code(lsb_bitstream16_rev& s) {
    if (s.read_bit() == 0) return s.read_bits(1);
    if (s.read_bit() == 0) return 2 + s.read_bits(1);
    if (s.read_bit() == 0) return 4 + s.read_bits(2);
    return 8 + s.read_bits(3);
}

// Table t: its 8 stored colours, then the colours not among them in ascending order, 16 entries in all.
void build_order_tables(const BYTE stored[64], BYTE tables[16][16]) {
    for (int t = 0; t < 16; t++) {
        int n = 0;
        bool listed[16] = {};
        for (int i = 0; i < 8; i++) {
            BYTE b = stored[(t / 2) * 8 + i];
            BYTE colour = (t % 2 == 0) ? b >> 4 : b & 15;
            tables[t][n++] = colour;
            listed[colour] = true;
        }
        // At most 8 colours are listed, so at least 8 remain: the table always fills up, repeats or not.
        for (int colour = 0; colour < 16 && n < 16; colour++)
            if (!listed[colour]) tables[t][n++] = (BYTE)colour;
    }
}

// Band positions in order, into the band results and the ring; reports each finished band.
struct band_sink {
    uint16_t* results;
    uint64_t total;
    uint32_t width, height;
    BYTE* ring;
    progress_reporter& reporter;
    uint64_t pos = 0;
    uint32_t p = 0;
    uint16_t used = 0;  // colours seen in written pixels
    bool cancelled = false;

    bool done() const { return pos >= total || cancelled; }

    void put(uint16_t v) {
        results[pos] = v;
        if (v == transparent_position) {
            ring[p] = 0;
        } else {
            ring[p] = (BYTE)v;
            used |= (uint16_t)(1u << (v >> 4) | 1u << (v & 15));
        }
        p = (p + 1) & (ring_size - 1);
        pos++;
        if (pos % width == 0 && pos < total) {
            uint64_t rows = 2 * (pos / width);
            if (reporter.update((int)(50 * rows / height), false)) cancelled = true;
        }
    }
};

struct edo_format {
    using stream_type = lsb_bitstream16_rev;
    using header_type = edo_header;
    static constexpr unsigned options = FRAME_DECODE_WITH_REPORTER;

    static bool check_picture(lsb_bitstream16_rev& s, edo_header& h, _pixelinfo* info) {
        if (s.size() <= 36 || s.tell() != 0) return false;
        BYTE head[8];
        if (s.read(head, sizeof(head)) != sizeof(head) || memcmp(head, edo_signature, 5) != 0) return false;
        h.flags = head[7];
        h.width_units = s.read_u16le();
        h.height = s.read_u16le();
        if (h.width_units < 1 || h.width_units > 80 || h.height < 2 || h.height > 480) return false;
        if (info) {
            info->left = 0;
            info->top = 0;
            info->header.biWidth = 8 * h.width_units;
            info->header.biHeight = h.height;
        }
        return true;
    }

    static void fill_pixelinfo(lsb_bitstream16_rev& s, edo_header&, _pixelinfo* info) {
        info->transparent[3] = 0xFF;
        fill_picture_header(info, info->header.biWidth, info->header.biHeight, 4, 0);
        BYTE packed[24] = {};
        s.seek(12, SEEK_FROM_START);
        s.read(packed, sizeof(packed));
        for (int k = 0; k < 8; k++) {
            BYTE blue = packed[3 * k], red = packed[3 * k + 1], green = packed[3 * k + 2];
            RGBQUAD& even = info->palette[2 * k];
            RGBQUAD& odd = info->palette[2 * k + 1];
            even.rgbBlue = (BYTE)((blue >> 4) * 0x11);
            even.rgbRed = (BYTE)((red >> 4) * 0x11);
            even.rgbGreen = (BYTE)((green >> 4) * 0x11);
            odd.rgbBlue = (BYTE)((blue & 15) * 0x11);
            odd.rgbRed = (BYTE)((red & 15) * 0x11);
            odd.rgbGreen = (BYTE)((green & 15) * 0x11);
        }
    }

    static ERRCODE decode_picture(lsb_bitstream16_rev& s, edo_header& h, _pixelinfo* info,
                                  progress_reporter& reporter, BYTE** bits) {
        const uint32_t width = 8u * h.width_units;
        const uint32_t height = h.height;
        const uint32_t bands = (height + 1) / 2;
        const uint64_t total = (uint64_t)width * bands;

        BYTE stored[64] = {};
        s.seek(36, SEEK_FROM_START);
        s.read(stored, sizeof(stored));
        BYTE tables[16][16];
        build_order_tables(stored, tables);
        s.seek_aligned(102, SEEK_FROM_START);

        uint16_t* results = (uint16_t*)heap_alloc_array(total, sizeof(uint16_t));
        BYTE* ring = heap_alloc(ring_size);
        if (!results || !ring) {
            heap_free(results);
            heap_free(ring);
            return ERR_NO_MEMORY;
        }

        // Back distances of the P14 codes in band positions; width is at least 8, so all are positive.
        const uint32_t w = width;
        const uint32_t distances[14] = {w,     1, w - 2, w + 2, 2,         w - 4,     w - 1,
                                        2 * w, w + 4, w + 1, 16, 2 * w - 2, 2 * w + 2, 4};
        const bool runs_coded = (h.flags & 0x80) != 0;
        unsigned literal_code = runs_coded ? 12 : 13;
        int transparent = (h.flags & 0x40) ? (h.flags & 15) : -1;
        bool had_runs = false;
        const int cap = length_code_cap(total);

        band_sink out{results, total, width, height, ring, reporter};
        reporter.update(0, false);
        while (!out.done()) {
            unsigned c = read_position_code14(s);
            if (runs_coded && c == 13) {
                had_runs = true;
                literal_code = 4;
                for (;;) {
                    uint32_t length = read_length_code(s, cap);
                    uint64_t n = length == long_run ? long_run : (uint64_t)length + 2;
                    for (uint64_t k = 0; k < n && !out.done(); k++) out.put(transparent_position);
                    if (length != long_run || out.done()) break;
                }
            } else if (c == literal_code) {
                literal_code = 255;
                do {
                    BYTE context = ring[(out.p - width) & (ring_size - 1)] & 15;
                    BYTE upper = tables[context][read_index_code(s)];
                    BYTE lower = tables[upper][read_index_code(s)];
                    out.put((uint16_t)(upper << 4 | lower));
                } while (!out.done() && s.read_bit() == 1);
            } else {
                literal_code = c;
                for (;;) {
                    uint32_t length = read_length_code(s, cap);
                    bool more = length == long_run;
                    uint64_t n = more ? long_run : (uint64_t)length + 1 + (c >= 2 ? 1 : 0);
                    for (uint64_t k = 0; k < n && !out.done(); k++)
                        out.put(ring[(out.p - distances[c]) & (ring_size - 1)]);
                    if (!more || out.done()) break;
                }
            }
        }
        heap_free(ring);
        if (out.cancelled) {
            heap_free(results);
            return ERR_CANCELLED;
        }
        reporter.update(50, false);

        if (had_runs && transparent < 0) {
            transparent = 16;
            for (int colour = 0; colour < 16; colour++) {
                if ((out.used & (1u << colour)) == 0) {
                    transparent = colour;
                    break;
                }
            }
        }
        if (transparent >= 0) {
            info->transparent[0] = (BYTE)transparent;
            info->transparent[3] = 0;
        }
        if (transparent == 16) {
            // Every colour is in use: an 8-bit picture with one more entry for the transparent places.
            info->header.biBitCount = 8;
            info->header.biClrUsed = 17;
            info->palette[16] = RGBQUAD{118, 118, 118, 0};
        }

        const uint32_t bit_count = info->header.biBitCount;
        BYTE* block;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, bit_count, &block, &stride);
        if (r != ERR_OK) {
            heap_free(results);
            return r;
        }
        for (uint32_t b = 0; b < bands; b++) {
            if (reporter.update((int)(50 + 50 * 2 * (uint64_t)b / height), false)) {
                heap_free(results);
                heap_free(block);
                return ERR_CANCELLED;
            }
            const uint16_t* band = results + (uint64_t)b * width;
            BYTE* upper_row = bottom_up_row(block, stride, height, 2 * b);
            BYTE* lower_row = 2 * b + 1 < height ? bottom_up_row(block, stride, height, 2 * b + 1) : nullptr;
            for (uint32_t x = 0; x < width; x++) {
                BYTE up, lo;
                if (band[x] == transparent_position) {
                    up = lo = (BYTE)transparent;
                } else {
                    up = (BYTE)(band[x] >> 4);
                    lo = (BYTE)(band[x] & 15);
                }
                if (bit_count == 8) {
                    upper_row[x] = up;
                    if (lower_row) lower_row[x] = lo;
                } else {
                    int shift = (x & 1) ? 0 : 4;
                    upper_row[x / 2] |= (BYTE)(up << shift);
                    if (lower_row) lower_row[x / 2] |= (BYTE)(lo << shift);
                }
            }
        }
        heap_free(results);
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(edo_format)
