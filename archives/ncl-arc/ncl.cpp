// NCL archives: a chain of named entries whose data blocks are stored, zlib-packed or bzip2-packed, every data
// byte stored plus 10.
//
//   entry, from offset 0, one after the other:
//   0        u32 packed size P: bytes of the data block, not 0
//   4        u32 unpacked size U
//   8        u16 name length L, 1..259
//   10       L bytes name, no NUL
//   10 + L   u32 not used
//   14 + L   u16 extra length E
//   16 + L   E bytes extra field, skipped
//   16+L+E   P bytes data block: a method byte (12 zlib, 13 bzip2, anything else stored), then P - 1 bytes payload
//   after the last entry: u32 0, the end of the archive
//
// Every byte of a data block reads 10 less than it is stored. A zlib or bzip2 payload that does not give at most U
// bytes is the member as it is (its raw payload, minus 10 per byte): a member fails only for want of memory.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 16 bytes or less; an entry with P 0, L 0 or above 259, a name or
// extra field reaching the end, a name byte below 0x20, a drive or directory part or an empty file part; more
// than 16 bytes left that are no entry, or an end other than exactly the u32 0. An archive without any entry is
// ERR_NO_MEMBER. An entry whose data block and closing u32 would pass the end ends the chain there: it is dropped
// and the entries before it stand.
#include <bzlib.h>
#include <zlib.h>

#include <cstring>

#include "directory.h"
#include "named_dir.h"
#include "packed.h"

