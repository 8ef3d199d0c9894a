// HyPack archives (versions 2 and 3): a data area, then a directory of named members, stored or packed with a
// flag-word LZ code.
//
//   0        "HyPack" 00                7 bytes
//   7        version                    2 or 3
//   8        A: data area length        u32
//   12       N: members                 u32, at least 1
//   16       data area                  A bytes
//   16 + A   directory                  N records of E bytes (E = 40, or 48 in version 3); fewer than E bytes may
//                                       follow it
//
// Record: name (21 bytes, zero-padded), extension (3 bytes, zero-padded), u32 offset in the data area, u32
// unpacked size U, u32 stored size S, u32 flags (bit 0: packed); version 3 adds 8 bytes not examined. Members are
// written as name.extension (name alone for an empty extension).
//
// Packed code: 32-bit flag words, bit 31 first; 0: the next byte is output; 1: a command byte c, length from its
// high nibble h (0..13: h + 1; 14: the next byte; 15: the next u16), distance from its low nibble l (0..9: l + 1;
// 10..15: (l - 10) x 256 + the next byte); the length bytes come first. Bytes are copied one at a time from
// distance back (overlap repeats; a distance reaching before the start of the output reads 0). The member is good
// when exactly U bytes come out of exactly S stored bytes. A packed member's shortcut carries "C\n<U>\n".
//
// Refusals (ERR_NOT_SUPPORTED): 16 bytes or fewer; signature or version; N = 0; a window not 16 + A + N x E to
// E - 1 bytes more; a name starting with 0; U or S 0; S > A; an offset not below A; a member past the data area;
// a stored member whose U differs from S; a byte 0x01..0x1F in the name or extension before its first zero byte,
// or anything but zeros after it. ERR_CORRUPT for a broken packed member (or one claiming more than 21846 bytes a
// stored byte, the most the code can give). ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE (also for a name that would leave
// the output folder), ERR_CANCELLED, ERR_NO_MEMBER as their names say; ExtractShortcut as packed_member.h says.
#include <cstring>

#include "frames.h"
#include "le_loads.h"
#include "packed_member.h"

