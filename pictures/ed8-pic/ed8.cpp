// ED8 pictures: 256 colours, coded in "CX" byte blocks or as a bit stream of literals and neighbour copies.
//
//   0   ".8Bit" 8D 5D 8C CB     9 bytes
//   10  coding                  0 = bit stream, else "CX" blocks
//   14  width, height           u16 each, 1..0x7FFF
//   18  palette entries N       u16, 1..256
//   20  extra bytes E           u16, skipped
//   22  data size D             u32; a multiple of 4 for the bit stream
//   26  palette                 N x (blue, green, red), then E bytes, then D bytes of data to the end of the file
//
// Blocks: 10-byte header "CX" .. .. .. .. B(u16 at 6) .. .., then B bytes. The blocks only frame the data: a
// literal byte or a 0xFF escape (distance, count) may straddle two blocks. Bit stream (32-bit words, bit 0 first):
// a literal byte, then 1 = another literal, 0 = a chain of copies from 14 neighbours ended by a repeated code.
//
// Failures: ERR_NOT_SUPPORTED for any header or size rule, ERR_NO_MEMORY, ERR_CANCELLED. Data that runs out
// leaves the rest of the picture black.
#include <algorithm>
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "ed8_codes.h"
#include "frames.h"
#include "fixed_fill.h"
#include "le_loads.h"
#include "progress.h"

namespace {

const BYTE ed8_signature[9] = {'.', '8', 'B', 'i', 't', 0x8D, 0x5D, 0x8C, 0xCB};
constexpr uint32_t header_size = 26;
constexpr uint32_t block_header_size = 10;
constexpr uint32_t block_ring_size = 4096;

struct ed8_header {
    uint8_t coding = 0;  // 0: bit stream
};

// Pixels in row order, top row first, into the bottom-up block and the ring; reports each finished row.
struct pixel_sink {
    BYTE* block;
    uint32_t stride;
    uint32_t width, height;
    BYTE* ring;
    uint32_t ring_mask;
    uint32_t p = 0;  // ring position
    uint32_t x = 0, y = 0;
    BYTE* row;
    progress_reporter* reporter;
    bool cancelled = false;

    pixel_sink(BYTE* block_, uint32_t stride_, uint32_t width_, uint32_t height_, BYTE* ring_, uint32_t ring_size,
               progress_reporter* reporter_)
        : block(block_), stride(stride_), width(width_), height(height_), ring(ring_), ring_mask(ring_size - 1),
          row(bottom_up_row(block_, stride_, height_, 0)), reporter(reporter_) {}

    bool done() const { return y >= height || cancelled; }

    void put(BYTE v) {
        ring[p] = v;
        row[x] = v;
        advance(1);
    }

    // Copies count pixels from distance back in the ring, as if one at a time so that an overlap repeats them;
    // stops at the end of the picture.
    void copy(uint32_t distance, uint64_t count) {
        const uint32_t size = ring_mask + 1;
        if (distance == 0 || distance >= size) {
            // Only the narrowest pictures get these: the source is the target or lies ahead of it.
            uint32_t src = (p - distance) & ring_mask;
            for (uint64_t k = 0; k < count && !done(); k++) {
                put(ring[src]);
                src = (src + 1) & ring_mask;
            }
            return;
        }
        // A piece at a time, since one copy may fill the whole picture. The run repeats with period distance
        // from distance pixels before its start, so a piece may reach back any multiple of distance up to what
        // the run has made plus distance: its sources are then made before it (or, where the ring wrapped,
        // lie ahead of the target and are read before they are written, as memmove keeps them). A piece stays
        // clear of the ring's end at source and target, and inside the row.
        for (uint64_t made = 0; made < count && !done();) {
            uint64_t back = (made + distance) / distance * distance;
            if (back >= size) back = (size - 1) / distance * distance;
            const uint32_t src = (p - (uint32_t)back) & ring_mask;
            uint64_t m = count - made;
            m = std::min<uint64_t>(m, back);
            m = std::min<uint64_t>(m, width - x);
            m = std::min<uint64_t>(m, size - p);
            m = std::min<uint64_t>(m, size - src);
            memmove(ring + p, ring + src, (size_t)m);
            memcpy(row + x, ring + p, (size_t)m);
            made += m;
            advance((uint32_t)m);
        }
    }

private:
    // n pixels were stored at p and x, n no more than the rest of the row.
    void advance(uint32_t n) {
        p = (p + n) & ring_mask;
        x += n;
        if (x < width) return;
        x = 0;
        if (++y >= height) return;
        row -= stride;
        if (reporter->update((int)y, false)) cancelled = true;
    }
};

// The data bytes of the "CX" blocks in order, without their headers.
struct block_reader {
    lsb_bitstream32_rev& s;
    uint32_t left = 0;  // data bytes left in the current block

