// FA2 archives: named members, stored or packed with an LZ77 code whose control bits come from 32-bit words
// interleaved with the data bytes; the directory at the end may itself be packed.
//
//   0        "FA2" and a 0 byte
//   4        byte archive flags: bit 0 = the directory is packed
//   5        3 bytes not used
//   8        u32 directory position D, at least 16, below W (the window's size)
//   12       u32 entry count N, not 0
//   16       the members, in directory order, each starting on a 16-byte boundary
//   D        N x 32 bytes of directory ending exactly at W, or a packed stream from D to W that makes them:
//     +0     15 bytes name, NUL-padded (a 15-character name has no NUL)
//     +15    byte member flags: bit 1 = packed
//     +16    8 bytes not used
//     +24    u32 unpacked size, not 0
//     +28    u32 stored size, not 0
//
// Packed stream: control bits, most significant first, from little-endian u32 words, each read only when a bit
// is needed and none is left; literal, offset and length bytes are read from the same bytes as they are needed.
// Codes: 1 byte: a literal. 0 1 0 byte x: copy 2 from distance x + 1. 0 1 1 byte x 3 bits b: v = 0x100 + (x << 3 |
// b), 0x8FF ends the stream, else copy 2 from distance v + 1. 0 0 offset length: copy length from distance v + 1.
// Offsets: 1 x b (v 0..0x1FF); 0 1 x b (0x200 + ...); 0 0 1 x bb (0x400 + ...); 0 0 0 1 x bbb (0x800 + ...);
// 0 0 0 0 x bbbb (0x1000 + ...). Lengths: 1 (3); 0 1 (4); 0 0 1 b (5 + b); 0 0 0 1 bb (7 + b); 0 0 0 0 1 bbbb
// (11 + b); 0 0 0 0 0 x (27 + x). A stream unpacks when its end code comes with the output exactly full and at
// most 4 bytes of input left.
//
// Refusals (ERR_NOT_SUPPORTED): a window below 18 bytes, no magic, D below 16 or not below W, N 0, a stored
// directory that does not end at W or a packed one that does not unpack (or could not make 32 N bytes from W - D);
// an entry with a size 0, a stored size past D - 16 or reaching D, unequal sizes for a stored member, a name byte
// below 0x20, two dots, a drive or directory part or an empty file part. A packed member that does not unpack
// exactly, or whose unpacked size is more than its stored bytes can make, is ERR_CORRUPT; so is a copy reaching
// before the start of the output.
#include <cstring>

#include "le_loads.h"
#include "named_dir.h"
#include "packed.h"

namespace {

constexpr uint32_t ENTRY_SIZE = 32;
constexpr uint32_t DATA_START = 16;
constexpr uint32_t END_CODE = 0x8FF;

// The longest copy (282 bytes) takes two data bytes and nine control bits: under 3.2 stream bytes, so a stream
// of n bytes makes at most 91 n.
constexpr uint64_t MOST_PER_BYTE = 91;

struct fa2_entry {
    char name[16];
    uint32_t flags;
    uint32_t unpacked_size;
    uint32_t stored_size;
    uint32_t position;  // of the member in the window
};

bool is_packed(const fa2_entry& e) { return (e.flags & 0x02) != 0; }

// The stream's bytes and control bits in the order the decoder takes them; every read is counted against the
// stream's size, and a read past it sets `failed` (and gives 0).
struct fa2_input {
    bytestream& s;
    uint32_t left;
    uint32_t word = 0;
    uint32_t bits = 0;
    bool failed = false;

