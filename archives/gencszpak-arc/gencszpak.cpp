// Size-table archives whose members are stored or packed with LZSS in one of three small wrappers.
//
//   0        u32 slot count N (not 0)
//   4        N u32 member sizes; 0 is an empty slot
//   4 + 4N   the members of the non-empty slots, back to back in slot order, to the end of the archive
//
// A member is, tried in this order:
//   type A   u16 1, LZSS data to its end (recognised when the data scans cleanly)
//   type B   u16 1, u32 unpacked size, LZSS data (the scan must give exactly that size)
//   type C   u16 0, u32 size d, d stored bytes (the member is exactly d + 6 bytes)
//   stored   anything else, taken as it is
// LZSS: reference layout 0, ring start 4078, ring filled with 0, flag bits stored complemented.
//
// Members have no names: they are written as <archive>-00001 and so on, with ".BMP" or ".WAV" when their
// content is one. A packed member written as a shortcut carries the tail "<letter>\n<unpacked size>\n", which
// ExtractShortcut decodes for the host.
//
// Results: ERR_NOT_SUPPORTED for a directory that fails its checks and for packed data that does not unpack;
// ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED as their names say; ERR_BAD_SHORTCUT for a tail not in
// the form above.
#include <cstring>

#include "directory.h"
#include "frames.h"
#include "lzss.h"
#include "sniff.h"

