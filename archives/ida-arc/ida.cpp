// IDA ("XAF") archives: named members, stored or packed by a byte transform with a running key, an optional
// run-length stage and a zlib stream.
//
//   0        "XAF" and a 0 byte
//   4        u32 header value, at most 0x11400
//   8        directory records, one after the other, up to a record length of 0:
//     +0     u32 record length, 47 + L (0 ends the directory)
//     +4     u32 member offset in the window, past the record's name length byte
//     +8     u32 member size, not 0
//     +12    u32, u32 not used
//     +20    u32 flags: 0x10 packed (else stored, the other bits unused), 0x08 add, 0x02 xor, 0x01 not (the
//            transform), 0x04 run-length stage
//     +24    u32 seed: its low byte starts the running key
//     +28    16 bytes not used
//     +44    byte name length L, 1..255
//     +45    L bytes name, no NUL
//     +45+L  u16 not used
//
// A packed member, after the transform (each byte: + key, ^ key, ~, as its flags say; the result is the next
// key): with the run-length stage, a u32 U and run-length codes that make U bytes, else directly; those bytes are
// a zlib stream, which holds the member. The member ends where the stream does; a stream whose input runs out
// first gives what it made. Run-length codes: a byte c; bit 7 clear: length c & 0x3F; bit 7 set, by its low two
// bits: 0 a length byte, 1 a u16, 3 a u32 follows, 2 the previous code's length (for the first code, the bytes
// after U); bit 6 set: one byte repeated length times, else length bytes copied.
//
// Refusals (ERR_NOT_SUPPORTED): a window below 64 bytes, no magic, a header value above 0x11400; a record
// longer than what remains or of 47 bytes or less, a member offset not past the record's name length byte, size 0,
// L 0 or not the record length less 47, a member past the window, a packed run-length member of 4 bytes or less, a
// name byte below 0x20, a drive or directory part or an empty file part; no record.
// Members: ERR_CORRUPT for run-length codes that would write past U or read past the member, and for zlib data
// errors; ERR_NO_MEMORY when zlib or a block runs out of memory; ERR_INTERNAL for any other zlib result.
#include <zlib.h>

#include <cstring>

#include "directory.h"
#include "le_loads.h"
#include "named_dir.h"
#include "packed.h"

namespace {

enum : uint32_t { IDA_NOT = 0x01, IDA_XOR = 0x02, IDA_RLE = 0x04, IDA_ADD = 0x08, IDA_PACKED = 0x10 };

constexpr uint32_t MAX_HEADER_VALUE = 0x11400;
constexpr uint32_t RECORD_FIXED = 47;  // a record's bytes besides its name
constexpr uint32_t FIRST_OUTPUT = 0x10000;

struct ida_entry {
    uint32_t offset;
    uint32_t size;
    uint32_t flags;
    uint32_t seed;
    char name[256];
};

// One pass of judge_then_fill over the directory: false when it breaks a rule.
template <class EntryAt>
bool read_records(bytestream& s, EntryAt entry_at, uint32_t* count) {
    const uint64_t window = s.size();
    if (window < 64) return false;
    s.seek(0, SEEK_FROM_START);
    if (s.read_u32le() != 0x00464158 || s.read_u32le() > MAX_HEADER_VALUE) return false;
    uint64_t pos = 8;
    uint32_t n = 0;
    // pos <= window holds: each record is shorter than what remains.
    while (window - pos >= 4) {
        const uint64_t left = window - pos;
        const uint32_t length = s.read_u32le();
        if (length == 0) break;
        if (left <= RECORD_FIXED || length <= RECORD_FIXED || length >= left) return false;
        ida_entry e{};
        e.offset = s.read_u32le();
        e.size = s.read_u32le();
        s.read_u32le();
        s.read_u32le();
        e.flags = s.read_u32le();
        e.seed = s.read_u32le();
        s.seek(16, SEEK_FROM_CURRENT);
        const uint32_t name_length = s.read_byte();
        if (e.offset <= pos + 45 || e.size == 0 || name_length == 0 || length != name_length + RECORD_FIXED ||
            !range_fits(e.offset, e.size, window) ||
            ((e.flags & IDA_PACKED) && (e.flags & IDA_RLE) && e.size <= 4))
            return false;
        s.read(e.name, name_length);
        s.read_u16le();
        for (uint32_t i = 0; i < name_length; i++)
            if ((uint8_t)e.name[i] < 0x20) return false;
        if (!named_dir_name_ok(e.name, NAME_ANY_DOTS)) return false;
        entry_at(n++) = e;
        pos += length;
    }
    *count = n;
    return n > 0;
}

void untransform(BYTE* data, uint32_t size, uint32_t flags, uint32_t seed) {
    uint8_t key = (uint8_t)seed;
    for (uint32_t i = 0; i < size; i++) {
        uint8_t v = data[i];
        if (flags & IDA_ADD) v = (uint8_t)(v + key);
        if (flags & IDA_XOR) v ^= key;
        if (flags & IDA_NOT) v = (uint8_t)~v;
        data[i] = v;
        key = v;
    }
}

// One run-length code at in[*i]: its length (the previous code's when it has none) and kind. False when its length
// field is cut short.
bool read_code(const BYTE* in, uint32_t n, uint32_t* i, uint32_t* length, bool* run) {
    const uint32_t c = in[(*i)++];
    *run = (c & 0x40) != 0;
    if (!(c & 0x80)) {
        *length = c & 0x3F;
        return true;
    }
    static const uint32_t field_bytes[] = {1, 2, 0, 4};
    const uint32_t w = field_bytes[c & 3];
    if (w > n - *i) return false;
    if (w) *length = 0;
    for (uint32_t k = 0; k < w; k++) *length |= (uint32_t)in[(*i)++] << (8 * k);
    return true;
}

// The run-length stage, read as the zlib stream asks for it: all its codes are checked first, then expanded a
// piece at a time, so that runs the stream never reads cost nothing. After the codes, zeros up to U.
class run_source {
public:
    run_source(const BYTE* codes, uint32_t n, uint32_t out_size) : in(codes), n(n), left(out_size), length(n) {}