namespace {

enum : uint32_t { METHOD_ZLIB = 2, METHOD_BZIP2 = 3 };

constexpr uint8_t BYTE_BIAS = 10;
constexpr uint32_t MAX_NAME = 259;

struct ncl_entry {
    uint32_t data_offset;  // of the method byte, in the window
    uint32_t packed_size;
    uint32_t unpacked_size;
    char name[MAX_NAME + 1];
};

bool name_ok(const char* name, uint32_t length) {
    for (uint32_t i = 0; i < length; i++)
        if ((uint8_t)name[i] < 0x20) return false;  // a NUL among them too
    return named_dir_name_ok(name, NAME_ANY_DOTS);
}

// One pass of judge_then_fill over the chain: false when it breaks a rule. A chain of no entry passes with a count
// of 0 (the archive then has no member).
template <class EntryAt>
bool walk_chain(bytestream& s, EntryAt entry_at, uint32_t* count) {
    const uint64_t window = s.size();
    if (window <= 16) return false;
    uint64_t pos = 0;
    uint32_t n = 0;
    bool cut_short = false;
    s.seek(0, SEEK_FROM_START);
    // pos <= window holds throughout: every step below is checked against what remains.
    while (window - pos > 16) {
        const uint64_t left = window - pos;
        const uint32_t packed = s.read_u32le();
        const uint32_t unpacked = s.read_u32le();
        const uint32_t name_length = s.read_u16le();
        if (packed == 0 || name_length == 0 || name_length > MAX_NAME || left <= name_length + 16ull) return false;
        char name[MAX_NAME + 1];
        s.read(name, name_length);
        name[name_length] = 0;
        s.read_u32le();
        const uint32_t extra = s.read_u16le();
        if (left <= (uint64_t)extra + name_length + 16 || !name_ok(name, name_length)) return false;
        const uint64_t data_offset = pos + 16 + name_length + extra;
        if (data_offset + packed + 4 > window) {
            cut_short = true;
            break;
        }
        ncl_entry& e = entry_at(n++);
        e.data_offset = (uint32_t)data_offset;
        e.packed_size = packed;
        e.unpacked_size = unpacked;
        memcpy(e.name, name, name_length + 1);
        pos = data_offset + packed;
        s.seek(pos, SEEK_FROM_START);
    }
    *count = n;
    return n == 0 || cut_short || (window - pos == 4 && s.read_u32le() == 0);
}

// libbz2's allocator on the process heap: items x size zero-filled bytes.
void* bzip2_heap_alloc(void*, int items, int size) {
    uint64_t n = 0;
    if (items < 0 || size < 0 || !checked_mul((uint64_t)items, (uint64_t)size, &n)) return nullptr;
    return heap_alloc(n);
}

void bzip2_heap_free(void*, void* block) {
    if (block) heap_free(block);
}

enum class unpack_result { ok, data_error, no_memory };

unpack_result inflate_zlib(const BYTE* in, uint32_t in_size, BYTE* out, uint32_t room, uint32_t* produced) {
    uLongf length = room;
    const int z = uncompress(out, &length, in, in_size);
    if (z == Z_MEM_ERROR) return unpack_result::no_memory;
    if (z != Z_OK) return unpack_result::data_error;
    *produced = (uint32_t)length;
    return unpack_result::ok;
}

// The one-call buffer-to-buffer decompression, through the streaming interface so that libbz2 allocates on the
// process heap; results as the buffer-to-buffer call gives them.
unpack_result inflate_bzip2(const BYTE* in, uint32_t in_size, BYTE* out, uint32_t room, uint32_t* produced) {
    bz_stream z;
    memset(&z, 0, sizeof(z));
    z.bzalloc = bzip2_heap_alloc;
    z.bzfree = bzip2_heap_free;
    int r = BZ2_bzDecompressInit(&z, 0, 0);
    if (r != BZ_OK) return r == BZ_MEM_ERROR ? unpack_result::no_memory : unpack_result::data_error;
    z.next_in = (char*)const_cast<BYTE*>(in);
    z.avail_in = in_size;
    z.next_out = (char*)out;
    z.avail_out = room;
    r = BZ2_bzDecompress(&z);
    if (r == BZ_STREAM_END) {
        *produced = room - z.avail_out;
        r = BZ_OK;
    } else if (r == BZ_OK) {
        // Stopped without the stream's end: input used up (output room left) or output full. Either is a
        // payload that does not give what the entry says.
        r = z.avail_out > 0 ? BZ_UNEXPECTED_EOF : BZ_OUTBUFF_FULL;
    }
    BZ2_bzDecompressEnd(&z);
    if (r == BZ_OK) return unpack_result::ok;
    return r == BZ_MEM_ERROR ? unpack_result::no_memory : unpack_result::data_error;
}

// Decodes the data block of packed_size bytes at offset into a new block. Fails only for memory (or when the
// window does not hold the block).
ERRCODE decode_ncl_member(bytestream& s, uint32_t offset, uint32_t packed_size, uint32_t unpacked_size,
                          BYTE** out, uint32_t* out_size) {
    if (packed_size == 0) return ERR_CORRUPT;
    s.seek(offset, SEEK_FROM_START);
    const uint32_t method = (uint8_t)(s.read_byte() - BYTE_BIAS);
    const uint32_t payload_size = packed_size - 1;
    BYTE* payload = heap_alloc(payload_size);
    if (!payload) return ERR_NO_MEMORY;
    if (s.read(payload, payload_size) != payload_size) {
        heap_free(payload);
        return ERR_READ;
    }
    for (uint32_t i = 0; i < payload_size; i++) payload[i] = (BYTE)(payload[i] - BYTE_BIAS);

    if (method == METHOD_ZLIB || method == METHOD_BZIP2) {
        BYTE* unpacked = alloc_member(unpacked_size);
        if (!unpacked) {
            heap_free(payload);
            return ERR_NO_MEMORY;
        }
        uint32_t produced = 0;
        const unpack_result r = method == METHOD_ZLIB
                                    ? inflate_zlib(payload, payload_size, unpacked, unpacked_size, &produced)
                                    : inflate_bzip2(payload, payload_size, unpacked, unpacked_size, &produced);
        if (r == unpack_result::ok) {
            heap_free(payload);
            *out = shrink_block(unpacked, produced);
            *out_size = produced;
            return ERR_OK;
        }
        heap_free(unpacked);
        if (r == unpack_result::no_memory) {
            heap_free(payload);
            return ERR_NO_MEMORY;
        }
    }
    *out = payload;
    *out_size = payload_size;
    return ERR_OK;
}

struct ncl_format {
    using entry_type = ncl_entry;
    using tail_type = uint32_t;  // U

    static ERRCODE read_index(bytestream& s, ncl_entry** entries, uint32_t* count) {
        const ERRCODE r = judge_then_fill<ncl_entry>(
            [&](auto entry_at, uint32_t* n) { return walk_chain(s, entry_at, n); }, entries, count);
        if (r != ERR_OK || *count > 0) return r;
        heap_free(*entries);
        return ERR_NO_MEMBER;
    }

    // Every member's shortcut carries U, stored ones too.
    static ERRCODE write_member(bytestream& s, const ncl_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        return write_packed_member(s, e.data_offset, e.packed_size, true, size_tail('C', e.unpacked_size).text,
                                   out_dir, name, cb, with_progress, [&](BYTE** block, uint32_t* length) {
                                       return decode_ncl_member(s, e.data_offset, e.packed_size, e.unpacked_size,
                                                                block, length);
                                   });
    }

    static bool parse_tail(const char* tail, uint32_t length, uint32_t& unpacked) {
        return read_size_tail(tail, length, 'C', &unpacked);
    }

    static ERRCODE decode_shortcut(bytestream& s, uint32_t unpacked, BYTE** block, uint32_t* length) {
        return decode_ncl_member(s, 0, s.size(), unpacked, block, length);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(ncl_format)
VMX_SHORTCUT_EXPORT(ncl_format)