namespace {

enum : uint32_t { MEMBER_STORED = 0, MEMBER_A = 1, MEMBER_B = 2, MEMBER_C = 3 };

struct gencszpak_entry {
    uint32_t offset;  // relative to the archive's window
    uint32_t size;    // stored size
    // What looking at the member found (the frames look at a member's content before they write it, and a
    // packed member is unpacked only once): set by examine_member, owned by the entry until written.
    mutable bool examined;
    mutable ERRCODE examine_result;
    mutable uint32_t type;
    mutable uint32_t unpacked_size;
    mutable BYTE* unpacked;  // types A and B
};

// The directory as read_index hands it out: one entry per non-empty slot.
struct gencszpak_index {
    gencszpak_entry* entries;
    uint32_t count;
};

lzss_params member_lzss(uint32_t input_slack) {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    p.fill = 0;
    p.invert_flags = true;
    p.input_slack = input_slack;
    p.output_slack = 0;
    return p;
}

const char member_letter[] = {0, 'A', 'B', 'C'};

// Unpacks a type A or B member from the stream's position into out.
lzss_result unpack_member(bytestream& s, uint32_t stored_size, BYTE* out, uint32_t unpacked_size, uint32_t type) {
    if (stored_size <= 2) return LZSS_BAD_DATA;
    const uint32_t first = s.read_u16le();
    if (first != 0 && first != 1) return LZSS_BAD_DATA;
    uint32_t packed = stored_size - 2;
    if (type == MEMBER_B) {
        if (packed <= 4 || s.read_u32le() != unpacked_size) return LZSS_BAD_DATA;
        packed -= 4;
    }
    const lzss_params p = member_lzss(1);
    return lzss_decode(&s, &p, out, packed, unpacked_size);
}

ERRCODE detect_member(bytestream& s, uint32_t offset, uint32_t stored_size, uint32_t* type,
                      uint32_t* unpacked_size) {
    const lzss_params p = member_lzss(0);
    *type = MEMBER_STORED;
    *unpacked_size = stored_size;
    if (stored_size >= 2) {
        s.seek(offset, SEEK_FROM_START);
        if (s.read_u16le() == 1) {
            uint32_t n = 0;
            lzss_result r = lzss_scan(&s, &p, stored_size - 2, &n);
            if (r == LZSS_NO_MEMORY) return ERR_NO_MEMORY;
            if (r == LZSS_OK) {
                *type = MEMBER_A;
                *unpacked_size = n;
                return ERR_OK;
            }
        }
    }
    if (stored_size > 5) {
        s.seek(offset, SEEK_FROM_START);
        const uint32_t first = s.read_u16le();
        const uint32_t d = s.read_u32le();
        if (first == 1) {
            uint32_t n = 0;
            lzss_result r = lzss_scan(&s, &p, stored_size - 6, &n);
            if (r == LZSS_NO_MEMORY) return ERR_NO_MEMORY;
            if (r == LZSS_OK && n == d) {
                *type = MEMBER_B;
                *unpacked_size = d;
                return ERR_OK;
            }
        } else if (first == 0 && (uint64_t)d + 6 == stored_size) {
            *type = MEMBER_C;
            *unpacked_size = d;
            return ERR_OK;
        }
    }
    return ERR_OK;
}

// Detects the member's wrapper and unpacks a packed one, once; the result stays with the entry.
ERRCODE examine_member(bytestream& s, const gencszpak_entry& e) {
    if (e.examined) return e.examine_result;
    e.examined = true;
    ERRCODE r = detect_member(s, e.offset, e.size, &e.type, &e.unpacked_size);
    if (r == ERR_OK && (e.type == MEMBER_A || e.type == MEMBER_B)) {
        e.unpacked = heap_alloc(e.unpacked_size);
        if (!e.unpacked) {
            r = ERR_NO_MEMORY;
        } else {
            s.seek(e.offset, SEEK_FROM_START);
            lzss_result unpacked = unpack_member(s, e.size, e.unpacked, e.unpacked_size, e.type);
            if (unpacked != LZSS_OK) {
                heap_free(e.unpacked);
                e.unpacked = nullptr;
                r = unpacked == LZSS_NO_MEMORY ? ERR_NO_MEMORY : ERR_NOT_SUPPORTED;
            }
        }
    }
    e.examine_result = r;
    return r;
}

// Opens the member's content as it is: the stored bytes, type C's payload or the unpacked block. A shortcut
// text among a member's bytes is the member's data and is never followed.
ERRCODE open_member(bytestream& s, bytestream& member, const gencszpak_entry& e) {
    bool opened;
    if (e.type == MEMBER_A || e.type == MEMBER_B)
        opened = member.open_memory(s.name(), e.unpacked, e.unpacked_size, false, 0);
    else if (e.type == MEMBER_C)
        opened = open_member_plain(member, s, e.offset + 6, e.size - 6);
    else
        opened = open_member_plain(member, s, e.offset, e.size);
    return opened ? ERR_OK : ERR_OPEN;
}

struct gencszpak_format {
    using entry_type = gencszpak_entry;
    using index_type = gencszpak_index;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, gencszpak_index& index) {
        const uint64_t window = s.size();
        if (window <= 4) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t slots = s.read_u32le();
        const uint64_t data_start = 4ull * slots + 4;
        if (slots == 0 || data_start >= window) return ERR_NOT_SUPPORTED;
        const uint64_t data_size = window - data_start;

        // The members are the non-empty slots: far fewer, perhaps, than the slots.
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(4, SEEK_FROM_START);
            uint32_t count = 0;
            uint64_t used = 0;  // bytes of the data area taken so far
            for (uint32_t i = 0; i < slots; i++) {
                const uint32_t size = s.read_u32le();
                if (size == 0) continue;
                // used <= data_size holds before each slot, so data_size - used cannot wrap.
                if (size > data_size - used) return false;
                gencszpak_entry& e = entry_at(count);
                e.offset = (uint32_t)(data_start + used);
                e.size = size;
                count++;
                used += size;
            }
            *members = count;
            return count != 0 && used == data_size;
        };
        return judge_then_fill<gencszpak_entry>(pass, &index.entries, &index.count);
    }

    // A failure is kept with the entry and answered by write_member before anything is written, not here: a
    // name asked for with another extension then still answers ERR_NO_MEMBER.
    static const char* content_extension(bytestream& s, const gencszpak_entry& e) {
        if (examine_member(s, e) != ERR_OK) return "";
        return content_extension_of(s, [&](bytestream& member) { return open_member(s, member, e); },
                                    &e.examine_result);
    }

    static ERRCODE write_member(bytestream& s, const gencszpak_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        ERRCODE r = examine_member(s, e);
        if (r != ERR_OK) return r;
        if (writes_shortcut(s, cb)) {
            char tail[32] = {};
            uint32_t tail_length = 0;
            if (e.type != MEMBER_STORED) {
                format_bounded(tail, sizeof(tail), "%c\n%u\n", member_letter[e.type], (unsigned)e.unpacked_size);
                tail_length = (uint32_t)strlen(tail);
            }
            r = write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress, tail, tail_length);
        } else {
            bytestream member(s.callback_info());
            r = open_member(s, member, e);
            if (r == ERR_OK) r = write_member_data(member, 0, e.unpacked_size, out_dir, name, cb, with_progress);
        }
        heap_free(e.unpacked);
        e.unpacked = nullptr;
        return r;
    }

    static void free_entries(gencszpak_entry* entries, uint32_t count) {
        for (uint32_t i = 0; i < count; i++) heap_free(entries[i].unpacked);
        heap_free(entries);
    }

    struct tail_type {
        uint32_t type;
        uint32_t unpacked_size;
    };

    static bool parse_tail(const char* tail, uint32_t length, tail_type& t) {
        if (length <= 3) return false;
        switch (tail[0]) {
        case 'A': t.type = MEMBER_A; break;
        case 'B': t.type = MEMBER_B; break;
        case 'C': t.type = MEMBER_C; break;
        default: return false;
        }
        // A size past an int's range is in no tail of this form, and in no block a plug-in may take.
        return read_size_tail(tail, length, tail[0], &t.unpacked_size) && t.unpacked_size <= 0x7FFFFFFF;
    }

    // The member's bytes as they are: a shortcut text there is packed data, not a link to follow. The window
    // must lie in the file, so that the size the tail announces is measured against real data; ERR_OPEN when it
    // does not.
    static ERRCODE open_window(bytestream& s, const char* archive_path, uint32_t offset, uint32_t stored_size) {
        if (!s.open_file(archive_path, GENERIC_READ, OPEN_EXISTING, offset, stored_size)) return ERR_OPEN;
        uint32_t file_size = 0;
        return file_size_32(s.handle(), &file_size) && range_fits(offset, stored_size, file_size) ? ERR_OK : ERR_OPEN;
    }

    static ERRCODE decode_shortcut(bytestream& s, const tail_type& t, BYTE** out, uint32_t* out_size) {
        const uint32_t stored_size = s.size(), value = t.unpacked_size;
        // What the stored bytes can produce at most, checked before the block is allocated.
        const uint32_t head = t.type == MEMBER_A ? 2 : 6;
        const uint64_t payload = stored_size > head ? stored_size - head : 0;
        const uint64_t most = t.type == MEMBER_C ? payload : lzss_max_output(payload);
        if (value > most) return ERR_NOT_SUPPORTED;
        BYTE* block = heap_alloc(value);
        if (!block) return ERR_NO_MEMORY;
        if (t.type == MEMBER_C) {
            s.seek(6, SEEK_FROM_START);
            s.read(block, value);
        } else if (lzss_result unpacked = unpack_member(s, stored_size, block, value, t.type); unpacked != LZSS_OK) {
            heap_free(block);
            return unpacked == LZSS_NO_MEMORY ? ERR_NO_MEMORY : ERR_NOT_SUPPORTED;
        }
        *out = block;
        *out_size = value;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(gencszpak_format)
VMX_SHORTCUT_EXPORT(gencszpak_format)
