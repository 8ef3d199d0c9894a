// Kernel32 stand-ins for the process heap: the C allocator, so that a host frees every block with free().
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "win32_layer.h"

// The bytes between a block's requested size and its usable size are kept zero for blocks this layer hands
// out, so that a later HEAP_ZERO_MEMORY growth (which only knows the usable size) zero-fills exactly the part
// beyond the old size, as HeapReAlloc does.
static void clear_tail(void* block, size_t bytes) {
    size_t usable = malloc_usable_size(block);
    if (usable > bytes) memset(static_cast<char*>(block) + bytes, 0, usable - bytes);
}

static char g_process_heap;

// GetProcessHeap: any non-null constant; the heap functions ignore it.
extern "C" HANDLE GetProcessHeap(void) { return &g_process_heap; }

// HeapAlloc: calloc(1, n) with HEAP_ZERO_MEMORY, else malloc(n); n == 0 gives a valid (unique) block.
// Null on failure without setting the last error, as HeapAlloc does without HEAP_GENERATE_EXCEPTIONS.
extern "C" LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes) {
    size_t n = bytes ? bytes : 1;
    void* p = (flags & HEAP_ZERO_MEMORY) ? calloc(1, n) : malloc(n);
    if (p) clear_tail(p, bytes);
    return p;
}

// HeapReAlloc: realloc; with HEAP_ZERO_MEMORY the part beyond the old size is zero. A null block fails
// (null), as in Windows. HEAP_REALLOC_IN_PLACE_ONLY succeeds only when the block need not move.
// The old size is malloc_usable_size (exact for blocks from HeapAlloc, see clear_tail).
extern "C" LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, size_t bytes) {
    if (!block) return nullptr;
    size_t n = bytes ? bytes : 1;
    size_t old_usable = malloc_usable_size(block);
    void* p;
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) {
        if (n > old_usable) return nullptr;
        p = block;
    } else {
        p = realloc(block, n);
        if (!p) return nullptr;
    }
    if ((flags & HEAP_ZERO_MEMORY) && bytes > old_usable)
        memset(static_cast<char*>(p) + old_usable, 0, bytes - old_usable);
    clear_tail(p, bytes);
    return p;
}

// HeapFree: free; a null block is accepted (TRUE).
extern "C" BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    free(block);
    return TRUE;
}
