// PR3/PR4 pictures: 16 colours, pair copies and move-to-front literals; one bit's meaning (the polarity) is
// not stored but found by decoding the stream both ways.
//
//   0   flags          (flags & 0x2F) = 0x24; bit 4: grey palette, none stored; bit 6: a u16 follows the header
//   1   transparent    0..15, or 0xFF for none
//   2   x              u16, in 8-pixel units, 0..79
//   4   y              u16, 0..479
//   6   u16            below 0x7D00
//   8   width          u16, in 8-pixel units, 1..80
//   10  height         u16, 1..480
//   12  [u16]          with flag bit 6
//   ..  palette        unless flag bit 4: 24 bytes, per pair of entries A = R0 G0, B = G1 B0, C = B1 R1 (nibbles)
//   ..  bit stream     to the end of the file, which the last code must reach exactly
//
// Failures: ERR_NOT_SUPPORTED (header, or no polarity whose dry run ends exactly at the end of the file),
// ERR_NO_MEMORY, ERR_CANCELLED.
#include "bitstreams.h"
#include "pair_copy.h"
#include "keep_fill.h"
#include "frames.h"

namespace {

struct pr4_header {
    uint8_t polarity = 0;
    uint8_t flags = 0;
};

// Literal pixels through 16 move-to-front tables, one per previous pixel. The first bit of a literal against
// the polarity tells short codes (entries 0, 1) from long ones (2..15).
struct pr4_literals {
    uint8_t polarity;
    BYTE tables[16][16];

    explicit pr4_literals(uint8_t polarity_) : polarity(polarity_) {
        for (int t = 0; t < 16; t++)
            for (int k = 0; k < 16; k++) tables[t][k] = (BYTE)((16 - t - k) & 15);
    }

    BYTE first(lsb_bitstream& s) { return (BYTE)s.read_bits(4); }

    BYTE literal(lsb_bitstream& s, BYTE previous) {
        unsigned k;
        if (s.read_bit() != polarity)
            k = s.read_bit();
        else if (s.read_bit() == 0)
            k = 2 + s.read_bits(1);
        else if (s.read_bit() == 1)
            k = 8 + s.read_bits(3);
        else
            k = 4 + s.read_bits(2);
        BYTE* table = tables[previous & 15];
        BYTE colour = table[k];
        for (unsigned j = k; j > 0; j--) table[j] = table[j - 1];
        table[0] = colour;
        return colour;
    }
};

struct pr4_format {
    using stream_type = lsb_bitstream;
    using header_type = pr4_header;

    static bool check_picture(lsb_bitstream& s, pr4_header& h, _pixelinfo* info) {
        if (s.size() <= 36) return false;
        h.flags = s.read_byte();
        uint32_t transparent = s.read_byte();
        uint32_t x = s.read_u16le();
        uint32_t y = s.read_u16le();
        uint32_t unused = s.read_u16le();
        uint32_t width_units = s.read_u16le();
        uint32_t height = s.read_u16le();
        if ((h.flags & 0x2F) != 0x24 || (transparent > 15 && transparent != 0xFF) || x > 79 || y > 479 ||
            unused >= 0x7D00 || width_units < 1 || width_units > 80 || height < 1 || height > 480 ||
            x + width_units > 80 || y + height > 480)
            return false;
        if (h.flags & 0x40) s.read_u16le();
        const bool grey = (h.flags & 0x10) != 0;
        if (info) {
            info->left = (LONG)(8 * x);
            info->top = (LONG)y;
            info->header.biWidth = (LONG)(8 * width_units);
            info->header.biHeight = (LONG)height;
            if (transparent == 0xFF) {
                info->transparent[3] = 0xFF;
            } else {
                info->transparent[0] = (BYTE)transparent;
                info->transparent[3] = 0;
            }
            if (grey) {
                for (int i = 0; i < 16; i++) info->palette[i] = RGBQUAD{(BYTE)(0x11 * i), (BYTE)(0x11 * i), (BYTE)(0x11 * i), 0};
            } else {
                for (int k = 0; k < 8; k++) {
                    BYTE a = s.read_byte(), b = s.read_byte(), c = s.read_byte();
                    RGBQUAD& even = info->palette[2 * k];
                    RGBQUAD& odd = info->palette[2 * k + 1];
                    even.rgbRed = (BYTE)((a >> 4) * 0x11);
                    even.rgbGreen = (BYTE)((a & 15) * 0x11);
                    even.rgbBlue = (BYTE)((b & 15) * 0x11);
                    odd.rgbGreen = (BYTE)((b >> 4) * 0x11);
                    odd.rgbBlue = (BYTE)((c >> 4) * 0x11);
                    odd.rgbRed = (BYTE)((c & 15) * 0x11);
                }
            }
        } else if (!grey) {
            s.seek_aligned(24, SEEK_FROM_CURRENT);
        }
        // Dry runs from the data start: polarity 1 first, and the stream must end with the last code.
        const int64_t data_start = s.tell();
        const uint32_t width = 8 * width_units;
        for (int polarity = 1; polarity >= 0; polarity--) {
            pr4_literals lit((uint8_t)polarity);
            if (pair_dry_run(s, data_start, width, height, lit)) {
                h.polarity = (uint8_t)polarity;
                return true;
            }
        }
        return false;
    }

    static void fill_pixelinfo(lsb_bitstream&, pr4_header&, _pixelinfo* info) { fill_pixelinfo_4bit_keep(info); }

    static ERRCODE decode_picture(lsb_bitstream& s, pr4_header& h, _pixelinfo* info, _callbackinfo* cb,
                                  BYTE** bits) {
        pr4_literals lit(h.polarity);
        return pair_decode_block(s, info, 4, lit, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(pr4_format)