    // Whether every code writes inside the U bytes and reads inside the member.
    bool check() const {
        uint32_t i = 0, made = 0, len = n;  // the first code's "previous length" is the number of code bytes
        bool run;
        // i <= n and made <= left hold throughout; every length is checked against what remains of both.
        while (i < n) {
            if (!read_code(in, n, &i, &len, &run) || len > left - made) return false;
            if (run ? i == n : len > n - i) return false;
            i += run ? 1 : len;
            made += len;
        }
        return true;
    }

    bool done() const { return left == 0; }

    // Up to room more bytes of the stage's output into out; 0 once all U are given.
    uint32_t take(BYTE* out, uint32_t room) {
        uint32_t got = 0;
        while (got < room && left > 0) {
            if (pending == 0 && i < n) {
                // Checked already: the code, its byte or bytes are there and it stays inside U.
                read_code(in, n, &i, &length, &run);
                pending = length;
                if (run) fill = in[i++];
                continue;
            }
            uint32_t k = room - got < left ? room - got : left;
            if (pending > 0) {
                if (k > pending) k = pending;
                if (run) {
                    memset(out + got, fill, k);
                } else {
                    memcpy(out + got, in + i, k);
                    i += k;
                }
                pending -= k;
            } else {
                memset(out + got, 0, k);
            }
            got += k;
            left -= k;
        }
        return got;
    }

private:
    const BYTE* in;
    uint32_t n;
    uint32_t left;         // of the U bytes
    uint32_t length;       // of the last code read
    uint32_t i = 0;        // next code byte
    uint32_t pending = 0;  // bytes of the current code still to give
    bool run = false;
    BYTE fill = 0;
};

constexpr uint32_t INPUT_PIECE = 0x10000;

// Inflates the zlib stream (the member's bytes, or the run-length stage's output when `runs` is given) into a new
// block that grows by doubling, so that the work stays in proportion to the output. The member ends where the
// stream does, or where its input runs out.
ERRCODE inflate_member(const BYTE* in, uint32_t n, run_source* runs, BYTE** out, uint32_t* out_size) {
    z_stream z;
    memset(&z, 0, sizeof(z));
    z.next_in = const_cast<BYTE*>(in);
    z.avail_in = runs ? 0 : n;
    const int init = inflateInit(&z);
    if (init != Z_OK) return init == Z_MEM_ERROR ? ERR_NO_MEMORY : ERR_INTERNAL;
    uint32_t capacity = FIRST_OUTPUT, made = 0;
    BYTE* block = alloc_member(capacity);
    BYTE* piece = runs ? heap_alloc(INPUT_PIECE) : nullptr;
    ERRCODE r = block && (piece || !runs) ? ERR_OK : ERR_NO_MEMORY;
    while (r == ERR_OK) {
        if (made == capacity) {
            const uint32_t larger = capacity < MAX_MEMBER_SIZE / 2 ? capacity * 2 : MAX_MEMBER_SIZE;
            BYTE* grown = larger > capacity ? (BYTE*)HeapReAlloc(GetProcessHeap(), 0, block, larger) : nullptr;
            if (!grown) {
                r = ERR_NO_MEMORY;
                break;
            }
            block = grown;
            capacity = larger;
        }
        if (z.avail_in == 0 && runs) {
            z.next_in = piece;
            z.avail_in = runs->take(piece, INPUT_PIECE);
        }
        z.next_out = block + made;
        z.avail_out = capacity - made;
        const int z_result = inflate(&z, Z_NO_FLUSH);
        made = capacity - z.avail_out;
        if (z_result == Z_STREAM_END) break;  // any input left after the stream is not the member's
        if (z_result == Z_OK || z_result == Z_BUF_ERROR) {
            // Room for output but no input left: the input ended before the stream did.
            if (z.avail_in == 0 && z.avail_out > 0 && (!runs || runs->done())) break;
            continue;
        }
        r = z_result == Z_MEM_ERROR ? ERR_NO_MEMORY : z_result == Z_DATA_ERROR ? ERR_CORRUPT : ERR_INTERNAL;
    }
    inflateEnd(&z);
    heap_free(piece);
    if (r != ERR_OK) {
        heap_free(block);
        return r;
    }
    *out = shrink_block(block, made);
    *out_size = made;
    return ERR_OK;
}

// Decodes the member of `size` bytes at offset into a new block.
ERRCODE decode_ida_member(bytestream& s, uint32_t offset, uint32_t size, uint32_t flags, uint32_t seed, BYTE** out,
                          uint32_t* out_size) {
    BYTE* member = heap_alloc(size);
    if (!member) return ERR_NO_MEMORY;
    s.seek(offset, SEEK_FROM_START);
    if (s.read(member, size) != size) {
        heap_free(member);
        return ERR_READ;
    }
    if (!(flags & IDA_PACKED)) {
        *out = member;
        *out_size = size;
        return ERR_OK;
    }
    untransform(member, size, flags, seed);
    ERRCODE r;
    if (flags & IDA_RLE) {
        if (size <= 4) {
            heap_free(member);
            return ERR_CORRUPT;
        }
        run_source runs(member + 4, size - 4, load_u32le(member));
        r = runs.check() ? inflate_member(nullptr, 0, &runs, out, out_size) : ERR_CORRUPT;
    } else {
        r = inflate_member(member, size, nullptr, out, out_size);
    }
    heap_free(member);
    return r;
}

struct ida_tail {
    uint32_t flags;
    uint32_t seed;
};

struct ida_format {
    using entry_type = ida_entry;
    using tail_type = ida_tail;

