// The IPF byte code and the RIFF chunks of the IPF and IPQ files.
#include "ipf_codes.h"

#include <cstring>

#include "checked.h"
#include "le_loads.h"
#include "pixelinfo.h"

namespace {

constexpr uint32_t row_start = 32768;     // where each row is built
constexpr uint32_t longest_fill = 3584;   // (13 << 8) + 255 + 1
constexpr uint32_t least_window = 65536;

}  // namespace

ipf_window::~ipf_window() { heap_free(block); }

ERRCODE ipf_window::fit(uint32_t width) {
    // width < 2^32, so the sum fits in 64 bits; the block is twice the window.
    uint64_t wanted = (uint64_t)row_start + width + longest_fill - 1;
    if (wanted < least_window) wanted = least_window;
    if (wanted <= window_size) return ERR_OK;
    uint64_t doubled;
    if (!size_mul(wanted, 2, &doubled)) return ERR_NO_MEMORY;
    BYTE* grown = heap_alloc(doubled);
    if (!grown) return ERR_NO_MEMORY;
    if (block) memcpy(grown, block + base, window_size);
    heap_free(block);
    block = grown;
    base = 0;
    window_size = (uint32_t)wanted;
    return ERR_OK;
}

void ipf_window::move_left(uint32_t n) {
    // n is a row width, below window_size: after a reset the window and the tail copy fit in the block.
    if ((uint64_t)base + window_size + n > 2 * (uint64_t)window_size) {
        memmove(block, block + base, window_size);
        base = 0;
    }
    // The last n bytes keep their contents: they are the old last n, copied to just past the window's end.
    memcpy(block + base + window_size, block + base + window_size - n, n);
    base += n;
}

ERRCODE ipf_window::decode_rows(bytestream& s, uint32_t width, uint32_t height, BYTE* out, uint32_t stride,
                                progress_reporter* reporter) {
    ERRCODE r = fit(width);
    if (r != ERR_OK) return r;
    if (reporter && reporter->update(0, false)) return ERR_CANCELLED;
    uint32_t k = 0;  // bytes of the row in hand; below width whenever a code starts
    uint32_t rows = 0;
    while (rows < height) {
        BYTE* here = at(row_start + k);
        if (s.remaining() <= 0) {
            // Past the data every code reads as a one-byte fill of 0: the row in hand ends in zeros, and the rows
            // after it are zero rows, which the block holds already. The window still moves as those fills would
            // move it, for a next frame's copies; but after window_size / width + 2 zero rows every byte of it is
            // one that further zero rows leave as it is (a zero, or a copy of one of its last width bytes, which
            // no longer change), so the moves stop there and the work follows the data, not the picture's size.
            // Each row is still reported as it would be, and the host may cancel at any of them.
            const uint64_t settled = window_size / width + 2;
            // n counts the rows from the one in hand (0); the window moves for n up to settled only.
            for (uint64_t n = 0; rows < height; rows++, n++) {
                if (reporter && reporter->update((int)rows, false)) return ERR_CANCELLED;
                if (n > settled) continue;
                if (n == 0) {
                    memset(at(row_start + k), 0, width - k);
                    memcpy(bottom_up_row(out, stride, height, rows), at(row_start), k);
                } else {
                    memset(at(row_start), 0, width);
                }
                move_left(width);
            }
            break;
        }
        uint32_t c = s.read_byte();
        if (c < 14) {
            uint32_t n = (c << 8) + s.read_byte() + 1;
            memset(here, s.read_byte(), n);
            k += n;
        } else if (c == 14) {
            *here = 14;
            k++;
        } else if (c == 15) {
            break;
        } else if (c < 32) {
            uint32_t distance = ((c & 15) << 8 | s.read_byte()) + 1;
            uint32_t n = (uint32_t)s.read_byte() + 1;
            // At most 4096 back from row_start, and 256 on: inside the window.
            memmove(here, here - distance, n);
            k += n;
        } else {
            *here = (BYTE)(c - 16);
            k++;
        }
        while (k >= width && rows < height) {
            if (reporter && reporter->update((int)rows, false)) return ERR_CANCELLED;
            memcpy(bottom_up_row(out, stride, height, rows), at(row_start), width);
            move_left(width);
            k -= width;
            rows++;
        }
    }
    return ERR_OK;
}

bool ipf_find_palette(bytestream& s, const char form[8], bool skip_gap, uint32_t* palette_size) {
    const uint64_t file_size = s.size();
    if (file_size <= 16 || s.seek(0, SEEK_FROM_START) != 0) return false;
    BYTE head[16];
    if (s.read(head, 16) != 16 || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, form, 8) != 0) return false;
    uint32_t riff_size = load_u32le(head + 4);
    if (riff_size != file_size - 8) return false;
    uint64_t pos = 20 + (uint64_t)s.read_u32le();
    BYTE tag[4];
    if (s.seek(pos, SEEK_FROM_START) != (int64_t)pos || s.read(tag, 4) != 4) return false;
    if (memcmp(tag, "pal ", 4) != 0) {
        pos += 4 + 22;
        if (!skip_gap || s.seek(pos, SEEK_FROM_START) != (int64_t)pos || s.read(tag, 4) != 4 ||
            memcmp(tag, "pal ", 4) != 0)
            return false;
    }
    uint32_t p = s.read_u32le();
    if (s.error() != 0 || !range_fits(pos + 8, p, file_size)) return false;
    *palette_size = p;
    return true;
}

void ipf_read_palette(bytestream& s, uint32_t size, RGBQUAD palette[256]) {
    // Flags and at most 256 colours: more of the chunk is never looked at.
    BYTE chunk[4 + 32 + 3 * 256] = {};
    const uint64_t start = (uint64_t)s.tell();
    uint32_t held = size < sizeof(chunk) ? size : (uint32_t)sizeof(chunk);
    held = s.read(chunk, held);
    memset(palette, 0, 256 * sizeof(RGBQUAD));
    uint32_t next = 36;  // the next colour's offset in the chunk
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t flag_at = 4 + i / 8;
        if (flag_at >= held || !(chunk[flag_at] & (0x80u >> (i % 8)))) continue;
        if (next + 3 <= held) {
            palette[i].rgbRed = chunk[next];
            palette[i].rgbGreen = chunk[next + 1];
            palette[i].rgbBlue = chunk[next + 2];
        }
        next += 3;
    }
    s.seek(start + size, SEEK_FROM_START);
}
