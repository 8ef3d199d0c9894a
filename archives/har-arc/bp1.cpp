// HAR archives: "BP1" records one after the other, each a member name and the member packed with byte pair
// encoding.
//
//   record, from offset 0 to the end of the window:
//   0        "BP1"
//   3        byte h: bytes of the header after this byte, more than 8
//   4        u32 big-endian packed size P
//   8        u32 big-endian unpacked size U, not 0
//   12       h - 8 bytes name, no NUL
//   4 + h    P bytes packed member
//
// Packed member: blocks, each a pair table, a u16 big-endian code count n and n codes. The table fills codes c
// from 0: a count byte a above 127 skips a - 127 codes (which stay literal) and is then read as 0; a + 1 entries
// follow, each a byte l for left[c] and, when l is not c, a byte for right[c]; a next count byte follows until c
// reaches 256. A count byte 0xFF at the start of a block ends the member. A code b whose left[b] is b is a byte
// of output; any other expands to left[b] then right[b], depth-first through a stack of 513 bytes (a pair is
// pushed only while it holds fewer than 512). right[] keeps what earlier blocks stored. The member unpacks when
// the output is full and the input used up together.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 12 bytes or less, a record without "BP1", h of 8 or less or reaching
// the end, P past the end, U 0, a name byte below 0x20, a drive or directory part or an empty file part, 1 to 12
// bytes left after the last record. A member that does not expand exactly (input left over, output short, a full
// stack, a table that carries past 256 codes, more than 4096 bytes per packed byte) is ERR_NOT_SUPPORTED too.
#include <cstring>

#include "directory.h"
#include "named_dir.h"
#include "packed.h"

namespace {

constexpr uint32_t STACK_SIZE = 513;  // a pair is pushed onto at most 511 bytes: 513 at most

// Byte pairs can make any size from a few bytes (a pair may expand through itself, or pairs nest ever deeper);
// no encoder does: each block gives back at most the encoder's block of input, a few kilobytes, and costs a table,
// a count and codes. A member that claims more than this many bytes per packed byte is taken as not expanding.
constexpr uint64_t MOST_PER_PACKED_BYTE = 4096;
constexpr uint32_t MAX_NAME = 255;

struct har_entry {
    char name[MAX_NAME + 1];
    uint32_t data_offset;
    uint32_t packed_size;
    uint32_t unpacked_size;
};

// One pass of judge_then_fill over the records: false when they break a rule.
template <class EntryAt>
bool walk_records(bytestream& s, EntryAt entry_at, uint32_t* count) {
    const uint64_t window = s.size();
    if (window <= 12) return false;
    uint64_t left = window;  // bytes not yet taken
    uint32_t n = 0;
    s.seek(0, SEEK_FROM_START);
    do {
        char magic[3];
        s.read(magic, 3);
        const uint32_t h = s.read_byte();
        left -= 4;  // more than 12 remained
        if (memcmp(magic, "BP1", 3) != 0 || h <= 8 || h >= left) return false;
        har_entry e{};
        e.packed_size = s.read_u32be();
        e.unpacked_size = s.read_u32be();
        const uint32_t name_length = h - 8;
        s.read(e.name, name_length);
        left -= h;
        if (e.packed_size > left || e.unpacked_size == 0) return false;
        for (uint32_t i = 0; i < name_length; i++)
            if ((uint8_t)e.name[i] < 0x20) return false;  // a NUL among them too
        if (!named_dir_name_ok(e.name, NAME_ANY_DOTS)) return false;
        e.data_offset = (uint32_t)(window - left);
        entry_at(n++) = e;
        left -= e.packed_size;
        s.seek(window - left, SEEK_FROM_START);
    } while (left > 12);
    *count = n;
    return left == 0;
}

// The packed bytes, counted against the member's size; a read past it sets `failed` (and gives 0).
struct bpe_input {
    bytestream& s;
    uint32_t left;
    bool failed = false;

