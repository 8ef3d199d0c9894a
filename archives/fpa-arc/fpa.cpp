// FPA archives: a header, a bit-packed directory of 8.3 names ("ABP_" block), then the members stored.
//
//   0        u32 2
//   4        u32 G, the directory block's start, at least 16
//   8        u32 H, the data's start, above G, H - G at least 25
//   12       u32 the archive size: the window's, above H
//   G        "ABP_"
//   G + 4    u32 U, the unpacked directory's length: a multiple of 15, at least two records
//   G + 8    16 bytes not read
//   G + 24   the packed directory up to H, read as 32-bit little-endian words, bit 31 first
//   H        member data: member i runs from its offset to the next record's
//
// Packed directory: a ring of 4096 zero bytes, written from position 1 on. Bit 1: an 8-bit literal, output and
// put in the ring. Bit 0: a 12-bit ring position p; p = 0 ends the directory, otherwise 4 bits + 2 give a count
// of bytes copied one at a time from p on (wrapping), each output and put in the ring as it is written.
//
// Unpacked directory: U / 15 records of char[8] name and char[3] extension (each ended by its first space or
// filling its field) and u32 offset in the data; the last record ends the list, its offset the data's length.
//
// Refusals (ERR_NOT_SUPPORTED): a window below 16 bytes; a header word out of its rule or a size other than the
// window's; no "ABP_"; U out of its rule or above what the packed bits can give (a byte per bit at most); a
// literal or copy past U bytes; an end before U bytes, bits read past the window or past H; offsets not rising
// or at or past the data's end; an empty name; a name or extension byte 0x00-0x20, 0x80-0xFF, "\" or "/"; an end
// record's offset other than the data's length. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED and
// ERR_NO_MEMBER as their names say.
#include <cstring>

#include "bitstreams.h"
#include "directory.h"
#include "frames.h"
#include "le_loads.h"
#include "plain_dir.h"

namespace {

constexpr uint32_t RING_SIZE = 4096;
constexpr uint32_t RING_START = 1;
constexpr uint32_t RECORD_SIZE = 15;
constexpr uint32_t HEADER_SIZE = 16;
constexpr uint32_t BLOCK_HEAD_SIZE = 24;  // "ABP_", U and the 16 bytes not read

// Unpacks the directory into out (u bytes), the ring following it; false for a directory that breaks a rule.
bool unpack_directory(bitstream32& s, BYTE* out, uint32_t u, uint64_t data_start) {
    BYTE* ring = out + u;
    uint32_t written = 0, at = RING_START;
    for (;;) {
        if (s.read_bit()) {
            if (written == u) return false;
            const BYTE b = (BYTE)s.read_bits(8);
            out[written++] = b;
            ring[at] = b;
            at = (at + 1) % RING_SIZE;
            continue;
        }
        const uint32_t from = s.read_bits(12);
        if (from == 0) break;
        const uint32_t n = s.read_bits(4) + 2;
        if (n > u - written) return false;
        for (uint32_t i = 0; i < n; i++) {
            const BYTE b = ring[(from + i) % RING_SIZE];
            out[written++] = b;
            ring[at] = b;
            at = (at + 1) % RING_SIZE;
        }
    }
    return written == u && s.error() == 0 && s.tell() >= 0 && (uint64_t)s.tell() <= data_start;
}

uint32_t offset_of(const BYTE* record) { return load_u32le(record + 11); }

// Beyond the 8.3 rule every member name keeps, these names hold printable single-byte characters only, and no
// separator.
bool name_bytes_ok(const char* name) {
    for (; *name; name++)
        if ((signed char)*name <= 0x20 || *name == '\\' || *name == '/') return false;
    return true;
}

struct fpa_format {
    using stream_type = bitstream32;
    using entry_type = named_entry;

    static ERRCODE read_index(bitstream32& s, named_entry** entries, uint32_t* count) {
        const uint64_t window = s.size();
        if (window < HEADER_SIZE) return ERR_NOT_SUPPORTED;
        s.seek_aligned(0, SEEK_FROM_START);
        uint32_t h[4];
        for (uint32_t& v : h) v = s.read_u32le();
        const uint64_t directory = h[1], data_start = h[2];
        if (h[0] != 2 || directory < HEADER_SIZE || data_start <= directory ||
            data_start - directory <= BLOCK_HEAD_SIZE || h[3] != window || window <= data_start)
            return ERR_NOT_SUPPORTED;
        s.seek(directory, SEEK_FROM_START);
        s.drop_bits();
        char magic[4];
        s.read(magic, 4);
        const uint32_t u = s.read_u32le();
        // Each packed bit gives at most one byte (a literal 1 for 9 bits, a copy at most 17 for 17), so a larger
        // U belongs to no archive: it is refused before a block of that size is asked for.
        if (memcmp(magic, "ABP_", 4) != 0 || u % RECORD_SIZE != 0 || u / RECORD_SIZE < 2 ||
            u > 8 * (data_start - directory - BLOCK_HEAD_SIZE))
            return ERR_NOT_SUPPORTED;
        s.seek_aligned(16, SEEK_FROM_CURRENT);
        uint64_t block_size;
        if (!size_add(u, RING_SIZE, &block_size)) return ERR_NO_MEMORY;
        BYTE* unpacked = heap_alloc(block_size);
        if (!unpacked) return ERR_NO_MEMORY;
        const uint64_t data_length = window - data_start;
        const uint32_t members = u / RECORD_SIZE - 1;
        ERRCODE r = ERR_NOT_SUPPORTED;
        if (unpack_directory(s, unpacked, u, data_start)) {
            auto pass = [&](auto entry_at, uint32_t* found) {
                for (uint32_t i = 0; i < members; i++) {
                    const BYTE* record = unpacked + (uint64_t)i * RECORD_SIZE;
                    const uint32_t offset = offset_of(record), next = offset_of(record + RECORD_SIZE);
                    named_entry& e = entry_at(i);
                    if (offset >= next || offset >= data_length ||
                        !name83((const char*)record, (const char*)record + 8, e) || !name_bytes_ok(e.name))
                        return false;
                    // offset < data length, so the sum stays inside the 32-bit window
                    e.offset = (uint32_t)(data_start + offset);
                    e.size = next - offset;
                }
                *found = members;
                return offset_of(unpacked + (uint64_t)members * RECORD_SIZE) == data_length;
            };
            r = judge_then_fill<named_entry>(pass, entries, count);
        }
        heap_free(unpacked);
        return r;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(fpa_format)
