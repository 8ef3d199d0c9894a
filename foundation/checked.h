// Size arithmetic on values from files, and the one allocation rule every plug-in follows.
#pragma once

#include <cstdint>

#include "plugin_api.h"

// Blocks larger than this cannot be had on the 32-bit target; both targets refuse them alike.
constexpr uint64_t MAX_BLOCK_SIZE = 0x7FFFFFFF;

// Overflow-checked helpers: false when the result does not fit (or exceeds MAX_BLOCK_SIZE for *_size).
inline bool checked_add(uint64_t a, uint64_t b, uint64_t* out) {
    if (a > UINT64_MAX - b) return false;
    *out = a + b;
    return true;
}
inline bool checked_mul(uint64_t a, uint64_t b, uint64_t* out) {
    if (a != 0 && b > UINT64_MAX / a) return false;
    *out = a * b;
    return true;
}
inline bool size_add(uint64_t a, uint64_t b, uint64_t* out) {
    return checked_add(a, b, out) && *out <= MAX_BLOCK_SIZE;
}
inline bool size_mul(uint64_t a, uint64_t b, uint64_t* out) {
    return checked_mul(a, b, out) && *out <= MAX_BLOCK_SIZE;
}

// Saturating forms, for header values compared with what a file holds: an absurd size compares as larger than
// any window instead of wrapping to a small one.
inline uint64_t saturating_add(uint64_t a, uint64_t b) {
    uint64_t r;
    return checked_add(a, b, &r) ? r : UINT64_MAX;
}
inline uint64_t saturating_mul(uint64_t a, uint64_t b) {
    uint64_t r;
    return checked_mul(a, b, &r) ? r : UINT64_MAX;
}

// Whether [offset, offset + length) lies inside a window of `window` bytes, without wrapping.
inline bool range_fits(uint64_t offset, uint64_t length, uint64_t window) {
    return offset <= window && length <= window - offset;
}

// Bytes of one pixel row in 64 bits: ceil(width * bits / 8), and that rounded up to 4. Exact whenever
// width * bits fits in 64 bits (always for a 32-bit width); for comparing with what a file holds.
inline void row_sizes(uint64_t width, uint32_t bits, uint64_t* row, uint64_t* stride) {
    const uint64_t total = width * bits;
    *row = total / 8 + (total % 8 != 0);
    *stride = (*row + 3) & ~uint64_t{3};
}
// The same for a row of a block to allocate: false when width * bits overflows or the padded row passes
// MAX_BLOCK_SIZE. Inline, so that a host can use the same formula without linking the foundation.
inline bool row_bytes(uint64_t width, uint32_t bit_count, uint32_t* row, uint32_t* stride) {
    uint64_t bits, r, s;
    if (!checked_mul(width, bit_count, &bits)) return false;
    row_sizes(width, bit_count, &r, &s);
    if (s > MAX_BLOCK_SIZE) return false;
    if (row) *row = (uint32_t)r;
    if (stride) *stride = (uint32_t)s;
    return true;
}

// Zero-filled block from the process heap; null when n is above MAX_BLOCK_SIZE or the heap refuses.
BYTE* heap_alloc(uint64_t n);
// a * b bytes, checked as above.
BYTE* heap_alloc_array(uint64_t count, uint64_t element_size);
void heap_free(void* block);

// A zero-filled pixel block of height rows of the stride for width and bit_count; the block's size in
// *block_size. ERR_NO_MEMORY when the size does not fit, when it would pass what is left of the thread's open
// picture_total (below), or when the heap refuses.
ERRCODE alloc_pixel_block(int64_t width, int64_t height, uint32_t bit_count, BYTE** bits, uint32_t* stride = nullptr,
                          uint32_t* block_size = nullptr);
// The same block for a decoder's own work (a canvas that pictures are cut from, freed before the request ends):
// no picture, so no picture_total is charged for it.
ERRCODE alloc_work_block(int64_t width, int64_t height, uint32_t bit_count, BYTE** bits, uint32_t* stride = nullptr);

// The pictures of one multi-picture request together stay within MAX_PICTURE_TOTAL bytes, as one picture stays
// within MAX_BLOCK_SIZE, on both targets: a file of a few kilobytes may otherwise name the same large picture
// thousands of times. The multi-picture frame opens a picture_total on its thread for the decode; while it is
// open, alloc_pixel_block charges every block to it and refuses one that would pass what is left.
constexpr uint64_t MAX_PICTURE_TOTAL = MAX_BLOCK_SIZE;

class picture_total {
public:
    picture_total();
    ~picture_total();
    picture_total(const picture_total&) = delete;
    picture_total& operator=(const picture_total&) = delete;

    // False when the system had no thread-local slot for it: then nothing would hold the pictures, and the
    // request is refused.
    bool in_force() const { return held; }

    // Whether `bytes` more picture bytes fit in what is left of the thread's open total (in MAX_PICTURE_TOTAL
    // when none is open): for a decoder that knows its pictures' sizes before it makes them, to refuse before it
    // does any work.
    static bool allows(uint64_t bytes);
    // Takes `bytes` from the thread's open total (at most what is left), as alloc_pixel_block does for each block
    // it makes after allows() said yes.
    static void charge(uint64_t bytes);

private:
    uint64_t left;
    picture_total* outer;  // the total open before this one on the thread, back in force when this one closes
    bool held;  // the thread's slot names this total
};
