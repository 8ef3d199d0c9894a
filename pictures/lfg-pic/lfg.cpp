// LFG ("LEAFCODE") pictures: 16 colours on a grid of 8-pixel units, packed with a plain or an inverted LZSS
// coding, stored row by row or column by column.
//
//   0   "LEAFCODE"
//   8   palette        24 bytes: per pair of colours b0 b1 b2 = R0 G0, B0 R1, G1 B1 (nibbles)
//   32  x0, y0         u16 each: left edge in units, top row
//   36  x1, y1         u16 each: last unit and last row, inclusive; U = x1 - x0 + 1 <= 80 - x0, y1 < 400
//   40  layout         0: column by column, 1: row by row
//   41  transparent    0..15, or 0xFF for none
//   42  u16            ignored
//   44  unpacked size  u32, = 4 x U x H
//   48  packed data, to the end of the file
//
// Unpacked: 4 bytes per unit per row, each byte two pixels with their bits interleaved. Row layout: rows from
// the top, units left to right. Column layout: per unit column, byte 0 of each row from the top, then byte 1,
// byte 2, byte 3. The coding is the one whose dry run uses the packed data exactly, plain tried first.
//
// Failures: ERR_NOT_SUPPORTED (header, or neither coding fits the data), ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"
#include "lzss.h"
#include "keep_fill.h"
#include "progress.h"

namespace {

const char lfg_signature[8] = {'L', 'E', 'A', 'F', 'C', 'O', 'D', 'E'};
constexpr uint32_t data_start = 48;
constexpr uint32_t ring_size = 4096;

enum lfg_coding : uint8_t { LFG_PLAIN, LFG_INVERTED };

struct lfg_state {
    uint8_t layout = 0;  // 0 columns, 1 rows
    lfg_coding coding = LFG_PLAIN;
    uint32_t units = 0, rows = 0;
};

// One coding's view of a token: flag bytes and literals as stored or complemented, and where the position and
// length sit in a reference's two bytes.
struct plain_coding {
    static BYTE flag(BYTE b) { return b; }
    static BYTE literal(BYTE b) { return b; }
    static uint32_t position(BYTE b0, BYTE b1) { return (uint32_t)(b0 | b1 << 8) >> 4; }
    static uint32_t length(BYTE b0, BYTE) { return (b0 & 15u) + 3; }
    // Bits 3..0 of the left pixel are byte bits 7, 5, 3, 1; of the right pixel 6, 4, 2, 0.
    static BYTE pixels(BYTE b) {
        BYTE left = (BYTE)((b >> 4 & 8) | (b >> 3 & 4) | (b >> 2 & 2) | (b >> 1 & 1));
        BYTE right = (BYTE)((b >> 3 & 8) | (b >> 2 & 4) | (b >> 1 & 2) | (b & 1));
        return (BYTE)(left << 4 | right);
    }
};

struct inverted_coding {
    static BYTE flag(BYTE b) { return (BYTE)~b; }
    static BYTE literal(BYTE b) { return (BYTE)~b; }
    static uint32_t position(BYTE b0, BYTE b1) { return (BYTE)~b0 | (uint32_t)((BYTE)~b1 >> 4) << 8; }
    static uint32_t length(BYTE, BYTE b1) { return ((BYTE)~b1 & 15u) + 3; }
    // Bits 3..0 of the left pixel are byte bits 1, 3, 5, 7; of the right pixel 0, 2, 4, 6.
    static BYTE pixels(BYTE b) {
        BYTE left = (BYTE)((b << 2 & 8) | (b >> 1 & 4) | (b >> 4 & 2) | (b >> 7 & 1));
        BYTE right = (BYTE)((b << 3 & 8) | (b & 4) | (b >> 3 & 2) | (b >> 6 & 1));
        return (BYTE)(left << 4 | right);
    }
};

uint32_t line_count(const lfg_state& st) { return st.layout == 1 ? st.rows : st.units; }
uint32_t line_length(const lfg_state& st) { return st.layout == 1 ? 4 * st.units : 4 * st.rows; }

// The dry run: the lines' tokens must use the packed data exactly.
template <class Coding>
bool lfg_scan(bytestream& s, const lfg_state& st) {
    s.seek(data_start, SEEK_FROM_START);
    int64_t left = (int64_t)s.size() - data_start;
    int64_t owed = 0;
    BYTE flags = 0;
    int flag_bits = 0;
    for (uint32_t line = 0; line < line_count(st); line++) {
        owed += line_length(st);
        while (owed > 0) {
            if (flag_bits == 0) {
                if (left < 1) return false;
                flags = Coding::flag(s.read_byte());
                left--;
                flag_bits = 8;
            }
            bool literal = (flags & 0x80) != 0;
            flags = (BYTE)(flags << 1);
            flag_bits--;
            if (literal) {
                if (left < 1) return false;
                s.read_byte();
                left--;
                owed--;
            } else {
                if (left < 2) return false;
                BYTE b0 = s.read_byte(), b1 = s.read_byte();
                left -= 2;
                owed -= Coding::length(b0, b1);
            }
        }
    }
    return left == 0;
}

bool lfg_scan_plain(bytestream& s, const lfg_state& st) { return lfg_scan<plain_coding>(s, st); }
bool lfg_scan_inverted(bytestream& s, const lfg_state& st) { return lfg_scan<inverted_coding>(s, st); }

// The unpacked bytes one at a time, each into the ring as history; a token may run on into the next line.
template <class Coding>
struct lfg_source {
    bytestream& s;
    BYTE ring[ring_size] = {};
    uint32_t w = LZSS_RING_START;
    BYTE flags = 0;
    int flag_bits = 0;
    uint32_t copy_from = 0, copy_left = 0;

