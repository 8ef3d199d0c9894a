// BPS pictures: 16 colours, at most 640 x 400, coded in columns one byte (two pixels) wide; and GP4 pictures
// behind a "gps" prefix. Numbers are big-endian.
//
//   0    "BPS" or "gps"   3 bytes, then 2 not examined
//   "gps": a GP4 picture whose header stands at byte 5 (pictures/shared/gp4/gp4.h)
//   "BPS":
//   5    u16  x1, < 640           7   u16  y1, < 400
//   9    u16  x2, inclusive        11  u16  y2, inclusive; x2 - x1 + 1 even and at least 2, x2 <= 639,
//                                                  y1 <= y2 <= 399
//   13   16 x u16 palette 0x0RGB (bits 12-15 must be 0)
//   45   bit stream, most significant bit first, ending exactly at the end of the file
//
// The columns are coded left to right, each top to bottom, a copy running on into the next column. Commands:
//   1, two nibbles           a literal byte: each nibble is k 0 bits and a 1, entry k of the move-to-front
//                            table of the last nibble (16 at the start of the picture)
//   0, columns, row, length  a copy of length bytes from columns back (1 | 01 = this column | 00 0^j 1 = 2 + j |
//                            0000000 = 7), from row r + offset (3 bits at row 0, else 4 bits - 8), length
//                            1 b | 01 bb | 001 bbb | 000 m:6 (m = 63: 79 + 7 bits) = 2..206
// The last eight columns are kept in a ring of eight slots, one after the other: a copy's source runs on from the
// bottom of a slot into the top of the next (slot 7 into slot 0), rows above a slot are the bottom rows of the
// slots before it, and rows before slot 0 read 0.
//
// Refusals (ERR_NOT_SUPPORTED): a file of 5 bytes or less, another signature, any header rule, a "gps" file
// whose GP4 header does not stand at its start or does not check, a nibble code of 16 or more 0 bits, a stream
// that ends before the last column or goes on past it.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "gp4.h"
#include "progress.h"

namespace {

constexpr uint32_t PREFIX = 5;
constexpr uint32_t PALETTE_AT = 13;
constexpr uint32_t BITS_AT = 45;
constexpr uint32_t SLOTS = 8;
constexpr uint32_t TABLE_SIZE = 16;  // a nibble code of 16 0 bits would run past its table
constexpr uint32_t MAX_LENGTH = 206;

enum : int { KIND_GPS = 0, KIND_BPS = 1 };

struct bps_header {
    int kind = -1;
};

uint32_t count_zeros(bitstream& s, uint32_t limit) {
    uint32_t k = 0;
    while (k < limit && s.read_bit() == 0) k++;
    return k;
}

uint32_t read_columns_back(bitstream& s) {
    if (s.read_bit()) return 1;
    if (s.read_bit()) return 0;
    const uint32_t j = count_zeros(s, 5);
    return j < 5 ? 2 + j : 7;
}

uint32_t read_length(bitstream& s) {
    if (s.read_bit()) return 2 + s.read_bit();
    if (s.read_bit()) return 4 + s.read_bits(2);
    if (s.read_bit()) return 8 + s.read_bits(3);
    const uint32_t m = s.read_bits(6);
    return m < 63 ? 16 + m : 79 + s.read_bits(7);
}

// The walk through the commands, shared by the check (ring null: only the rows are counted) and the decoder.
struct bps_walk {
    bitstream& s;
    uint32_t width, height;
    BYTE* ring = nullptr;  // SLOTS x height bytes, slot after slot
    BYTE* picture = nullptr;
    uint32_t stride = 0;
    progress_reporter* reporter = nullptr;
    BYTE tables[17][16];
    uint32_t context = 16;
    uint32_t column = 0, row = 0;

    bps_walk(bitstream& s_, uint32_t w, uint32_t h) : s(s_), width(w), height(h) {
        for (uint32_t t = 0; t < 17; t++)
            for (uint32_t j = 0; j < 16; j++) tables[t][j] = (BYTE)((t + j) % 16);
    }

    // False for a nibble code of TABLE_SIZE 0 bits (the decoder takes the last entry instead).
    bool nibble(uint32_t* out) {
        uint32_t k = count_zeros(s, TABLE_SIZE);
        if (k == TABLE_SIZE) {
            if (!ring) return false;
            k = TABLE_SIZE - 1;
        }
        if (ring) {
            BYTE* t = tables[context];
            const BYTE v = t[k];
            memmove(t + 1, t, k);
            t[0] = v;
            context = v;
        }
        *out = context;
        return true;
    }

    // Stores one byte at the current row; a full column is copied out and the next begins. False when the
    // picture is complete or the host cancelled (cancelled is set then).
    bool store(BYTE v, bool* cancelled) {
        if (ring) ring[(column % SLOTS) * height + row] = v;
        if (++row < height) return true;
        if (ring) {
            const BYTE* slot = ring + (size_t)(column % SLOTS) * height;
            for (uint32_t y = 0; y < height; y++) bottom_up_row(picture, stride, height, y)[column] = slot[y];
        }
        row = 0;
        if (++column == width / 2) return false;
        if (reporter && reporter->update((int)column, false)) {
            *cancelled = true;
            return false;
        }
        return true;
    }