namespace {

const char SIGNATURE[7] = {'H', 'y', 'P', 'a', 'c', 'k', 0};
constexpr uint32_t HEADER_SIZE = 16;
constexpr uint32_t NAME_FIELD = 21;
constexpr uint32_t EXTENSION_FIELD = 3;
constexpr uint32_t PACKED_FLAG = 1;
// A copy of 65535 bytes takes 3 stored bytes and a flag bit: no code gives more than 21846 bytes a stored byte.
constexpr uint64_t MOST_BYTES_PER_STORED_BYTE = 21846;

// Stored bytes read through a budget: every read takes its bytes off n, and a read the budget cannot cover fails.
struct hypack_input {
    bytestream& s;
    uint32_t n;
    bool take(uint32_t k) {
        if (n < k) return false;
        n -= k;
        return true;
    }
};

// Runs the code over stored_size bytes from the stream's position for unpacked_size bytes; block null: a dry run
// that only counts. True when the output is exactly full and every stored byte used.
bool hypack_run(bytestream& s, BYTE* block, uint32_t stored_size, uint32_t unpacked_size) {
    if (unpacked_size > MOST_BYTES_PER_STORED_BYTE * stored_size) return false;
    hypack_input in{s, stored_size};
    uint32_t made = 0, flags = 0;
    int flag_bits = 0;
    while (made < unpacked_size) {
        if (flag_bits == 0) {
            if (!in.take(4)) return false;
            flags = s.read_u32le();
            flag_bits = 32;
        }
        if (!in.take(1)) return false;
        const bool copy = (flags & 0x80000000u) != 0;
        flags <<= 1;
        flag_bits--;
        if (!copy) {
            const BYTE b = s.read_byte();
            if (block) block[made] = b;
            made++;
            continue;
        }
        const uint32_t c = s.read_byte();
        const uint32_t h = c >> 4, l = c & 15;
        uint32_t length = h + 1;
        if (h == 15) {
            if (!in.take(2)) return false;
            length = s.read_u16le();
        } else if (h == 14) {
            if (!in.take(1)) return false;
            length = s.read_byte();
        }
        uint32_t distance = l + 1;
        if (l >= 10) {
            if (!in.take(1)) return false;
            distance = (l - 10) * 256 + s.read_byte();
        }
        // made < unpacked_size holds here.
        if (length > unpacked_size - made) return false;
        if (block)
            for (uint32_t k = 0; k < length; k++, made++) block[made] = distance > made ? 0 : block[made - distance];
        else
            made += length;
    }
    return in.n == 0;
}

bool hypack_unpacks_to(bytestream& s, uint32_t stored_size, uint32_t unpacked_size) {
    return hypack_run(s, nullptr, stored_size, unpacked_size);
}

uint32_t hypack_unpack(bytestream& s, BYTE* block, uint32_t stored_size, uint32_t unpacked_size) {
    return hypack_run(s, block, stored_size, unpacked_size) ? unpacked_size : 0;
}

const member_codec hypack_codec = {hypack_unpacks_to, hypack_unpack};

struct hypack_entry {
    char name[32];  // name, "." and extension
    uint32_t offset;  // from the window's start
    uint32_t unpacked_size;
    uint32_t stored_size;
    uint32_t flags;
};

// A zero-padded field: no control byte before its first zero byte, only zeros after it. Its length in *length.
bool field_ok(const BYTE* field, uint32_t n, uint32_t* length) {
    uint32_t i = 0;
    while (i < n && field[i] != 0) {
        if (field[i] < 0x20) return false;
        i++;
    }
    *length = i;
    for (; i < n; i++)
        if (field[i] != 0) return false;
    return true;
}

bool read_record(const BYTE* r, uint32_t data_size, hypack_entry& e) {
    uint32_t name_length = 0, extension_length = 0;
    if (r[0] == 0 || !field_ok(r, NAME_FIELD, &name_length) ||
        !field_ok(r + NAME_FIELD, EXTENSION_FIELD, &extension_length))
        return false;
    const uint32_t offset = load_u32le(r + 24);
    e.unpacked_size = load_u32le(r + 28);
    e.stored_size = load_u32le(r + 32);
    e.flags = load_u32le(r + 36);
    if (e.unpacked_size == 0 || e.stored_size == 0 || e.stored_size > data_size || offset >= data_size ||
        !range_fits(offset, e.stored_size, data_size))
        return false;
    if (!(e.flags & PACKED_FLAG) && e.unpacked_size != e.stored_size) return false;
    memcpy(e.name, r, name_length);
    e.name[name_length] = 0;
    if (extension_length) {
        e.name[name_length] = '.';
        memcpy(e.name + name_length + 1, r + NAME_FIELD, extension_length);
        e.name[name_length + 1 + extension_length] = 0;
    }
    // offset < data_size and 16 + data_size fit the window.
    e.offset = HEADER_SIZE + offset;
    return true;
}

packed_member_place place_of(const hypack_entry& e) {
    return {e.offset, e.stored_size, e.unpacked_size, (e.flags & PACKED_FLAG) != 0};
}

// The member as written: a packed one unpacked into a block the member stream owns, a stored one as a window.
ERRCODE hypack_open_member(bytestream& archive, bytestream& member, const hypack_entry& e) {
    if (!(e.flags & PACKED_FLAG))
        return open_member_plain(member, archive, e.offset, e.stored_size) ? ERR_OK : ERR_OPEN;
    if (e.unpacked_size > MOST_BYTES_PER_STORED_BYTE * e.stored_size) return ERR_CORRUPT;
    BYTE* block = heap_alloc(e.unpacked_size);
    if (!block) return ERR_NO_MEMORY;
    archive.seek(e.offset, SEEK_FROM_START);
    if (hypack_unpack(archive, block, e.stored_size, e.unpacked_size) != e.unpacked_size) {
        heap_free(block);
        return ERR_CORRUPT;
    }
    if (!member.open_memory(archive.name(), block, e.unpacked_size, true, 0)) {
        heap_free(block);
        return ERR_OPEN;
    }
    return ERR_OK;
}

struct hypack_format {
    using entry_type = hypack_entry;

    static ERRCODE read_index(bytestream& s, hypack_entry** entries, uint32_t* count) {
        const uint64_t size = s.size();
        if (size <= HEADER_SIZE) return ERR_NOT_SUPPORTED;
        BYTE head[HEADER_SIZE];
        s.seek(0, SEEK_FROM_START);
        if (s.read(head, HEADER_SIZE) != HEADER_SIZE || memcmp(head, SIGNATURE, 7) != 0) return ERR_NOT_SUPPORTED;
        const uint32_t version = head[7];
        if (version != 2 && version != 3) return ERR_NOT_SUPPORTED;
        const uint32_t record_size = version == 2 ? 40 : 48;
        const uint32_t data_size = load_u32le(head + 8);
        const uint32_t n = load_u32le(head + 12);
        // Both in 64 bits: 16 + A + N x E cannot wrap.
        const uint64_t directory_end = HEADER_SIZE + (uint64_t)data_size + (uint64_t)n * record_size;
        if (n == 0 || size < directory_end || size - directory_end >= record_size) return ERR_NOT_SUPPORTED;
        auto* list = (hypack_entry*)heap_alloc_array(n, sizeof(hypack_entry));
        if (!list) return ERR_NO_MEMORY;
        s.seek(HEADER_SIZE + data_size, SEEK_FROM_START);
        BYTE record[48];
        for (uint32_t i = 0; i < n; i++) {
            if (s.read(record, record_size) != record_size || !read_record(record, data_size, list[i])) {
                heap_free(list);
                return ERR_NOT_SUPPORTED;
            }
        }
        *entries = list;
        *count = n;
        return ERR_OK;
    }

    static ERRCODE write_member(bytestream& s, const hypack_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        bytestream member(s.callback_info());
        ERRCODE r = hypack_open_member(s, member, e);
        if (r != ERR_OK) return r;
        return write_packed_member(s, member, place_of(e), out_dir, name, cb, with_progress);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(hypack_format)
VMX_SHORTCUT_EXPORT(packed_member_shortcut<hypack_codec>)
