// Shortcut tails, the shortcut window, and member blocks written out.
#include "packed.h"

#include <cstring>

bool parse_tail_number(const char** p, const char* end, bool allow_minus, uint32_t* value) {
    const char* q = *p;
    const bool minus = allow_minus && q < end && *q == '-';
    if (minus) q++;
    uint64_t v = 0;
    for (; q < end && *q != '\n'; q++) {
        if (*q < '0' || *q > '9') return false;
        v = v * 10 + (uint64_t)(*q - '0');
        if (v > 0xFFFFFFFFu) return false;
    }
    if (q < end) q++;  // the LF
    *p = q;
    *value = minus ? (uint32_t)(0u - (uint32_t)v) : (uint32_t)v;
    return true;
}

bool parse_size_tail(const char* tail, uint32_t length, char letter, uint32_t* value) {
    if (length <= 3 || tail[0] != letter || tail[1] != '\n') return false;
    const char* p = tail + 2;
    const char* end = tail + length;
    return parse_tail_number(&p, end, false, value) && p == end && *value != 0;
}

size_tail::size_tail(char letter, uint32_t value) {
    format_bounded(text, sizeof(text), "%c\n%u\n", letter, (unsigned)value);  // at most 13 bytes
}

ERRCODE write_member_block(const BYTE* block, uint32_t length, const char* out_dir, const char* member_name,
                           const _callbackinfo* cb, bool with_progress) {
    bytestream member(const_cast<_callbackinfo*>(cb));
    // Not owned: the caller frees the block.
    member.open_memory("", const_cast<BYTE*>(block), length, false, 0);
    return write_member_data(member, 0, length, out_dir, member_name, cb, with_progress);
}

ERRCODE open_shortcut_window(bytestream& s, const char* archive_path, uint32_t offset, uint32_t size) {
    if (!s.open_file(archive_path, GENERIC_READ, OPEN_EXISTING, offset, size)) return ERR_OPEN;
    // The stream's window ends where the file does.
    return s.size() == size ? ERR_OK : ERR_CORRUPT;
}

BYTE* shrink_block(BYTE* block, uint32_t length) {
    if (length == 0) return block;
    BYTE* smaller = (BYTE*)HeapReAlloc(GetProcessHeap(), 0, block, length);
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
    if (unpacked_size > lzss_max_output(packed_size)) return ERR_NOT_SUPPORTED;
    BYTE* block = alloc_member(unpacked_size);
    if (!block) return ERR_NO_MEMORY;
    s.seek_to(offset);
    const lzss_result r = lzss_decode(&s, &p, block, packed_size, unpacked_size);
    if (r != LZSS_OK) {
        heap_free(block);
        return r == LZSS_NO_MEMORY ? ERR_NO_MEMORY : ERR_NOT_SUPPORTED;
    }
    *out = block;
    return ERR_OK;
}
