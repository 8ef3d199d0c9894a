// AGF pictures: 16 colours in four planes, at most 640 x 400, built from 8 x 2-pixel cells by the cell command
// language of pictures/shared/cells, everything read from one bit stream of 16-bit words. The history of 256
// cells is addressed through a move-to-front list of cell numbers (versions 0x100 and 0x101) or as a plain
// ring (0x110).
//
//   0    "AGF - Active Graphic Format    " and 0x1A
//   32   palette        16 x blue, red, green levels, each 0..15
//   80   version        u16: 0x100 (references of 8 bits), 0x101 (7 bits), 0x110 (ring, 8 bits)
//   82   x              u16, in 8-pixel units, below 80
//   84   y              u16, below 400
//   86   width          u16, in 8-pixel units, 1..80; x + width <= 80
//   88   height         u16, 1..400; y + height <= 400
//   90   64 bytes, not examined
//   154  bit stream     to the end: 16-bit little-endian words, bit 0 first, values first bit lowest
//
// A whole-cell copy (commands 3 and 9) moves the cell it names to the front of the list; every other new cell
// takes the place of the last entry of the list (255, or 127 with 7-bit references).
//
// Failures: ERR_NOT_SUPPORTED for any header rule, ERR_NO_MEMORY, ERR_CANCELLED. The commands are never refused:
// command 0, or bits past the end (which read as command 0), end the picture with the rest colour 0.
#include <cstring>

#include "bitstreams.h"
#include "cells.h"
#include "fixed_fill.h"
#include "frames.h"

namespace {

const char agf_signature[32] = "AGF - Active Graphic Format    ";
constexpr uint32_t BITS_AT = 154;

enum agf_mode : uint32_t { AGF_LIST_8 = 1, AGF_LIST_7 = 2, AGF_RING = 3 };

struct agf_state {
    BYTE mtf[256];       // cell numbers, most recent first (list modes)
    BYTE cells[256][8];  // the history
    uint32_t mode;
    uint32_t ring;       // the slot written last (ring mode)
};

struct agf_source {
    lsb_bitstream16& s;
    agf_state& st;

    uint32_t bits(int n) { return s.read_bits(n); }
    BYTE arg() { return (BYTE)s.read_bits(8); }
    uint32_t ref() { return s.read_bits(st.mode == AGF_LIST_7 ? 7 : 8); }
    const BYTE* cell(uint32_t d) {
        d &= 255;
        return st.mode == AGF_RING ? st.cells[(st.ring - d) & 255] : st.cells[st.mtf[d]];
    }
    void push(const BYTE cur[8], int referenced) {
        if (st.mode == AGF_RING) {
            st.ring = (st.ring + 1) & 255;
            memcpy(st.cells[st.ring], cur, 8);
            return;
        }
        const uint32_t e = referenced != CELL_NOT_REFERENCED ? (uint32_t)referenced & 255
                                                              : (st.mode == AGF_LIST_8 ? 255 : 127);
        const BYTE c = st.mtf[e];
        memmove(st.mtf + 1, st.mtf, e);
        st.mtf[0] = c;
        memcpy(st.cells[c], cur, 8);
    }
};

struct agf_format {
    using stream_type = lsb_bitstream16;
    using header_type = agf_state;

    static bool check_picture(lsb_bitstream16& s, agf_state& st, _pixelinfo* info) {
        if (s.size() <= BITS_AT) return false;
        char signature[32];
        if (s.read(signature, 32) != 32 || memcmp(signature, agf_signature, 31) != 0 || signature[31] != 0x1A)
            return false;
        if (!read_level_palette(s, info)) return false;
        const uint32_t version = s.read_u16le();
        const uint32_t x = s.read_u16le(), y = s.read_u16le(), units = s.read_u16le(), height = s.read_u16le();
        if (version == 0x100)
            st.mode = AGF_LIST_8;
        else if (version == 0x101)
            st.mode = AGF_LIST_7;
        else if (version == 0x110)
            st.mode = AGF_RING;
        else
            return false;
        if (!planar_geometry_ok(x, y, units, height)) return false;
        if (info) set_planar_placement(info, x, y, units, height);
        s.seek_aligned(BITS_AT, SEEK_FROM_START);
        return true;
    }

    static void fill_pixelinfo(lsb_bitstream16&, agf_state&, _pixelinfo* info) { fill_pixelinfo_4bit(info); }

    static ERRCODE decode_picture(lsb_bitstream16& s, agf_state& st, _pixelinfo* info, _callbackinfo* cb,
                                  BYTE** bits) {
        for (uint32_t i = 0; i < 256; i++) st.mtf[i] = (BYTE)i;
        agf_source src{s, st};
        return decode_cell_picture(src, info, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(agf_format)
