// The PAC data archives of one game: nameless members, stored or packed with LZSS over a ring that starts with a
// fixed pattern.
//
//   0        16 bytes the game's title in code page 932 (MAGIC below)
//   16       u32 256
//   20       u32 member count N, at least 2
//   24       u32 data size A; 64 + 4 N + A is the window's size W
//   28       36 bytes not used
//   64       4 N bytes: the start positions of members 0 .. N - 2, strictly increasing, each at least 64 + 4 N
//            and below W (the last slot is not used)
//   64 + 4N  A bytes member data
//
// Member i < N - 2 runs to the start of member i + 1; from the start of member N - 2 to W is an even length, whose
// first half is member N - 2 and second half member N - 1.
//
// A member is packed when its first u32 + 8 is its size: u32 P (bytes of code), u32 U (unpacked size), P bytes of
// LZSS (reference layout 0, first write at 4078, the ring starting as prefilled_ring below). It unpacks only
// when the code is used up with exactly U bytes made; a member that claims packing but does not unpack, or
// claims more than its code can make, is taken as stored. Members are written as <archive>-00001 and so on,
// with ".BMP" or ".WAV" when their (unpacked) content is one.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 64 bytes or less, no magic, a u32 at 16 other than 256, N below 2,
// 64 + 4 N + A other than W, start positions out of order or outside [64 + 4 N, W), an odd last region.
#include <cstring>

#include "directory.h"
#include "packed.h"
#include "sniff.h"

