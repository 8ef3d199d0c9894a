// PT1 pictures: 24-bit rows packed with LZSS over a 4096-byte ring that starts filled with fixed patterns.
//
//   0    u32 0
//   4    u32 0xFFFFFFFF
//   8    x, y            u32 each, 0..1023
//   16   width, height   u32 each, 1..1024; x + width and y + height at most 1024
//   24   not examined, 8 bytes
//   32   LZSS stream, ending exactly at the end of the file: width x height pixels of blue, green, red, the top
//        row first
//
// The stream: a flag byte gives the next 8 items from bit 0 up; 1 is a literal byte, 0 a reference b1, b2 to
// ring position b1 | (b2 & 0xF0) << 4 of length (b2 & 15) + 3, copied a byte at a time through the ring (write
// position from 4078 on), so it may repeat what it has just written. The ring starts as:
//   0-3327     13 bytes of each value 0..255      3840-3967  128 bytes of 0
//   3328-3583  0, 1, .., 255                      3968-4077  110 bytes of 0x20
//   3584-3839  255, 254, .., 0                    4078-4095  18 bytes of 0
//
// Failures: ERR_NOT_SUPPORTED for a file of 32 bytes or less, any header rule, and a stream that does not unpack
// to exactly the picture or does not end with the file; ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "lzss.h"
#include "progress.h"

namespace {

constexpr uint32_t header_size = 32;
constexpr uint32_t ring_size = 4096;
constexpr uint32_t ring_mask = ring_size - 1;

void prefill_ring(BYTE ring[ring_size]) {
    for (uint32_t v = 0; v < 256; v++) memset(ring + 13 * v, (int)v, 13);
    for (uint32_t v = 0; v < 256; v++) {
        ring[3328 + v] = (BYTE)v;
        ring[3584 + v] = (BYTE)(255 - v);
    }
    memset(ring + 3840, 0, 128);
    memset(ring + 3968, 0x20, 110);
    memset(ring + LZSS_RING_START, 0, ring_size - LZSS_RING_START);
}

// Walks the items from offset 32 without output, until they give `total` bytes or more: they must give exactly
// that and end exactly at the end of the file.
bool validate_pt1_stream(bytestream& s, uint32_t width, uint32_t height) {
    const uint64_t total = 3ull * width * height;
    uint64_t count = 0;
    s.seek(header_size, SEEK_FROM_START);
    while (count < total && s.error() == 0) {
        uint32_t flags = s.read_byte();
        for (int bit = 0; bit < 8 && count < total; bit++, flags >>= 1) {
            if (flags & 1) {
                s.read_byte();
                count++;
            } else {
                s.read_byte();
                count += (s.read_byte() & 15u) + 3;
            }
        }
    }
    return s.error() == 0 && s.tell() == s.size() && count == total;
}

// The decoder's state between rows: the ring and where the items stand.
struct pt1_unpacker {
    BYTE ring[ring_size];
    uint32_t pos = LZSS_RING_START;
    uint32_t flags = 0;
    int flag_bits = 0;    // items the flag byte in hand still describes
    uint32_t pending = 0; // bytes written to the ring and not yet handed to a row

    void item(bytestream& s) {
        if (flag_bits == 0) {
            flags = s.read_byte();
            flag_bits = 8;
        }
        const bool literal = flags & 1;
        flags >>= 1;
        flag_bits--;
        if (literal) {
            ring[pos] = s.read_byte();
            pos = (pos + 1) & ring_mask;
            pending++;
            return;
        }
        const uint32_t b1 = s.read_byte(), b2 = s.read_byte();
        uint32_t from = b1 | (b2 & 0xF0u) << 4;
        const uint32_t n = (b2 & 15u) + 3;
        for (uint32_t i = 0; i < n; i++) {
            ring[pos] = ring[from];
            pos = (pos + 1) & ring_mask;
            from = (from + 1) & ring_mask;
        }
        pending += n;
    }
};

struct pt1_format {
    static bool check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= header_size) return false;
        uint32_t head[6];
        for (uint32_t& v : head) v = s.read_u32le();
        const uint32_t x = head[2], y = head[3], width = head[4], height = head[5];
        if (head[0] != 0 || head[1] != 0xFFFFFFFF || x > 1023 || y > 1023 || width < 1 || width > 1024 ||
            height < 1 || height > 1024 || x + width > 1024 || y + height > 1024)
            return false;
        if (info) {
            place_picture(info, x, y, width, height);
            info->transparent[3] = 0xFF;
        }
        bool ok = validate_pt1_stream(s, width, height);
        s.seek(header_size, SEEK_FROM_START);
        return ok;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_24bit(info); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth;
        const uint32_t height = (uint32_t)info->header.biHeight;
        const uint32_t row_bytes = 3 * width;  // at most 3072: a row and the item that ends it fit in the ring
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 24, bits, &stride);
        if (r != ERR_OK) return r;
        pt1_unpacker u;
        prefill_ring(u.ring);
        uint32_t row_at = LZSS_RING_START;  // ring position of the next row's first byte
        progress_reporter reporter((int)height, 16, cb);
        uint32_t rows = 0;
        while (rows < height) {
            if (reporter.update((int)rows, false)) return ERR_CANCELLED;
            while (u.pending < row_bytes) u.item(s);
            while (u.pending >= row_bytes && rows < height) {
                BYTE* out = bottom_up_row(*bits, stride, height, rows);
                const uint32_t first = ring_size - row_at < row_bytes ? ring_size - row_at : row_bytes;
                memcpy(out, u.ring + row_at, first);
                memcpy(out + first, u.ring, row_bytes - first);
                row_at = (row_at + row_bytes) & ring_mask;
                u.pending -= row_bytes;
                rows++;
            }
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(pt1_format)
