// Checked sizes and the heap blocks built from them.
#include "checked.h"

BYTE* heap_alloc(uint64_t n) {
    if (n > MAX_BLOCK_SIZE) return nullptr;
    // A zero-byte request still gets a block of its own, so that null always means failure.
    return (BYTE*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n ? (size_t)n : 1);
}

BYTE* heap_alloc_array(uint64_t count, uint64_t element_size) {
    uint64_t n;
    if (!size_mul(count, element_size, &n)) return nullptr;
    return heap_alloc(n);
}

void heap_free(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

ERRCODE alloc_pixel_block(int64_t width, int64_t height, uint32_t bit_count, BYTE** bits, uint32_t* stride,
                          uint32_t* block_size) {
    uint32_t s;
    uint64_t n;
    *bits = nullptr;
    if (width < 0 || height < 0 || !row_bytes((uint64_t)width, bit_count, nullptr, &s) ||
        !size_mul(s, (uint64_t)height, &n))
        return ERR_NO_MEMORY;
    *bits = heap_alloc(n);
    if (!*bits) return ERR_NO_MEMORY;
    if (stride) *stride = s;
    if (block_size) *block_size = (uint32_t)n;
    return ERR_OK;
}
