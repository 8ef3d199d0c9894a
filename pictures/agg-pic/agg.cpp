// AGG pictures: 16 colours in four planes, at most 640 x 400, built from 8 x 2-pixel cells by the cell command
// language of pictures/shared/cells (commands and small numbers from a bit stream, byte arguments from an
// area of their own, a plain ring of 256 history cells).
//
//   0    "AGG-ActiveGraphicformat VER-'G'" and 0x1A
//   32   palette        16 x blue, red, green levels, each 0..15
//   80   50 bytes, not examined
//   130  x              u16, in 8-pixel units, below 80
//   132  y              u16, below 400
//   134  width          u16, in 8-pixel units, 1..80; x + width <= 80
//   136  height         u16, 1..400; y + height <= 400
//   138  B              u32, the bit stream's offset: above 156, below the end
//   142  16 bytes, not examined
//   158  argument bytes, up to B (none when B is 157)
//   B    bit stream     to the end, bit 0 of each byte first, values first bit lowest
//
// Failures: ERR_NOT_SUPPORTED for any header rule, ERR_NO_MEMORY, ERR_CANCELLED. The commands are never refused:
// command 0, or bits past the end (which read as command 0), end the picture with the rest colour 0, and
// argument bytes past the area read 0.
#include <cstring>

#include "bitstreams.h"
#include "cells.h"
#include "fixed_fill.h"
#include "frames.h"

namespace {

const char agg_signature[32] = "AGG-ActiveGraphicformat VER-'G'";
constexpr uint32_t ARGUMENTS_AT = 158;

struct agg_state {
    BYTE cells[256][8];  // the history ring
    uint32_t pos;        // the slot written last
    uint32_t data_offset;
};

struct agg_source {
    lsb_bitstream& s;
    agg_state& st;
    const BYTE* args;
    uint32_t args_size;
    uint32_t args_at = 0;

    uint32_t bits(int n) { return s.read_bits(n); }
    BYTE arg() { return args_at < args_size ? args[args_at++] : 0; }
    uint32_t ref() { return arg(); }
    const BYTE* cell(uint32_t d) { return st.cells[(st.pos - d) & 255]; }
    void push(const BYTE cur[8], int) {
        st.pos = (st.pos + 1) & 255;
        memcpy(st.cells[st.pos], cur, 8);
    }
};

struct agg_format {
    using stream_type = lsb_bitstream;
    using header_type = agg_state;

    static bool check_picture(lsb_bitstream& s, agg_state& st, _pixelinfo* info) {
        if (s.size() <= 156) return false;
        char signature[32];
        if (s.read(signature, 32) != 32 || memcmp(signature, agg_signature, 31) != 0 || signature[31] != 0x1A)
            return false;
        if (!read_level_palette(s, info)) return false;
        s.seek(50, SEEK_FROM_CURRENT);
        const uint32_t x = s.read_u16le(), y = s.read_u16le(), units = s.read_u16le(), height = s.read_u16le();
        st.data_offset = s.read_u32le();
        s.seek(16, SEEK_FROM_CURRENT);
        if (!planar_geometry_ok(x, y, units, height) || st.data_offset <= 156 || st.data_offset >= s.size())
            return false;
        if (info) set_planar_placement(info, x, y, units, height);
        return true;
    }

    static void fill_pixelinfo(lsb_bitstream&, agg_state&, _pixelinfo* info) { fill_pixelinfo_4bit(info); }

    static ERRCODE decode_picture(lsb_bitstream& s, agg_state& st, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        // A bit stream at 157 leaves no argument area, not one of -1 bytes.
        const uint32_t args_size = st.data_offset > ARGUMENTS_AT ? st.data_offset - ARGUMENTS_AT : 0;
        BYTE* args = nullptr;
        if (args_size > 0) {
            args = heap_alloc(args_size);
            if (!args) return ERR_NO_MEMORY;
            s.seek(ARGUMENTS_AT, SEEK_FROM_START);
            s.read(args, args_size);  // the area ends before the end of the file: B is below it
        } else {
            s.seek(st.data_offset, SEEK_FROM_START);
        }
        s.drop_bits();  // the stream stands at B
        agg_source src{s, st, args, args_size};
        ERRCODE r = decode_cell_picture(src, info, cb, bits);
        heap_free(args);
        return r;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(agg_format)
