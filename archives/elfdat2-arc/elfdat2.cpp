// Elf DAT2 archives: a scrambled table of named 20-byte entries; members stored behind a one-byte marker or
// packed as a bit stream (most significant bit first) with an LZSS code over a 2048-byte ring.
//
//   0          u16 N, at least 1
//   2          byte R: its low 3 bits are the rotation r of the table
//   3          byte K: the first table key
//   4          N entries of 20 bytes, scrambled: each byte, in file order across all entries, is rotated left by r
//              bits and then XORed with the key, which starts at K and grows by 1 (mod 256) after every byte
//   D = 4 + 20N    member data, to the end; the window is longer than 24 bytes and than D
//
// Entry: name[14] (1..13 characters ended by a zero; no byte below 0x20, at most one ".", no drive or directory,
// a file part), u32 offset O from D, u16 stored size S: 1 <= S, O < T - D, O + S <= T - D (T: window size).
//
// Member, S bytes at D + O. A first byte other than "P" marks a stored member: the S - 1 bytes after it. A "P"
// starts a packed member whose bit stream begins with that very byte, so its first command is a reference.
// Commands: 1, then 8 bits: a literal. 0, then 11 bits of ring position and 4 bits of length - 2: that many
// bytes copied one at a time from the ring position on. Output bytes go to the ring too, from 0x7EF on (the
// ring starts as 2048 zeros). The unpacked size is what the commands in all 8S bits give; fewer than 8 bits
// may be left over, and a command cut by the end breaks the member.
//
// Every shortcut carries the tail "C\n<unpacked size>\n", which ExtractShortcut reads back; an empty member
// (a stored member of one byte) is written as an empty file even when shortcuts are asked for, since a tail of
// 0 is no tail any reader accepts.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 24 bytes or fewer; N = 0; D at or past the end; an entry breaking
// the rules above; a packed member cut inside a command. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED,
// ERR_NO_MEMBER as their names say. ExtractShortcut: ERR_BAD_SHORTCUT for a tail of another form, ERR_CORRUPT
// for a window not inside the archive file or a size the stored bytes do not give exactly.
#include <cstring>

#include "bitstreams.h"
#include "frames.h"
#include "packed_member.h"
#include "short_entry.h"

namespace {

constexpr uint32_t SMALLEST_ARCHIVE = 24;  // an archive must be longer
constexpr uint8_t PACKED_MARKER = 'P';
constexpr uint32_t RING_SIZE = 2048;
constexpr uint32_t RING_START = 0x7EF;
// A reference gives at most 17 bytes for 16 bits, so no member gives more than 8.5 bytes for each stored byte:
// a larger claimed size is refused before anything is allocated for it.
constexpr uint64_t MOST_BYTES_PER_STORED_BYTE = 9;

struct elfdat2_entry {
    char name[16];
    uint32_t offset;  // from the window's start
    uint32_t size;    // stored size
    uint32_t unpacked_size;
};
static_assert(sizeof(elfdat2_entry) == 28, "the entry record is 28 bytes");

// The member's bits, most significant first, through a buffer of its own and never past its stored bytes (past
// them every bit reads 0). IsSupported dry-runs every packed member, and a table may name members of 64 KiB by the
// thousand: a call through the stream for every field made such a file take minutes.
class member_bits {
public:
    member_bits(bytestream& s, uint64_t stored_size) : s_(s), left_(stored_size) {}

    // n <= 16
    uint32_t bits(int n) {
        while (count_ < n) {
            acc_ = acc_ << 8 | next_byte();
            count_ += 8;
        }
        count_ -= n;
        return acc_ >> count_ & ((1u << n) - 1);
    }

private:
    BYTE next_byte() {
        if (pos_ == len_) {
            pos_ = len_ = 0;
            if (left_ == 0) return 0;
            const uint32_t want = left_ < sizeof(buf_) ? (uint32_t)left_ : (uint32_t)sizeof(buf_);
            left_ -= want;
            len_ = s_.read(buf_, want);
            if (len_ == 0) return 0;
        }
        return buf_[pos_++];
    }

