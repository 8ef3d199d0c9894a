// What archives with stored and packed members share when a shortcut names a packed member by its stored bytes
// and the tail "C\n<unpacked size>\n": the tail's form, the member writer that adds it, and the hooks of the
// shortcut frame (frames.h) that decode such a request with the archive's own member decoder.
//
// Members are named by the foundation's numbered_member_name and parsed back by parse_numbered_member_name
// (the extraction frames in frames.h do both); stored names go through member_output_path as ever.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "frames.h"

// "C\n", at most ten digits, "\n" and the terminator.
constexpr uint32_t SIZE_TAIL_BUFFER = 16;

// The tail of a packed member: "C\n%u\n", which read_size_tail (frames.h) reads back. Returns its length.
uint32_t format_size_tail(char (&buf)[SIZE_TAIL_BUFFER], uint32_t unpacked_size);

// Where a member lies in its archive's window and what it unpacks to.
struct packed_member_place {
    uint32_t offset;         // relative to the archive's window
    uint32_t stored_size;
    uint32_t unpacked_size;  // the member stream's size
    bool packed;             // the shortcut gets the tail
};

// Writes the member member_name under out_dir: when writes_shortcut says so, a shortcut to its stored bytes
// (archive base_offset + offset, stored size) followed by the tail when it is packed; else the whole of `member`
// (stored bytes or unpacked block, as the archive opened it). Results as write_member_shortcut and
// write_member_data.
ERRCODE write_packed_member(bytestream& archive, bytestream& member, const packed_member_place& place,
                            const char* out_dir, const char* member_name, const _callbackinfo* cb,
                            bool with_progress);

// The dry run of the packed members a directory names, for directories of entries with `offset`, `size` and
// `unpacked_size`: scan(entry) sets the entry's unpacked size, false when its member is broken. It runs once for
// each place (offset and stored size) among the entries that needs(entry) picks, in the order of the places,
// and every other entry of that place takes its result: a table may name one member of 64 KiB by the ten
// thousand, and each dry run reads the whole member. ERR_NOT_SUPPORTED when a member is broken, ERR_NO_MEMORY.
template <class Entry, class Needs, class Scan>
ERRCODE scan_each_place_once(Entry* entries, uint32_t count, Needs needs, Scan scan) {
    auto* order = (uint32_t*)heap_alloc_array(count, sizeof(uint32_t));
    if (!order) return ERR_NO_MEMORY;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; i++)
        if (needs(entries[i])) order[n++] = i;
    const auto before = [&](uint32_t a, uint32_t b) {
        const Entry &x = entries[a], &y = entries[b];
        return x.offset != y.offset ? x.offset < y.offset : x.size < y.size;
    };
    std::sort(order, order + n, before);
    ERRCODE r = ERR_OK;
    for (uint32_t k = 0; k < n && r == ERR_OK; k++) {
        Entry& e = entries[order[k]];
        const Entry* previous = k > 0 ? &entries[order[k - 1]] : nullptr;
        if (previous && previous->offset == e.offset && previous->size == e.size)
            e.unpacked_size = previous->unpacked_size;
        else if (!scan(e))
            r = ERR_NOT_SUPPORTED;
    }
    heap_free(order);
    return r;
}

// An archive's member code, as ExtractShortcut uses it, over the archive's stream class S (bytestream, or the
// bitstream of a bit-coded member code). Both read from the stream's position.
template <class S>
struct member_codec_over {
    using stream_type = S;
    // Whether stored_size bytes unpack to exactly unpacked_size (the most they can give, for a code that stops
    // only at the size it is asked for), allocating nothing: the claim of a shortcut is checked before its block
    // is allocated.
    bool (*unpacks_to)(S& s, uint32_t stored_size, uint32_t unpacked_size);
    // Unpacks into a zero-filled block of unpacked_size bytes; 0 when the member is broken, else unpacked_size.
    uint32_t (*unpack)(S& s, BYTE* block, uint32_t stored_size, uint32_t unpacked_size);
};
using member_codec = member_codec_over<bytestream>;

// The shortcut frame's hooks over a codec (a member_codec_over object of static storage), for
// VMX_SHORTCUT_EXPORT(packed_member_shortcut<codec>): the tail's size (ERR_BAD_SHORTCUT), the window of the
// stored bytes, read through the codec's stream class, the claim checked by the codec (ERR_CORRUPT), then the block
// (ERR_NO_MEMORY) and the unpack (ERR_CORRUPT).
template <const auto& codec>
struct packed_member_shortcut {
    using stream_type = typename std::remove_cvref_t<decltype(codec)>::stream_type;
    using tail_type = uint32_t;  // the unpacked size

    static bool parse_tail(const char* tail, uint32_t length, uint32_t& unpacked_size) {
        return read_size_tail(tail, length, 'C', &unpacked_size);
    }

    // The claim is checked before its block is allocated.
    static ERRCODE decode_shortcut(stream_type& s, uint32_t unpacked_size, BYTE** block, uint32_t* length) {
        const uint32_t stored_size = s.size();
        if (!codec.unpacks_to(s, stored_size, unpacked_size)) return ERR_CORRUPT;
        BYTE* data = heap_alloc(unpacked_size);
        if (!data) return ERR_NO_MEMORY;
        s.seek(0, SEEK_FROM_START);
        if (codec.unpack(s, data, stored_size, unpacked_size) != unpacked_size) {
            heap_free(data);
            return ERR_CORRUPT;
        }
        *block = data;
        *length = unpacked_size;
        return ERR_OK;
    }
};
