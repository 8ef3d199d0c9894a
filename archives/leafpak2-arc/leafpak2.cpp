// Leaf PAK2 archives: a directory of 28-byte records; members stored or packed with a ring LZSS whose ring size
// the "ExpandMode" setting chooses. The plug-in's settings dialog sets it.
//
//   0          u32 N: records
//   4          N records of 28 bytes:
//                0   name[12], NUL-padded (12 characters fill it)
//                12  ignored (cleared on loading, which ends every name)
//                16  u32 size in the archive; 0: the record is not in use
//                20  u32 0 stored, 1 packed
//                24  u32 offset from the window start
//   D = 4+28N  member data; a used record: 1 <= size <= S - D, D <= offset < S, offset + size <= S (S: window)
//
// Names: not empty, no byte below 0x20, at most one ".", no drive, no directory, a non-empty base. A packed
// member: u32 its own size (the record's), u32 unpacked size U, then size - 8 code bytes. Code: flag bytes from
// bit 0, 1 = a literal; 0 = a u16 reference R: from absolute ring position R >> 4, (R & 15) + 3 bytes, or the next
// byte + 18 when R & 15 is 15. The ring holds W bytes (2048 in mode 2, else 4096), written from 0; F counts the
// bytes it holds, and a copy wraps to position 0 at F. A copy reads only what the ring held before it.
//
// Shortcut tail of a packed member: "C\n"; ExtractShortcut unpacks with the mode set at the time of the call.
//
// Refusals: ERR_NOT_SUPPORTED for a directory that breaks the rules above or has no used record, and for a
// shortcut whose size word disagrees; ERR_PAST_END for a directory cut short; ERR_CORRUPT for a packed member
// whose size word disagrees or whose code does not give exactly U bytes, and for a shortcut window outside the
// archive file; ERR_NOT_SUPPORTED for a reference past a 2048-byte ring; ERR_BAD_SHORTCUT for a tail other than
// "C\n"; ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE and ERR_CANCELLED as their names say. Configure: -1 for a request
// other than 1, ERR_DIALOG when the dialog cannot be shown.
#include <cstring>

#include "directory.h"
#include "frames.h"
#include "le_loads.h"
#include "leaf_settings.h"
#include "leaf_tiles.h"
#include "named_dir.h"

namespace {

constexpr uint32_t RECORD_SIZE = 28;
constexpr uint32_t PACKED_HEADER = 8;
// A flag byte and eight three-byte references (25 code bytes) give at most 8 x 273 bytes: less than 88 each.
constexpr uint64_t LZSS_MAX_RATIO = 88;

struct leafpak2_entry {
    char name[13];  // the stored 12 bytes, terminated
    uint8_t packed;
    uint8_t mode;   // the ExpandMode read with the directory
    uint32_t size;
    uint32_t offset;
};

// Unpacks code_length code bytes from the stream's position into out_length bytes. ERR_CORRUPT unless exactly
// that many come out of exactly that much code; ERR_NOT_SUPPORTED for a position past the small ring.
ERRCODE leafpak2_unpack(bytestream& s, BYTE* out, uint32_t code_length, uint32_t out_length, int mode) {
    const uint32_t ring_size = mode == 2 ? 2048 : 4096;
    BYTE ring[4096] = {};
    uint32_t w = 0, filled = 0, o = 0, flags = 0, bits = 0;
    while (code_length > 0 && o < out_length) {
        if (bits == 0) {
            flags = s.read_byte();
            code_length--;
            bits = 8;
        }
        if (flags & 1) {
            if (code_length < 1) return ERR_CORRUPT;
            const BYTE c = s.read_byte();
            code_length--;
            out[o++] = c;
            ring[w] = c;
            w = (w + 1) & (ring_size - 1);
            if (filled < ring_size) filled++;
        } else {
            if (code_length < 2) return ERR_CORRUPT;
            const uint32_t r = s.read_u16le();
            code_length -= 2;
            uint32_t from = r >> 4;
            if (from >= filled) return from < ring_size ? ERR_CORRUPT : ERR_NOT_SUPPORTED;
            uint32_t length = (r & 15) + 3;
            if ((r & 15) == 15) {
                if (code_length < 1) return ERR_CORRUPT;
                length = s.read_byte() + 18u;
                code_length--;
            }
            // The copy reads the ring as it was; the bytes it makes go into the ring after it.
            const uint32_t start = o;
            for (uint32_t k = 0; k < length && o < out_length; k++) {
                out[o++] = ring[from];
                if (++from == filled) from = 0;
            }
            for (uint32_t k = start; k < o; k++) {
                ring[w] = out[k];
                w = (w + 1) & (ring_size - 1);
                if (filled < ring_size) filled++;
            }
        }
        flags >>= 1;
        bits--;
    }
    return code_length == 0 && o == out_length && s.error() == 0 ? ERR_OK : ERR_CORRUPT;
}

// Reads the packed member's header at the stream's position and unpacks it into a new block. size_result is
// what a size word that disagrees with `size` gives.
ERRCODE unpack_member(bytestream& s, uint32_t size, int mode, ERRCODE size_result, BYTE** out, uint32_t* out_size) {
    if (size <= PACKED_HEADER || s.read_u32le() != size) return size_result;
    const uint32_t unpacked = s.read_u32le();
    // What the code can give at most, checked before the block is had.
    if (unpacked > LZSS_MAX_RATIO * (size - PACKED_HEADER)) return ERR_CORRUPT;
    BYTE* block = heap_alloc(unpacked);
    if (!block) return ERR_NO_MEMORY;
    const ERRCODE r = leafpak2_unpack(s, block, size - PACKED_HEADER, unpacked, mode);
    if (r != ERR_OK) {
        heap_free(block);
        return r;
    }
    *out = block;
    *out_size = unpacked;
    return ERR_OK;
}

// Opens the member's content: the stored bytes, or the unpacked block. A shortcut text among them is the
// member's data and is never followed.
ERRCODE leafpak2_open_member(bytestream& s, bytestream& member, const leafpak2_entry& e) {
    if (!e.packed) return open_member_plain(member, s, e.offset, e.size) ? ERR_OK : ERR_OPEN;
    s.seek(e.offset, SEEK_FROM_START);
    BYTE* block = nullptr;
    uint32_t size = 0;
    const ERRCODE r = unpack_member(s, e.size, e.mode, ERR_CORRUPT, &block, &size);
    if (r == ERR_OK) member.open_memory(s.name(), block, size, true, 0);
    return r;
}

struct leafpak2_format {
    using entry_type = leafpak2_entry;

