// The IPF byte code, which ipf-pic and ipq-multi decode, and the RIFF chunks both files open with.
//
// Code bytes c, a row at a time, each row built at offset 32768 of a window:
//   0..13    m, v   (c << 8) + m + 1 bytes of value v (a fill of at most 3584 bytes)
//   14              the byte 14
//   15              end of the picture: the rows not reached stay 0
//   16..31   m, n   n + 1 bytes copied from ((c & 15) << 8 | m) + 1 bytes back, moved as one block (as memmove
//                   moves them: where the source reaches the write position it reads the window as it stood)
//   32..255         the byte c - 16
// Whenever the row holds width bytes or more, its first width bytes are the next output row and the window
// moves left by width bytes (its last width bytes keep their contents); bytes past the row start the next one.
// Code that ends early reads zero bytes: one-byte fills of 0.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "progress.h"

// The window the rows are built in. Its logical size is max(65536, 32768 + widest row + 3583): a row holds at
// most width - 1 bytes when a code starts and a fill adds at most 3584, and a copy reaches at most 4096 back
// from offset 32768. It lies in a block twice that size, so moving it left costs a row's bytes, not the window's.
class ipf_window {
public:
    ipf_window() = default;
    ipf_window(const ipf_window&) = delete;
    ipf_window& operator=(const ipf_window&) = delete;
    ~ipf_window();

    // Room for rows of `width` bytes, keeping what the window holds; ERR_OK or ERR_NO_MEMORY.
    ERRCODE fit(uint32_t width);
    // The window's logical size and its bytes, for tests.
    uint32_t size() const { return window_size; }
    const BYTE* contents() const { return block + base; }

    // Decodes `height` rows of `width` bytes (width fitted first) from the stream's position into block, whose
    // rows are `stride` apart and bottom-up: the first decoded row is the block's last. With a reporter, it
    // reports 0 first and then the number of rows done before each row. ERR_OK (also after code 15) or
    // ERR_CANCELLED.
    ERRCODE decode_rows(bytestream& s, uint32_t width, uint32_t height, BYTE* block, uint32_t stride,
                        progress_reporter* reporter);

private:
    BYTE* at(uint32_t offset) { return block + base + offset; }
    void move_left(uint32_t n);

    BYTE* block = nullptr;
    uint32_t window_size = 0;  // the logical window
    uint32_t base = 0;         // where it starts in block, which holds 2 x window_size bytes
};

// The chunks both RIFF files open with: "RIFF", a u32 equal to the file size - 8, the 8-byte form ("IPF fmt "
// or "IPQ fmt "), a u32 F and F bytes of format data, then "pal " (with skip_gap, when the 4 bytes there are
// something else, 22 further bytes are skipped and the next 4 must be "pal "), a u32 P and P bytes of palette
// chunk, which must end within the file. Leaves the stream at the palette chunk's first byte and gives P;
// false when any rule fails. Positions are reckoned in 64 bits.
bool ipf_find_palette(bytestream& s, const char form[8], bool skip_gap, uint32_t* palette_size);

// The palette chunk of `size` bytes at the stream's position: 4 bytes not used, 32 bytes of presence flags (bit
// 7 of each byte first), then red, green, blue for each present entry in index order. Every entry is cleared
// first; one absent, or whose flag or colour lies beyond the chunk, stays black. The stream ends past the chunk.
void ipf_read_palette(bytestream& s, uint32_t size, RGBQUAD palette[256]);
