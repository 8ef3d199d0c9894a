// What the archives with packed members share: their size tails, the member writer that adds a tail, and
// writing a member unpacked in memory.
//
// A packed member's shortcut names its stored bytes in the archive and carries a tail from which the plug-in's
// ExtractShortcut (the shortcut frame of frames.h) rebuilds the member.
#pragma once

#include <cstdint>
#include <cstring>

#include "frames.h"
#include "lzss.h"

// Members are unpacked whole into one block before they are written or handed out. A larger member is refused
// as out of memory on both targets alike: the 32-bit target cannot count on much larger blocks, and some codes
// (byte pairs, runs under zlib, bzip2) make that much from a few bytes.
constexpr uint32_t MAX_MEMBER_SIZE = 256u << 20;

// A zero-filled block for an unpacked member; null above MAX_MEMBER_SIZE or when the heap refuses.
BYTE* alloc_member(uint64_t size);

// The LZSS settings most of these archives use: the given reference layout, the first write at LZSS_RING_START, the
// ring filled with 0 (or holding the start pattern given), flags as stored, nothing left over.
lzss_params ring_lzss(int32_t mode, const BYTE* start_pattern = nullptr);

// Unpacks the LZSS member of packed_size bytes at offset into a new block of unpacked_size bytes. ERR_NOT_SUPPORTED
// when it does not unpack exactly or claims more than its code can make (lzss_max_output, checked before
// allocating); ERR_NO_MEMORY.
ERRCODE unpack_lzss_member(bytestream& s, const lzss_params& p, uint32_t offset, uint32_t packed_size,
                           uint32_t unpacked_size, BYTE** out);

// The size tail "<letter>\n<number>\n" of read_size_tail (frames.h), formatted.
struct size_tail {
    char text[16];
    size_tail(char letter, uint32_t value);
};

// The block made smaller to its first length bytes (kept as it is when it cannot be, or length is 0).
BYTE* shrink_block(BYTE* block, uint32_t length);

// The data half of a member writer for a member unpacked in memory: the member file holds the block's length
// bytes.
ERRCODE write_member_block(const BYTE* block, uint32_t length, const char* out_dir, const char* member_name,
                           const _callbackinfo* cb, bool with_progress);

// The member writer of the packed archives. When writes_shortcut says so: the shortcut text of the member's
// stored bytes and `tail` ("" for none). Otherwise a packed member is made by unpack(&block, &length) and
// written, a stored one copied from the archive.
template <class Unpack>
ERRCODE write_packed_member(bytestream& s, uint32_t offset, uint32_t stored_size, bool packed, const char* tail,
                            const char* out_dir, const char* member_name, const _callbackinfo* cb,
                            bool with_progress, Unpack unpack) {
    if (writes_shortcut(s, cb))
        return write_member_shortcut(s, offset, stored_size, out_dir, member_name, cb, with_progress, tail,
                                     (uint32_t)strlen(tail));
    if (!packed) return write_member_data(s, offset, stored_size, out_dir, member_name, cb, with_progress);
    BYTE* block = nullptr;
    uint32_t length = 0;
    ERRCODE r = unpack(&block, &length);
    if (r != ERR_OK) return r;
    r = write_member_block(block, length, out_dir, member_name, cb, with_progress);
    heap_free(block);
    return r;
}