    static ERRCODE read_index(bytestream& s, ida_entry** entries, uint32_t* count) {
        return judge_then_fill<ida_entry>([&](auto entry_at, uint32_t* n) { return read_records(s, entry_at, n); },
                                          entries, count);
    }

    // Stored members get no tail: their shortcut is a plain window.
    static ERRCODE write_member(bytestream& s, const ida_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        const bool packed = (e.flags & IDA_PACKED) != 0;
        char tail[32] = {};
        if (packed) format_bounded(tail, sizeof(tail), "C\n%u\n%u\n", (unsigned)e.flags, (unsigned)e.seed);
        return write_packed_member(s, e.offset, e.size, packed, tail, out_dir, name, cb, with_progress,
                                   [&](BYTE** block, uint32_t* length) {
                                       return decode_ida_member(s, e.offset, e.size, e.flags, e.seed, block, length);
                                   });
    }

    // "C\n<flags>\n<seed>\n": the seed and the last LF may be missing, empty numbers are 0, and a seed written
    // signed by earlier writers reads as the same 32-bit value.
    static bool parse_tail(const char* tail, uint32_t length, ida_tail& t) {
        if (length <= 4 || tail[0] != 'C' || tail[1] != '\n') return false;
        uint32_t at = 2;
        if (!read_tail_number(tail, length, &at, &t.flags)) return false;
        t.seed = 0;
        if (at < length && !read_tail_number(tail, length, &at, &t.seed, TAIL_NUMBER_MAY_BE_NEGATIVE)) return false;
        return at == length;
    }

    static ERRCODE decode_shortcut(bytestream& s, const ida_tail& t, BYTE** block, uint32_t* length) {
        return decode_ida_member(s, 0, s.size(), t.flags, t.seed, block, length);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(ida_format)
VMX_SHORTCUT_EXPORT(ida_format)