    // False when the data has run out.
    bool next(BYTE* v) {
        while (left == 0) {
            BYTE head[block_header_size];
            // A window may reach past the end of its file (a shortcut can name one): what counts is what was read.
            if (s.remaining() < (int32_t)block_header_size || s.read(head, block_header_size) != block_header_size)
                return false;
            left = load_u16le(head + 6);
        }
        if (s.remaining() <= 0) return false;
        *v = s.read_byte();
        left--;
        return true;
    }
};

ERRCODE decode_blocks(lsb_bitstream32_rev& s, pixel_sink& out) {
    block_reader in{s};
    BYTE c, distance, count;
    while (!out.done() && in.next(&c)) {
        if (c != 0xFF) {
            out.put(c);
            continue;
        }
        if (!in.next(&distance) || !in.next(&count)) break;
        out.copy(distance, (uint64_t)count + 3);
    }
    return out.cancelled ? ERR_CANCELLED : ERR_OK;
}

ERRCODE decode_bits(lsb_bitstream32_rev& s, pixel_sink& out) {
    const int64_t w = out.width;
    // Back distances of the P14 codes; W - 2 and W - 1 may be 0 or negative for the narrowest pictures, which
    // only moves the source forward inside the ring.
    const int64_t distances[14] = {1,     w,         2,         w + 1,     w - 1,     2 * w, w + 2,
                                   w - 2, 2 * w + 2, 2 * w + 1, 2 * w - 1, 2 * w - 2, 3 * w, 3 * w + 1};
    const int cap = length_code_cap((uint64_t)out.width * out.height);
    while (!out.done()) {
        // From zero bits alone come a pixel 0 and a copy of it, over and over: once the data has ended, the rest
        // of the picture is the zeros the block already holds, and making it pixel by pixel would cost work out
        // of all proportion to the file.
        if (s.only_zeros_left()) break;
        out.put((BYTE)s.read_bits(8));
        if (out.done() || s.read_bit() == 1) continue;
        unsigned c = read_position_code14(s);
        for (;;) {
            uint64_t count = (uint64_t)read_length_code(s, cap) + (c > 1 ? 2 : 1);
            out.copy((uint32_t)distances[c], count);
            if (out.done()) break;
            unsigned next = read_position_code14(s);
            if (next == c) break;
            c = next;
        }
    }
    return out.cancelled ? ERR_CANCELLED : ERR_OK;
}

struct ed8_format {
    using stream_type = lsb_bitstream32_rev;
    using header_type = ed8_header;

    static bool check_picture(lsb_bitstream32_rev& s, ed8_header& h, _pixelinfo* info) {
        uint32_t size = s.size();
        if (size <= header_size) return false;
        BYTE head[14];
        s.seek(0, SEEK_FROM_START);
        if (s.read(head, sizeof(head)) != sizeof(head) || memcmp(head, ed8_signature, 9) != 0) return false;
        h.coding = head[10];
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        uint32_t entries = s.read_u16le();
        uint32_t extra = s.read_u16le();
        uint32_t data_size = s.read_u32le();
        if (width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF || entries < 1 || entries > 256)
            return false;
        if (h.coding == 0 && data_size % 4 != 0) return false;
        uint64_t data_start = (uint64_t)header_size + 3 * entries + extra;
        if (data_start + data_size != size) return false;
        if (h.coding != 0) {
            uint64_t pos = data_start;
            s.seek(pos, SEEK_FROM_START);
            while (pos < size) {
                BYTE block[block_header_size];
                if (size - pos <= block_header_size) return false;
                if (s.read(block, block_header_size) != block_header_size || block[0] != 'C' || block[1] != 'X')
                    return false;
                uint32_t length = load_u16le(block + 6);
                pos += block_header_size;
                if (length > size - pos) return false;
                pos += length;
                s.seek(pos, SEEK_FROM_START);
            }
        }
        if (info) {
            s.seek(header_size, SEEK_FROM_START);
            info->left = 0;
            info->top = 0;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
            for (uint32_t i = 0; i < entries; i++) {
                info->palette[i].rgbBlue = s.read_byte();
                info->palette[i].rgbGreen = s.read_byte();
                info->palette[i].rgbRed = s.read_byte();
                info->palette[i].rgbReserved = 0;
            }
            s.seek(extra, SEEK_FROM_CURRENT);
            s.drop_bits();
        }
        return true;
    }

    static void fill_pixelinfo(lsb_bitstream32_rev&, ed8_header&, _pixelinfo* info) { fill_pixelinfo_8bit(info); }

    static ERRCODE decode_picture(lsb_bitstream32_rev& s, ed8_header& h, _pixelinfo* info, _callbackinfo* cb,
                                  BYTE** bits) {
        uint32_t width = (uint32_t)info->header.biWidth;
        uint32_t height = (uint32_t)info->header.biHeight;
        BYTE* block;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 8, &block, &stride);
        if (r != ERR_OK) return r;
        // The bit coding reaches back up to 3W + 1 pixels; its ring keeps at least 5 rows.
        uint32_t ring_size = block_ring_size;
        if (h.coding == 0)
            while (ring_size < 5 * width) ring_size *= 2;
        BYTE* ring = heap_alloc(ring_size);
        if (!ring) {
            heap_free(block);
            return ERR_NO_MEMORY;
        }
        progress_reporter reporter((int)height, 16, cb);
        reporter.update(0, false);
        pixel_sink out(block, stride, width, height, ring, ring_size, &reporter);
        r = h.coding == 0 ? decode_bits(s, out) : decode_blocks(s, out);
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

VMX_PICTURE_EXPORTS(ed8_format)