    uint32_t byte() {
        if (left == 0) {
            failed = true;
            return 0;
        }
        left--;
        return s.read_byte();
    }
};

// Expands the packed member of input_size bytes at s's position into out (output_size bytes).
ERRCODE bpe_expand(bytestream& s, BYTE* out, uint32_t input_size, uint32_t output_size) {
    BYTE left[256], right[256] = {}, stack[STACK_SIZE];
    bpe_input in{s, input_size};
    uint32_t made = 0;
    while (in.left > 0 && made < output_size) {
        for (uint32_t i = 0; i < 256; i++) left[i] = (BYTE)i;
        uint32_t c = 0;
        uint32_t a = in.byte();
        if (a == 0xFF) break;
        while (in.left > 0) {
            if (a > 127) {
                c += a - 127;
                a = 0;
            }
            if (c > 256) return ERR_NOT_SUPPORTED;  // a skip past the table's end
            if (c == 256) break;
            for (uint32_t k = 0; k <= a; k++, c++) {
                if (c == 256) return ERR_NOT_SUPPORTED;  // entries past the table's end
                left[c] = (BYTE)in.byte();
                if (left[c] != c) right[c] = (BYTE)in.byte();
            }
            if (in.failed) return ERR_NOT_SUPPORTED;
            if (c == 256) break;
            a = in.byte();
        }
        uint32_t codes = in.byte() << 8;
        codes |= in.byte();
        if (in.failed) return ERR_NOT_SUPPORTED;
        uint32_t held = 0;
        // The pair popped last at each stack size, and the output position then. The record at size k stands
        // while no pop at a smaller size has changed what lies under it; none stands above `top`.
        BYTE seen_code[STACK_SIZE + 1];
        uint32_t seen_at[STACK_SIZE + 1];
        bool standing[STACK_SIZE + 1] = {};
        uint32_t top = 0;
        while (made < output_size) {
            uint32_t b;
            if (held > 0) {
                const uint32_t k = held;
                b = stack[--held];
                for (; top > k; top--) standing[top] = false;
                if (left[b] != b && standing[k] && seen_code[k] == b && made > seen_at[k]) {
                    // The same pair popped at the same size over the same stack, with no input read since: the
                    // decoder is where it was, and will make the same bytes again, for ever (a pair that expands
                    // through itself). The output repeats with that period up to its end.
                    const uint32_t from = seen_at[k];
                    while (made < output_size) {
                        const uint32_t n = made - from < output_size - made ? made - from : output_size - made;
                        memcpy(out + made, out + from, n);
                        made += n;
                    }
                    break;
                }
                if (left[b] != b) {
                    seen_code[k] = (BYTE)b;
                    seen_at[k] = made;
                    standing[k] = true;
                    top = k;
                }
            } else if (codes > 0) {
                codes--;
                b = in.byte();
                if (in.failed) return ERR_NOT_SUPPORTED;
                for (; top > 0; top--) standing[top] = false;
            } else {
                break;
            }
            if (left[b] == b) {
                out[made++] = (BYTE)b;
            } else {
                if (held >= 512) return ERR_NOT_SUPPORTED;
                stack[held++] = right[b];
                stack[held++] = left[b];
            }
        }
    }
    // Bytes still on the stack are dropped; input left over fails the member.
    return made == output_size && in.left == 0 ? ERR_OK : ERR_NOT_SUPPORTED;
}

// Expands a member into a new block of unpacked_size bytes.
ERRCODE expand_member(bytestream& s, uint32_t offset, uint32_t packed_size, uint32_t unpacked_size, BYTE** out) {
    if (unpacked_size > MOST_PER_PACKED_BYTE * packed_size) return ERR_NOT_SUPPORTED;
    BYTE* block = alloc_member(unpacked_size);
    if (!block) return ERR_NO_MEMORY;
    s.seek(offset, SEEK_FROM_START);
    const ERRCODE r = bpe_expand(s, block, packed_size, unpacked_size);
    if (r != ERR_OK) {
        heap_free(block);
        return r;
    }
    *out = block;
    return ERR_OK;
}

struct har_format {
    using entry_type = har_entry;
    using tail_type = uint32_t;  // the unpacked size

    static ERRCODE read_index(bytestream& s, har_entry** entries, uint32_t* count) {
        return judge_then_fill<har_entry>([&](auto entry_at, uint32_t* n) { return walk_records(s, entry_at, n); },
                                          entries, count);
    }

    // Every shortcut carries the unpacked size.
    static ERRCODE write_member(bytestream& s, const har_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        return write_packed_member(s, e.data_offset, e.packed_size, true, size_tail('A', e.unpacked_size).text,
                                   out_dir, name, cb, with_progress, [&](BYTE** block, uint32_t* length) {
                                       *length = e.unpacked_size;
                                       return expand_member(s, e.data_offset, e.packed_size, e.unpacked_size, block);
                                   });
    }

    static bool parse_tail(const char* tail, uint32_t length, uint32_t& unpacked) {
        return read_size_tail(tail, length, 'A', &unpacked);
    }

    static ERRCODE decode_shortcut(bytestream& s, uint32_t unpacked, BYTE** block, uint32_t* length) {
        const ERRCODE r = expand_member(s, 0, s.size(), unpacked, block);
        if (r == ERR_OK) *length = unpacked;
        return r;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(har_format)
VMX_SHORTCUT_EXPORT(har_format)