namespace {

const uint8_t MAGIC[16] = {0x83, 0x47, 0x83, 0x94, 0x83, 0x40, 0x96, 0x83,
                           0x90, 0x9D, 0x83, 0x66, 0x81, 0x5B, 0x83, 0x5E};
constexpr uint32_t HEADER_SIZE = 64;
constexpr uint32_t HEADER_MARK = 256;

// The ring before decoding: each byte value 13 times over, the values rising, the values falling, 128 zeros,
// 110 spaces up to the first write position, and 18 zeros.
const BYTE* prefilled_ring() {
    static const struct ring_table {
        BYTE bytes[LZSS_RING_SIZE];
        ring_table() : bytes() {
            uint32_t at = 0;
            for (uint32_t v = 0; v < 256; v++)
                for (int k = 0; k < 13; k++) bytes[at++] = (BYTE)v;
            for (uint32_t v = 0; v < 256; v++) bytes[at++] = (BYTE)v;
            for (uint32_t v = 256; v-- > 0;) bytes[at++] = (BYTE)v;
            at += 128;
            memset(bytes + at, 0x20, 110);
        }
    } ring;
    return ring.bytes;
}

struct pac_entry {
    uint32_t offset;
    uint32_t size;
    // What looking at the member found (the frames look at a member's content before they write it, and a
    // packed member is unpacked only once): set by examine_member, owned by the entry until written.
    mutable bool examined;
    mutable ERRCODE examine_result;
    mutable BYTE* unpacked;  // null for a member taken as stored
    mutable uint32_t unpacked_size;
};

struct pac_index {
    pac_entry* entries;
    uint32_t count;
};

// ERR_OK with a new block of U bytes; ERR_NOT_SUPPORTED when the member is not packed or does not unpack
// exactly; ERR_NO_MEMORY.
ERRCODE unpack_pac_member(bytestream& s, uint32_t offset, uint32_t size, BYTE** out, uint32_t* out_size) {
    if (size < 8) return ERR_NOT_SUPPORTED;
    s.seek(offset, SEEK_FROM_START);
    const uint32_t packed = s.read_u32le();
    if (packed + 8ull != size) return ERR_NOT_SUPPORTED;
    const uint32_t unpacked = s.read_u32le();
    BYTE* block = nullptr;
    const ERRCODE r = unpack_lzss_member(s, ring_lzss(LZSS_POSITION_LENGTH_LOW, prefilled_ring()), offset + 8, packed,
                                         unpacked, &block);
    if (r != ERR_OK) return r;
    *out = block;
    *out_size = unpacked;
    return ERR_OK;
}

ERRCODE examine_member(bytestream& s, const pac_entry& e) {
    if (e.examined) return e.examine_result;
    e.examined = true;
    ERRCODE r = unpack_pac_member(s, e.offset, e.size, &e.unpacked, &e.unpacked_size);
    if (r == ERR_NOT_SUPPORTED) r = ERR_OK;  // taken as stored
    e.examine_result = r;
    return r;
}

// The member's content: its unpacked block, or its stored bytes as they are.
ERRCODE open_member(bytestream& s, bytestream& member, const pac_entry& e) {
    const bool opened = e.unpacked ? member.open_memory(s.name(), e.unpacked, e.unpacked_size, false, 0)
                                   : open_member_plain(member, s, e.offset, e.size);
    return opened ? ERR_OK : ERR_OPEN;
}

// One pass of judge_then_fill: reads the start positions and makes the N members of them.
template <class EntryAt>
bool read_positions(bytestream& s, uint64_t window, uint32_t count, EntryAt entry_at) {
    const uint64_t data_start = HEADER_SIZE + 4ull * count;
    s.seek(HEADER_SIZE, SEEK_FROM_START);
    uint64_t previous = 0;
    for (uint32_t i = 0; i + 1 < count; i++) {
        const uint32_t start = s.read_u32le();
        if (start < data_start || start >= window || (i > 0 && start <= previous)) return false;
        entry_at(i).offset = start;
        if (i > 0) entry_at(i - 1).size = (uint32_t)(start - previous);
        previous = start;
    }
    // previous < window holds; the last region is split in halves.
    const uint64_t last = window - previous;
    if (last % 2) return false;
    entry_at(count - 2).size = (uint32_t)(last / 2);
    entry_at(count - 1).offset = (uint32_t)(previous + last / 2);
    entry_at(count - 1).size = (uint32_t)(last / 2);
    return true;
}

struct gainaxpac_format {
    using entry_type = pac_entry;
    using index_type = pac_index;
    using tail_type = bool;  // the tail has no values
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, pac_index& index) {
        const uint64_t window = s.size();
        if (window <= HEADER_SIZE) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        uint8_t magic[16];
        s.read(magic, 16);
        const uint32_t mark = s.read_u32le();
        const uint32_t count = s.read_u32le();
        const uint32_t data_size = s.read_u32le();
        if (memcmp(magic, MAGIC, 16) != 0 || mark != HEADER_MARK || count < 2 ||
            HEADER_SIZE + 4ull * count + data_size != window)
            return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* n) {
            *n = count;
            return read_positions(s, window, count, entry_at);
        };
        return judge_then_fill<pac_entry>(pass, &index.entries, &index.count);
    }

    // The frames have no way to report a failure here: it is kept with the entry and write_member returns it
    // before anything is written.
    static const char* content_extension(bytestream& s, const pac_entry& e) {
        if (examine_member(s, e) != ERR_OK) return "";
        return content_extension_of(s, [&](bytestream& member) { return open_member(s, member, e); },
                                    &e.examine_result);
    }

    static ERRCODE write_member(bytestream& s, const pac_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        ERRCODE r = examine_member(s, e);
        if (r != ERR_OK) return r;
        if (writes_shortcut(s, cb)) {
            r = write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress, "C\n", 2);
        } else if (e.unpacked) {
            r = write_member_block(e.unpacked, e.unpacked_size, out_dir, name, cb, with_progress);
        } else {
            r = write_member_data(s, e.offset, e.size, out_dir, name, cb, with_progress);
        }
        heap_free(e.unpacked);
        e.unpacked = nullptr;
        return r;
    }

    static void free_entries(pac_entry* entries, uint32_t count) {
        for (uint32_t i = 0; i < count; i++) heap_free(entries[i].unpacked);
        heap_free(entries);
    }

    static bool parse_tail(const char* tail, uint32_t length, bool&) {
        return length == 2 && tail[0] == 'C' && tail[1] == '\n';
    }

    // The member unpacked, or as it is stored when it does not unpack.
    static ERRCODE decode_shortcut(bytestream& s, bool, BYTE** block, uint32_t* length) {
        const uint32_t size = s.size();
        ERRCODE r = unpack_pac_member(s, 0, size, block, length);
        if (r != ERR_NOT_SUPPORTED) return r;
        BYTE* stored = heap_alloc(size);
        if (!stored) return ERR_NO_MEMORY;
        s.seek(0, SEEK_FROM_START);
        if (s.read(stored, size) != size) {
            heap_free(stored);
            return ERR_READ;
        }
        *block = stored;
        *length = size;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(gainaxpac_format)
VMX_SHORTCUT_EXPORT(gainaxpac_format)