    uint32_t bit() {
        if (bits == 0) {
            if (left < 4) {
                failed = true;
                return 0;
            }
            left -= 4;
            word = s.read_u32le();
            bits = 32;
        }
        const uint32_t b = word >> 31;
        word <<= 1;
        bits--;
        return b;
    }
    uint32_t bits_of(int n) {
        uint32_t v = 0;
        while (n-- > 0) v = v << 1 | bit();
        return v;
    }
    uint32_t byte() {
        if (left < 1) {
            failed = true;
            return 0;
        }
        left--;
        return s.read_byte();
    }
};

uint32_t read_offset(fa2_input& in) {
    static const struct {
        uint32_t base;
        int low_bits;
    } classes[] = {{0x000, 1}, {0x200, 1}, {0x400, 2}, {0x800, 3}, {0x1000, 4}};
    int k = 0;
    while (k < 4 && !in.bit()) k++;
    const uint32_t x = in.byte();
    return classes[k].base + (x << classes[k].low_bits | in.bits_of(classes[k].low_bits));
}

uint32_t read_length(fa2_input& in) {
    if (in.bit()) return 3;
    if (in.bit()) return 4;
    if (in.bit()) return 5 + in.bits_of(1);
    if (in.bit()) return 7 + in.bits_of(2);
    if (in.bit()) return 11 + in.bits_of(4);
    return 27 + in.byte();
}

// Unpacks the stream of input_size bytes at s's position into out (output_size bytes). The bytes made when the
// stream ends with the output exactly full, else 0.
uint32_t fa2_unpack(bytestream& s, BYTE* out, uint32_t input_size, uint32_t output_size) {
    fa2_input in{s, input_size};
    uint32_t made = 0;
    for (;;) {
        if (in.bit()) {
            const uint32_t literal = in.byte();
            if (in.failed || made == output_size) return 0;
            out[made++] = (BYTE)literal;
            continue;
        }
        uint32_t distance, length;
        if (in.bit()) {
            length = 2;
            if (!in.bit()) {
                distance = in.byte() + 1;
            } else {
                const uint32_t x = in.byte();
                const uint32_t v = 0x100 + (x << 3 | in.bits_of(3));
                if (in.failed) return 0;
                if (v == END_CODE) return made == output_size && in.left <= 4 ? made : 0;
                distance = v + 1;
            }
        } else {
            distance = read_offset(in) + 1;
            length = read_length(in);
        }
        // made <= output_size holds; a copy must fit what is left and reach back no further than what is made.
        if (in.failed || length > output_size - made || distance > made) return 0;
        for (uint32_t i = 0; i < length; i++, made++) out[made] = out[made - distance];
    }
}

// Unpacks a packed member into a new block: ERR_CORRUPT when it does not unpack exactly or claims more than its
// stored bytes can make.
ERRCODE unpack_member(bytestream& s, uint32_t position, uint32_t stored_size, uint32_t unpacked_size, BYTE** out) {
    if (unpacked_size == 0 || unpacked_size > MOST_PER_BYTE * stored_size) return ERR_CORRUPT;
    BYTE* block = alloc_member(unpacked_size);
    if (!block) return ERR_NO_MEMORY;
    s.seek(position, SEEK_FROM_START);
    if (fa2_unpack(s, block, stored_size, unpacked_size) != unpacked_size) {
        heap_free(block);
        return ERR_CORRUPT;
    }
    *out = block;
    return ERR_OK;
}

// Turns the directory's records into entries, checking each and placing it after the one before.
bool check_fa2_entries(const BYTE* records, uint32_t count, uint32_t directory, fa2_entry* entries) {
    uint64_t position = DATA_START;
    for (uint32_t i = 0; i < count; i++) {
        const BYTE* r = records + (size_t)i * ENTRY_SIZE;
        fa2_entry& e = entries[i];
        memcpy(e.name, r, 15);
        e.name[15] = 0;
        e.flags = r[15];
        e.unpacked_size = load_u32le(r + 24);
        e.stored_size = load_u32le(r + 28);
        // directory >= DATA_START holds.
        if (e.stored_size == 0 || e.stored_size > directory - DATA_START || e.unpacked_size == 0 ||
            position + e.stored_size > directory || (!is_packed(e) && e.unpacked_size != e.stored_size) ||
            !named_dir_name_ok(e.name, 0))
            return false;
        e.position = (uint32_t)position;
        position += (e.stored_size + 15ull) / 16 * 16;
    }
    return true;
}

struct fa2_format {
    using entry_type = fa2_entry;
    using tail_type = uint32_t;  // the unpacked size

    static ERRCODE read_index(bytestream& s, fa2_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window < 18) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        char magic[4];
        s.read(magic, 4);
        const bool packed_directory = (s.read_byte() & 1) != 0;
        s.seek(3, SEEK_FROM_CURRENT);
        const uint32_t directory = s.read_u32le();
        const uint32_t count = s.read_u32le();
        if (memcmp(magic, "FA2", 4) != 0 || directory < DATA_START || directory >= window || count == 0)
            return ERR_NOT_SUPPORTED;
        const uint64_t directory_size = (uint64_t)count * ENTRY_SIZE;
        const uint64_t stored = window - directory;
        if (packed_directory ? directory_size > MOST_PER_BYTE * stored || directory_size > 0xFFFFFFFFu
                             : directory_size != stored)
            return ERR_NOT_SUPPORTED;

        BYTE* records = heap_alloc(directory_size);
        if (!records) return ERR_NO_MEMORY;
        s.seek(directory, SEEK_FROM_START);
        const bool read = packed_directory
                              ? fa2_unpack(s, records, (uint32_t)stored, (uint32_t)directory_size) == directory_size
                              : s.read(records, (uint32_t)directory_size) == directory_size;
        auto* entries = read ? (fa2_entry*)heap_alloc_array(count, sizeof(fa2_entry)) : nullptr;
        ERRCODE r = !read ? ERR_NOT_SUPPORTED : !entries ? ERR_NO_MEMORY : ERR_OK;
        if (r == ERR_OK && !check_fa2_entries(records, count, directory, entries)) r = ERR_NOT_SUPPORTED;
        heap_free(records);
        if (r != ERR_OK) {
            heap_free(entries);
            return r;
        }
        *entries_out = entries;
        *count_out = count;
        return ERR_OK;
    }

    static ERRCODE write_member(bytestream& s, const fa2_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        return write_packed_member(s, e.position, e.stored_size, is_packed(e),
                                   is_packed(e) ? size_tail('C', e.unpacked_size).text : "", out_dir, name, cb,
                                   with_progress, [&](BYTE** block, uint32_t* length) {
                                       *length = e.unpacked_size;
                                       return unpack_member(s, e.position, e.stored_size, e.unpacked_size, block);
                                   });
    }

    static bool parse_tail(const char* tail, uint32_t length, uint32_t& unpacked) {
        return read_size_tail(tail, length, 'C', &unpacked);
    }

    static ERRCODE decode_shortcut(bytestream& s, uint32_t unpacked, BYTE** block, uint32_t* length) {
        ERRCODE r = unpack_member(s, 0, s.size(), unpacked, block);
        if (r == ERR_OK) *length = unpacked;
        return r;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(fa2_format)
VMX_SHORTCUT_EXPORT(fa2_format)