    static ERRCODE read_index(bytestream& s, leafpak2_entry** out_entries, uint32_t* out_count) {
        const uint64_t window = s.size();
        if (window < 4) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t count = s.read_u32le();
        const uint64_t data_start = 4 + (uint64_t)RECORD_SIZE * count;
        if (count == 0 || data_start >= window) return ERR_NOT_SUPPORTED;
        int mode = 0;
        read_expand_mode(&mode);
        const auto pass = [&](auto&& entry_at, uint32_t* records) {
            s.seek(4, SEEK_FROM_START);
            uint32_t used = 0;
            for (uint32_t i = 0; i < count; i++) {
                BYTE r[RECORD_SIZE];
                if (s.read(r, RECORD_SIZE) != RECORD_SIZE) return false;
                const uint32_t size = load_u32le(r + 16), flag = load_u32le(r + 20), offset = load_u32le(r + 24);
                leafpak2_entry& e = entry_at(i);
                memcpy(e.name, r, 12);  // the field's bytes 12-15 are not the name's: it ends at 12
                e.name[12] = 0;
                e.size = size;
                e.packed = (uint8_t)flag;
                e.offset = offset;
                e.mode = (uint8_t)mode;
                if (size == 0) continue;
                if (flag > 1 || (flag == 1 && size <= PACKED_HEADER) || size > window - data_start ||
                    offset < data_start || offset >= window || !range_fits(offset, size, window) ||
                    !named_dir_name_ok(e.name, 0))
                    return false;
                used++;
            }
            *records = count;
            return used != 0;
        };
        return judge_then_fill<leafpak2_entry>(pass, out_entries, out_count);
    }

    static bool in_use(const leafpak2_entry& e) { return e.size != 0; }

    static ERRCODE write_member(bytestream& s, const leafpak2_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        if (writes_shortcut(s, cb))
            return write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress,
                                         e.packed ? "C\n" : nullptr, e.packed ? 2 : 0);
        bytestream member(s.callback_info());
        ERRCODE r = leafpak2_open_member(s, member, e);
        if (r == ERR_OK) r = write_member_data(member, 0, member.size(), out_dir, name, cb, with_progress);
        member.close();
        return r;
    }

    struct tail_type {};  // "C\n": no values

    static bool parse_tail(const char* tail, uint32_t length, tail_type&) {
        return length == 2 && tail[0] == 'C' && tail[1] == '\n';
    }

    static ERRCODE decode_shortcut(bytestream& s, tail_type, BYTE** block, uint32_t* length) {
        // The mode now, not the one the shortcut was written under.
        int mode = 0;
        read_expand_mode(&mode);
        return unpack_member(s, s.size(), mode, ERR_NOT_SUPPORTED, block, length);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(leafpak2_format)
VMX_SHORTCUT_EXPORT(leafpak2_format)

VMX_EXPAND_MODE_SETTINGS_EXPORTS
