// G pictures: 16 colours, at most 640 x 400, coded in blocks of 2 x 2 pixels. Numbers are little-endian.
//
//   0    u16   (width / 8) x height
//   2    u16   0x1A47 ("G", 0x1A)
//   4    u16   x, below 640             6   u16  y, below 400
//   8    u16   width, 1..640            10  u16  height, 1..400      x + width <= 640, y + height <= 400
//   12   48    16 stored palette entries red, green, blue, each level 0..15
//   60   u32   not examined
//   64   bit stream to the end, most significant bit first
//
// A block line holds width / 2 blocks; each block is either predicted from its neighbours pixel by pixel (bit 1,
// each prediction followed by an escape bit and then a move-to-front index) or part of a run (bit 0, a run length
// and a source) copied from this line or one of the two above. A last odd row or column stays colour 0.
//
// Refusals: any header rule above, or a file of 64 bytes or less (ERR_NOT_SUPPORTED). The bit stream is never
// refused: past its end it reads as zero bits, and a run never leaves its block line.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "progress.h"

namespace {

constexpr uint32_t BITS_AT = 64;
constexpr uint32_t MAX_BLOCKS = 320;  // a block line of the widest picture
constexpr uint16_t G_MAGIC = 0x1A47;
// Picture palette entry j is stored entry STORED_ENTRY[j].
const uint8_t STORED_ENTRY[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

struct code_word {
    const char* bits;
    int16_t value;
};

const code_word RUN_CODES[] = {
    {"00110011100101", 0}, {"1", 1}, {"000", 2}, {"011", 3}, {"0100", 4}, {"00101", 5}, {"01010", 6},
    {"001001", 7}, {"001110", 8}, {"010111", 9}, {"0011000", 10}, {"0011010", 11}, {"0101100", 12},
    {"00100000", 13}, {"00100011", 14}, {"00110110", 15}, {"00111100", 16}, {"00111111", 17},
    {"001000010", 18}, {"001000100", 19}, {"001100100", 20}, {"001101110", 21}, {"001111010", 22},
    {"001111100", 23}, {"001111101", 24}, {"010110111", 25}, {"0010001010", 26}, {"0011001011", 27},
    {"0011001101", 28}, {"0011001010", 29}, {"0011011111", 30}, {"0011110111", 31}, {"0101101000", 32},
    {"0101101011", 33}, {"0101101001", 34}, {"0101101100", 35}, {"00100001101", 36}, {"00100001110", 37},
    {"00100010110", 38}, {"00110011001", 39}, {"00110011101", 40}, {"00111101100", 41}, {"01011010100", 42},
    {"00110111100", 43}, {"00110111101", 44}, {"01011010101", 45}, {"01011011011", 46}, {"001000011110", 47},
    {"001000011001", 48}, {"001000101110", 49}, {"001100111101", 50}, {"001000101111", 51},
    {"001100110000", 52}, {"001000011000", 53}, {"001100110001", 54}, {"001100111110", 55},
    {"001111011011", 56}, {"001000011111", 57}, {"001100111100", 58}, {"001100111111", 59},
    {"001100111000", 60}, {"001111011010", 61}, {"010110110101", 62}, {"010110110100", 63},
    {"00110011100100", 64}, {"00110011100111", 128}, {"001100111001101", 192}, {"0011001110011000", 256},
    {"0011001110011001", 320},
};

const code_word ESCAPE_CODES[] = {
    {"1", 0}, {"01", 1}, {"0000", 2}, {"0010", 3}, {"00010", 4}, {"00110", 5}, {"000110", 6}, {"001110", 7},
    {"0001110", 8}, {"0011110", 9}, {"00011110", 10}, {"00011111", 11}, {"00111111", 12}, {"001111100", 13},
    {"001111101", 14},
};

// Copy sources by index: the code, the line (0 this one, 1 above, 2 two above) and the block offset.
struct copy_source {
    const char* bits;
    uint8_t line;
    int8_t dx;
};
const copy_source SOURCES[] = {
    {"11", 1, 0},       {"011", 1, 1},      {"101", 0, -1},     {"0001", 1, -1},    {"00000", 0, -4},
    {"00111", 0, -2},   {"00101", 1, 2},    {"00110", 1, -2},   {"01000", 1, 4},    {"10011", 2, 0},
    {"01011", 2, 1},    {"10001", 2, -1},   {"001001", 0, -8},  {"001000", 1, -4},  {"000011", 1, 8},
    {"010101", 2, -2},  {"010011", 2, 2},   {"010100", 2, -4},  {"100001", 2, 4},   {"100000", 2, 8},
    {"0100100", 1, -8}, {"100101", 0, -16}, {"0000101", 2, -8}, {"0000100", 1, 16}, {"0100101", 2, 16},
    {"1001000", 1, -16}, {"1001001", 2, -16},
};

// A prefix code as a binary tree: node n's children are child[n][bit]; a negative entry is a leaf holding
// -(value + 1). Every code here is complete, so a walk always ends on a leaf.
struct prefix_tree {
    int16_t child[160][2] = {};
    int nodes = 1;

    void add(const char* bits, int value) {
        int n = 0;
        for (; bits[1]; bits++) {
            int16_t& next = child[n][*bits - '0'];
            if (next == 0) next = (int16_t)nodes++;
            n = next;
        }
        child[n][*bits - '0'] = (int16_t)(-value - 1);
    }

    int read(bitstream& s) const {
        int n = 0;
        for (;;) {
            const int16_t next = child[n][s.read_bit()];
            if (next < 0) return -next - 1;
            n = next;
        }
    }
};

struct g_codes {
    prefix_tree run, escape, source;
    g_codes() {
        for (const code_word& c : RUN_CODES) run.add(c.bits, c.value);
        for (const code_word& c : ESCAPE_CODES) escape.add(c.bits, c.value);
        for (int i = 0; i < (int)(sizeof SOURCES / sizeof SOURCES[0]); i++) source.add(SOURCES[i].bits, i);
    }
};

const g_codes& codes() {
    static const g_codes c;
    return c;
}

// Block pixels: TL bits 4-7, TR 0-3, BL 12-15, BR 8-11.
unsigned tl(uint16_t b) { return b >> 4 & 15; }
unsigned tr(uint16_t b) { return b & 15; }
unsigned bl(uint16_t b) { return b >> 12 & 15; }
unsigned br(uint16_t b) { return b >> 8 & 15; }

struct g_decoder {
    bitstream& s;
    uint8_t tables[16][16];

    unsigned pixel(unsigned p) {
        if (s.read_bit() == 0) return p;
        const int k = codes().escape.read(s);
        uint8_t* t = tables[p];
        const uint8_t colour = t[k];
        memmove(t + 1, t, (size_t)k);
        t[0] = colour;
        return colour;
    }

    uint16_t block(uint16_t a, uint16_t b, uint16_t c) {
        const unsigned ntl = pixel(tl(a) == bl(a) || (tl(a) == tl(b) && tl(a) == tl(c)) ? tl(a)
                                   : tr(c) == tl(c)                                    ? tr(c)
                                                                                       : br(b));
        const unsigned ntr = pixel(tr(a) == br(a) || (tr(a) == tr(b) && tr(a) == tr(c)) ? tr(a)
                                   : tl(c) == ntl                                      ? tl(c)
                                                                                       : bl(a));
        const unsigned nbl = pixel(bl(a) == ntl || (bl(a) == bl(b) && bl(a) == bl(c)) ? bl(a)
                                   : br(c) == bl(c)                                  ? br(c)
                                                                                     : tr(c));
        const unsigned nbr = pixel(br(a) == ntr || (br(a) == br(b) && br(a) == br(c)) ? br(a)
                                   : bl(c) == nbl                                    ? bl(c)
                                                                                     : ntl);
        return (uint16_t)(nbl << 12 | nbr << 8 | ntl << 4 | ntr);
    }
};

struct g_format {
    using stream_type = bitstream;
    static constexpr unsigned options = FRAME_OPEN_FAILURE_NOT_SUPPORTED | FRAME_CHECK_FILLS_INFO;

    static bool check_picture(bitstream& s, _pixelinfo* info) {
        if (s.size() <= BITS_AT) return false;
        const uint32_t blocks = s.read_u16le();
        const uint32_t magic = s.read_u16le();
        const uint32_t x = s.read_u16le(), y = s.read_u16le();
        const uint32_t width = s.read_u16le(), height = s.read_u16le();
        BYTE stored[48];
        if (s.read(stored, sizeof stored) != sizeof stored) return false;
        s.read_u32le();
        if (magic != G_MAGIC || x >= 640 || y >= 400 || width < 1 || width > 640 || height < 1 || height > 400 ||
            x + width > 640 || y + height > 400 || blocks != width / 8 * height)
            return false;
        for (BYTE level : stored)
            if (level > 15) return false;
        if (info) {
            place_picture(info, x, y, width, height);
            fill_pixelinfo_4bit(info);
            for (int j = 0; j < 16; j++) {
                const BYTE* e = stored + 3 * STORED_ENTRY[j];
                info->palette[j] = RGBQUAD{(BYTE)(e[2] * 0x11), (BYTE)(e[1] * 0x11), (BYTE)(e[0] * 0x11), 0};
            }
        }
        return true;
    }

    static ERRCODE decode_picture(bitstream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 4, &block, &stride);
        if (r != ERR_OK) return r;
        s.seek_aligned(BITS_AT, SEEK_FROM_START);

        g_decoder d{s, {}};
        for (unsigned t = 0; t < 16; t++)
            for (unsigned k = 0; k < 16; k++) d.tables[t][k] = (uint8_t)((t + k + 1) % 16);
        uint16_t lines[3][MAX_BLOCKS] = {};
        const uint32_t blocks = width / 2;
        progress_reporter reporter((int)height, 16, cb);
        for (uint32_t i = 0; i < height / 2; i++) {
            if (reporter.update((int)(2 * i), false)) {
                heap_free(block);
                return ERR_CANCELLED;
            }
            // Line i lives in buffer i mod 3; the lines one and two above in the buffers before it.
            uint16_t* line_at[3] = {lines[i % 3], lines[(i + 2) % 3], lines[(i + 1) % 3]};
            uint16_t* cur = line_at[0];
            const uint16_t* above = line_at[1];
            uint32_t j = 0;
            while (j < blocks) {
                if (s.read_bit()) {
                    cur[j] = d.block(above[j], j ? above[j - 1] : 0, j ? cur[j - 1] : 0);
                    j++;
                    continue;
                }
                uint32_t n = (uint32_t)codes().run.read(s);
                if (n >= 64) n += (uint32_t)codes().run.read(s);
                const copy_source& src = SOURCES[codes().source.read(s)];
                const uint16_t* from = line_at[src.line];
                // A run stops at the end of the line; a source outside the line reads 0.
                for (uint32_t k = 0; k < n && j < blocks; k++, j++) {
                    const int64_t at = (int64_t)j + src.dx;
                    cur[j] = at >= 0 && at < (int64_t)blocks ? from[at] : 0;
                }
            }
            BYTE* upper = bottom_up_row(block, stride, height, 2 * i);
            BYTE* lower = upper - stride;
            for (uint32_t k = 0; k < blocks; k++) {
                upper[k] = (BYTE)cur[k];
                lower[k] = (BYTE)(cur[k] >> 8);
            }
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(g_format)