    bytestream& s_;
    uint64_t left_;
    uint32_t acc_ = 0;
    int count_ = 0;
    uint32_t pos_ = 0, len_ = 0;
    BYTE buf_[4096];
};

// Reads the marker at the stream's byte position: true for a packed member, whose bits then start at the marker;
// false for a stored member, whose data then follow.
bool packed_at(bitstream& s) {
    s.drop_bits();
    const int64_t start = s.tell();
    if (s.read_byte() != PACKED_MARKER) return false;
    s.seek_aligned(start, SEEK_FROM_START);
    return true;
}

// The unpacked size of the member at the stream's byte position, false when its code is cut inside a command.
// A stored member of one byte is empty, not broken.
bool elfdat2_scan(bitstream& s, uint32_t stored_size, uint32_t* unpacked_size) {
    if (stored_size == 0) return false;
    if (!packed_at(s)) {
        *unpacked_size = stored_size - 1;
        return true;
    }
    member_bits in(s, stored_size);
    uint64_t n = 8ull * stored_size, sum = 0;
    while (n >= 8) {
        if (in.bits(1)) {
            if (n < 9) return false;
            in.bits(8);
            n -= 9;
            sum += 1;
        } else {
            if (n < 16) return false;
            sum += 2 + (in.bits(15) & 15);  // 11 bits of position, 4 of length
            n -= 16;
        }
    }
    // An entry's member gives at most 8.5 x 65535 bytes; a shortcut's window of gigabytes could give more.
    *unpacked_size = (uint32_t)sum;
    return sum <= UINT32_MAX;
}

// Unpacks the member at the stream's byte position into a zero-filled block of unpacked_size bytes. Decoding
// stops at the end of the stored bytes and at unpacked_size: a member whose code ends first, a reference
// reaching past the size or a stored member of another length gives 0 (broken), never bytes beyond the block
// or bits from beyond the member.
uint32_t elfdat2_unpack(bitstream& s, BYTE* block, uint32_t stored_size, uint32_t unpacked_size) {
    if (stored_size == 0) return 0;
    if (!packed_at(s)) {
        if (stored_size - 1 != unpacked_size) return 0;
        return s.read(block, unpacked_size) == unpacked_size ? unpacked_size : 0;
    }
    member_bits in(s, stored_size);
    BYTE ring[RING_SIZE] = {};
    uint32_t at = RING_START, made = 0;
    uint64_t n = 8ull * stored_size;
    while (made < unpacked_size) {
        if (n < 1) return 0;
        if (in.bits(1)) {
            if (n < 9) return 0;
            n -= 9;
            const BYTE b = (BYTE)in.bits(8);
            block[made++] = b;
            ring[at] = b;
            at = (at + 1) % RING_SIZE;
            continue;
        }
        if (n < 16) return 0;
        n -= 16;
        uint32_t from = in.bits(11);
        const uint32_t length = in.bits(4) + 2;
        if (length > unpacked_size - made) return 0;
        for (uint32_t k = 0; k < length; k++) {
            const BYTE b = ring[from];
            from = (from + 1) % RING_SIZE;
            block[made++] = b;
            ring[at] = b;
            at = (at + 1) % RING_SIZE;
        }
    }
    return unpacked_size;
}

// A shortcut's claim holds when the stored bytes give exactly that many bytes.
bool elfdat2_unpacks_to(bitstream& s, uint32_t stored_size, uint32_t unpacked_size) {
    uint32_t scanned = 0;
    return (uint64_t)unpacked_size <= MOST_BYTES_PER_STORED_BYTE * stored_size &&
           elfdat2_scan(s, stored_size, &scanned) && scanned == unpacked_size;
}

const member_codec_over<bitstream> elfdat2_codec = {elfdat2_unpacks_to, elfdat2_unpack};

ERRCODE elfdat2_write_member(bitstream& s, const elfdat2_entry& e, const char* out_dir, const char* name,
                             const _callbackinfo* cb, bool with_progress) {
    if (writes_shortcut(s, cb) && e.unpacked_size != 0) {
        char tail[SIZE_TAIL_BUFFER] = {};
        const uint32_t tail_length = format_size_tail(tail, e.unpacked_size);
        return write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress, tail, tail_length);
    }
    if (e.unpacked_size == 0) return write_member_data(s, e.offset, 0, out_dir, name, cb, with_progress);
    BYTE* block = heap_alloc(e.unpacked_size);
    if (!block) return ERR_NO_MEMORY;
    s.seek_aligned(e.offset, SEEK_FROM_START);
    if (elfdat2_unpack(s, block, e.size, e.unpacked_size) == 0) {
        heap_free(block);
        return ERR_CORRUPT;
    }
    bytestream member(s.callback_info());
    member.open_memory(s.name(), block, e.unpacked_size, true, 0);
    return write_member_data(member, 0, e.unpacked_size, out_dir, name, cb, with_progress);
}

struct elfdat2_format {
    using stream_type = bitstream;
    using entry_type = elfdat2_entry;

    static ERRCODE read_index(bitstream& s, elfdat2_entry** entries, uint32_t* count) {
        named_entry* table = nullptr;
        uint32_t found = 0;
        ERRCODE r = read_counted_archive(s, {SMALLEST_ARCHIVE, true, false, 0}, &table, &found);
        if (r != ERR_OK) return r;
        auto* list = (elfdat2_entry*)heap_alloc_array(found, sizeof(elfdat2_entry));
        if (!list) r = ERR_NO_MEMORY;
        for (uint32_t i = 0; i < found && r == ERR_OK; i++) {
            elfdat2_entry& e = list[i];
            memcpy(e.name, table[i].name, sizeof(e.name));
            e.offset = table[i].offset;
            e.size = table[i].size;
        }
        heap_free(table);
        if (r == ERR_OK)
            r = scan_each_place_once(
                list, found, [](const elfdat2_entry&) { return true; },
                [&](elfdat2_entry& e) {
                    s.seek_aligned(e.offset, SEEK_FROM_START);
                    return elfdat2_scan(s, e.size, &e.unpacked_size);
                });
        if (r != ERR_OK) {
            heap_free(list);
            return r;
        }
        *entries = list;
        *count = found;
        return ERR_OK;
    }

    static ERRCODE write_member(bitstream& s, const elfdat2_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        return elfdat2_write_member(s, e, out_dir, name, cb, with_progress);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(elfdat2_format)
VMX_SHORTCUT_EXPORT(packed_member_shortcut<elfdat2_codec>)