    // ERR_OK when every column is complete, ERR_NOT_SUPPORTED for a bad nibble code, ERR_CANCELLED.
    ERRCODE run() {
        const int64_t ring_size = (int64_t)SLOTS * height;
        BYTE scratch[MAX_LENGTH];
        bool cancelled = false;
        for (;;) {
            if (s.read_bit()) {
                uint32_t high, low;
                if (!nibble(&high) || !nibble(&low)) return ERR_NOT_SUPPORTED;
                if (!store((BYTE)(high << 4 | low), &cancelled)) break;
                continue;
            }
            const uint32_t back = read_columns_back(s);
            const int32_t offset = row == 0 ? (int32_t)s.read_bits(3) : (int32_t)s.read_bits(4) - 8;
            const uint32_t length = read_length(s);
            if (ring) {
                // Gathered first, so that a copy never reads its own output.
                const uint32_t slot = (column + SLOTS - back % SLOTS) % SLOTS;
                int64_t at = (int64_t)slot * height + row + offset;
                for (uint32_t k = 0; k < length; k++, at++) {
                    if (at >= ring_size) at -= ring_size;
                    scratch[k] = at < 0 ? 0 : ring[at];
                }
            }
            bool more = true;
            for (uint32_t k = 0; k < length && more; k++) more = store(ring ? scratch[k] : 0, &cancelled);
            if (!more) break;
        }
        return cancelled ? ERR_CANCELLED : ERR_OK;
    }
};

bool validate_bps_stream(bitstream& s, uint32_t width, uint32_t height) {
    bps_walk walk(s, width, height);
    return walk.run() == ERR_OK && s.error() == 0 && s.tell() == s.size();
}

bool check_bps_header(bitstream& s, _pixelinfo* info) {
    const uint32_t x1 = s.read_u16be(), y1 = s.read_u16be(), x2 = s.read_u16be(), y2 = s.read_u16be();
    if (x1 >= 640 || y1 >= 400 || x2 < x1 + 1 || (x2 - x1 + 1) % 2 != 0 || x2 > 639 || y2 < y1 || y2 > 399)
        return false;
    uint16_t palette[16];
    for (uint16_t& word : palette) {
        word = s.read_u16be();
        if (word & 0xF000) return false;
    }
    const uint32_t width = x2 - x1 + 1, height = y2 - y1 + 1;
    if (s.error() != 0 || !validate_bps_stream(s, width, height)) return false;
    if (info) {
        place_picture(info, x1, y1, width, height);
        fill_pixelinfo_4bit(info);
        for (int j = 0; j < 16; j++) {
            const uint32_t w = palette[j];
            info->palette[j] = RGBQUAD{(BYTE)((w & 15) * 17), (BYTE)((w >> 4 & 15) * 17), (BYTE)((w >> 8 & 15) * 17), 0};
        }
    }
    s.seek_aligned(BITS_AT, SEEK_FROM_START);
    return true;
}

struct bps_format {
    using stream_type = bitstream;
    using header_type = bps_header;
    static constexpr unsigned options = GP4_ENTRY_OPTIONS;

    static bool check_picture(bitstream& s, bps_header& h, _pixelinfo* info) {
        if (s.size() <= PREFIX) return false;
        char prefix[PREFIX];
        if (s.read(prefix, PREFIX) != PREFIX) return false;
        if (memcmp(prefix, "gps", 3) == 0) {
            h.kind = KIND_GPS;
            s.advance_base(PREFIX);
            return find_gp4_header(s, info, gp4_search::at_start_only);
        }
        if (memcmp(prefix, "BPS", 3) != 0) return false;
        h.kind = KIND_BPS;
        return check_bps_header(s, info);
    }

    static ERRCODE decode_picture(bitstream& s, bps_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        if (h.kind == KIND_GPS) return decode_gp4_picture(s, info, cb, bits);
        if (h.kind != KIND_BPS) return ERR_NOT_SUPPORTED;
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        BYTE* block = nullptr;
        uint32_t stride = 0;
        ERRCODE r = alloc_pixel_block(width, height, 4, &block, &stride);
        if (r != ERR_OK) return r;
        BYTE* ring = heap_alloc_array(SLOTS, height);
        if (!ring) {
            heap_free(block);
            return ERR_NO_MEMORY;
        }
        progress_reporter reporter((int)(width / 2), 16, cb);
        reporter.update(0, false);
        bps_walk walk(s, width, height);
        walk.ring = ring;
        walk.picture = block;
        walk.stride = stride;
        walk.reporter = &reporter;
        r = walk.run();
        heap_free(ring);
        if (r != ERR_OK) {
            heap_free(block);
            return r;
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(bps_format)
