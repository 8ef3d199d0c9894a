// Size tails, unpacked member blocks and their writer.
#include "packed.h"

#include <cstring>

size_tail::size_tail(char letter, uint32_t value) {
    format_bounded(text, sizeof(text), "%c\n%u\n", letter, (unsigned)value);  // at most 13 bytes
}

ERRCODE write_member_block(const BYTE* block, uint32_t length, const char* out_dir, const char* member_name,
                           const _callbackinfo* cb, bool with_progress) {
    bytestream member(const_cast<_callbackinfo*>(cb));
    // Not owned: the caller frees the block.
    member.open_memory("", const_cast<BYTE*>(block), length, false, 0);
    // The memory stream starts at the block's first byte, so offset 0 and length copy the whole
    // block.
    return write_member_data(member, 0, length, out_dir, member_name, cb, with_progress);
}

BYTE* shrink_block(BYTE* block, uint32_t length) {
    // A length of 0 keeps the block as it is.
    if (length == 0) return block;
    BYTE* smaller = (BYTE*)HeapReAlloc(GetProcessHeap(), 0, block, length);
    // A failed HeapReAlloc leaves the old block allocated and in place, so the caller always keeps
    // one live pointer.
    return smaller ? smaller : block;
}

lzss_params ring_lzss(int32_t mode, const BYTE* start_pattern) {
    lzss_params p{};
    p.mode = mode;
    p.start = LZSS_RING_START;
    p.ring = start_pattern;
    return p;
}

BYTE* alloc_member(uint64_t size) { return size <= MAX_MEMBER_SIZE ? heap_alloc(size) : nullptr; }

ERRCODE unpack_lzss_member(bytestream& s, const lzss_params& p, uint32_t offset, uint32_t packed_size,
                           uint32_t unpacked_size, BYTE** out) {
    // This check comes before allocating: a 10-byte member that claims 200 MiB is refused without
    // touching the heap.
    if (unpacked_size > lzss_max_output(packed_size)) return ERR_NOT_SUPPORTED;
    BYTE* block = alloc_member(unpacked_size);
    if (!block) return ERR_NO_MEMORY;
    s.seek(offset, SEEK_FROM_START);
    const lzss_result r = lzss_decode(&s, &p, block, packed_size, unpacked_size);
    if (r != LZSS_OK) {
        heap_free(block);
        // Only the decoder's own out-of-memory maps to ERR_NO_MEMORY; every other decode failure
        // is a broken member.
        return r == LZSS_NO_MEMORY ? ERR_NO_MEMORY : ERR_NOT_SUPPORTED;
    }
    *out = block;
    return ERR_OK;
}