    BYTE next() {
        BYTE v;
        if (copy_left == 0) {
            if (flag_bits == 0) {
                flags = Coding::flag(s.read_byte());
                flag_bits = 8;
            }
            bool literal = (flags & 0x80) != 0;
            flags = (BYTE)(flags << 1);
            flag_bits--;
            if (literal) {
                v = Coding::literal(s.read_byte());
                ring[w] = v;
                w = (w + 1) & (ring_size - 1);
                return v;
            }
            BYTE b0 = s.read_byte(), b1 = s.read_byte();
            copy_from = Coding::position(b0, b1) & (ring_size - 1);
            copy_left = Coding::length(b0, b1);
        }
        v = ring[copy_from];
        copy_from = (copy_from + 1) & (ring_size - 1);
        copy_left--;
        ring[w] = v;
        w = (w + 1) & (ring_size - 1);
        return v;
    }
};

template <class Coding>
ERRCODE lfg_decode(bytestream& s, const lfg_state& st, _callbackinfo* cb, BYTE** bits) {
    const uint32_t units = st.units, rows = st.rows, stride = 4 * units;
    BYTE* block;
    ERRCODE r = alloc_pixel_block(8 * (int64_t)units, rows, 4, &block);
    if (r != ERR_OK) return r;
    const uint32_t length = line_length(st);
    BYTE* line = heap_alloc(length);
    if (!line) {
        heap_free(block);
        return ERR_NO_MEMORY;
    }
    lfg_source<Coding> src{s};
    s.seek(data_start, SEEK_FROM_START);
    progress_reporter reporter((int)line_count(st), 16, cb);
    for (uint32_t i = 0; i < line_count(st); i++) {
        if (reporter.update((int)i, false)) {
            r = ERR_CANCELLED;
            break;
        }
        for (uint32_t k = 0; k < length; k++) line[k] = Coding::pixels(src.next());
        if (st.layout == 1) {
            memcpy(bottom_up_row(block, stride, rows, i), line, length);
        } else {
            for (uint32_t j = 0; j < rows; j++) {
                BYTE* out = bottom_up_row(block, stride, rows, j) + 4 * i;
                for (int b = 0; b < 4; b++) out[b] = line[b * rows + j];
            }
        }
    }
    heap_free(line);
    if (r != ERR_OK) {
        heap_free(block);
        return r;
    }
    *bits = block;
    return ERR_OK;
}

ERRCODE lfg_decode_plain(bytestream& s, const lfg_state& st, _callbackinfo* cb, BYTE** bits) {
    return lfg_decode<plain_coding>(s, st, cb, bits);
}
ERRCODE lfg_decode_inverted(bytestream& s, const lfg_state& st, _callbackinfo* cb, BYTE** bits) {
    return lfg_decode<inverted_coding>(s, st, cb, bits);
}

struct lfg_format {
    using header_type = lfg_state;

    static bool check_picture(bytestream& s, lfg_state& st, _pixelinfo* info) {
        if (s.size() <= data_start) return false;
        char magic[8];
        BYTE palette[24];
        if (s.read(magic, 8) != 8 || memcmp(magic, lfg_signature, 8) != 0) return false;
        s.read(palette, sizeof(palette));
        uint32_t x0 = s.read_u16le();
        uint32_t y0 = s.read_u16le();
        uint32_t x1 = s.read_u16le();
        uint32_t y1 = s.read_u16le();
        uint32_t layout = s.read_byte();
        uint32_t transparent = s.read_byte();
        s.read_u16le();
        uint32_t unpacked = s.read_u32le();
        if (x1 < x0 || y1 < y0) return false;
        uint32_t units = x1 - x0 + 1, rows = y1 - y0 + 1;
        if (units > 80 || x0 + units > 80 || rows > 400 || y1 + 1 > 400 || layout > 1 ||
            (transparent > 15 && transparent != 0xFF) || (uint64_t)4 * units * rows != unpacked)
            return false;
        st.layout = (uint8_t)layout;
        st.units = units;
        st.rows = rows;
        if (lfg_scan_plain(s, st))
            st.coding = LFG_PLAIN;
        else if (lfg_scan_inverted(s, st))
            st.coding = LFG_INVERTED;
        else
            return false;
        s.seek(data_start, SEEK_FROM_START);
        if (info) {
            info->left = (LONG)(8 * x0);
            info->top = (LONG)y0;
            info->header.biWidth = (LONG)(8 * units);
            info->header.biHeight = (LONG)rows;
            memset(info->palette, 0, sizeof(info->palette));
            for (int k = 0; k < 8; k++) {
                BYTE b0 = palette[3 * k], b1 = palette[3 * k + 1], b2 = palette[3 * k + 2];
                info->palette[2 * k] = RGBQUAD{(BYTE)((b1 >> 4) * 17), (BYTE)((b0 & 15) * 17), (BYTE)((b0 >> 4) * 17), 0};
                info->palette[2 * k + 1] = RGBQUAD{(BYTE)((b2 & 15) * 17), (BYTE)((b2 >> 4) * 17), (BYTE)((b1 & 15) * 17), 0};
            }
            if (st.coding == LFG_PLAIN && transparent != 0xFF) {
                info->transparent[0] = (BYTE)transparent;
                info->transparent[3] = 0;
            } else {
                info->transparent[3] = 0xFF;
            }
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, lfg_state&, _pixelinfo* info) { fill_pixelinfo_4bit_keep(info); }

    static ERRCODE decode_picture(bytestream& s, lfg_state& st, _pixelinfo*, _callbackinfo* cb, BYTE** bits) {
        return st.coding == LFG_PLAIN ? lfg_decode_plain(s, st, cb, bits) : lfg_decode_inverted(s, st, cb, bits);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(lfg_format)
