// Checked sizes and the heap blocks built from them.
#include "checked.h"

#include <atomic>

#include "win.h"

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

namespace {

// The thread's open total sits in a TLS slot of the system's, which a plug-in takes when it opens its first
// total and gives back when it is unloaded: a thread_local variable would take room in the static TLS reserve
// that every plug-in loaded into a Linux host shares.
DWORD total_slot() {
    static const struct slot {
        DWORD index = TlsAlloc();
        ~slot() {
            if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
        }
    } s;
    return s.index;
}
// Set once the slot is taken: until then no total can be open, and a plug-in that never opens one (a picture
// or archive plug-in) never takes a slot.
std::atomic<bool> slot_taken{false};

picture_total* open_total() {
    if (!slot_taken.load(std::memory_order_acquire)) return nullptr;
    const DWORD slot = total_slot();
    return slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<picture_total*>(TlsGetValue(slot));
}

// The stride and size of a pixel block; false when they do not fit a block.
bool pixel_block_size(int64_t width, int64_t height, uint32_t bit_count, uint32_t* stride, uint64_t* size) {
    return width >= 0 && height >= 0 && row_bytes((uint64_t)width, bit_count, nullptr, stride) &&
           size_mul(*stride, (uint64_t)height, size);
}

}  // namespace

picture_total::picture_total() : left(MAX_PICTURE_TOTAL), outer(nullptr), held(false) {
    const DWORD slot = total_slot();
    if (slot == TLS_OUT_OF_INDEXES) return;
    slot_taken.store(true, std::memory_order_release);
    outer = static_cast<picture_total*>(TlsGetValue(slot));
    held = TlsSetValue(slot, this) != FALSE;
}

picture_total::~picture_total() {
    if (held) TlsSetValue(total_slot(), outer);
}

void picture_total::charge(uint64_t bytes) {
    if (picture_total* total = open_total()) total->left -= bytes < total->left ? bytes : total->left;
}

bool picture_total::allows(uint64_t bytes) {
    const picture_total* total = open_total();
    return bytes <= (total ? total->left : MAX_PICTURE_TOTAL);
}

namespace {

// A block of rows, charged to the open picture total when `charged`.
ERRCODE alloc_rows(int64_t width, int64_t height, uint32_t bit_count, bool charged, BYTE** bits, uint32_t* stride,
                   uint32_t* block_size) {
    uint32_t s;
    uint64_t n;
    *bits = nullptr;
    if (!pixel_block_size(width, height, bit_count, &s, &n) || (charged && !picture_total::allows(n)))
        return ERR_NO_MEMORY;
    *bits = heap_alloc(n);
    if (!*bits) return ERR_NO_MEMORY;
    if (charged) picture_total::charge(n);
    if (stride) *stride = s;
    if (block_size) *block_size = (uint32_t)n;
    return ERR_OK;
}

}  // namespace

ERRCODE alloc_pixel_block(int64_t width, int64_t height, uint32_t bit_count, BYTE** bits, uint32_t* stride,
                          uint32_t* block_size) {
    return alloc_rows(width, height, bit_count, true, bits, stride, block_size);
}

ERRCODE alloc_work_block(int64_t width, int64_t height, uint32_t bit_count, BYTE** bits, uint32_t* stride) {
    return alloc_rows(width, height, bit_count, false, bits, stride, nullptr);
}
