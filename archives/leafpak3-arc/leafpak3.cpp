// Leaf PAK3 archives: a directory of 32-byte records with nibble-swapped names; members stored, stored behind
// a 20-byte chunk header, or packed with a byte-code LZ, and named by content when they have no extension.
//
//   0     28 bytes, not read
//   28    u16 N: records
//   30    u16, not read
//   32    N records of 32 bytes:
//           2   name[12], every byte's nibbles swapped; NUL-padded
//           16  u32 offset from the data area E
//           24  u32 size Z
//         (other bytes not read); an empty name or a size of 0 is a record not in use. A used record: Z <= A,
//         offset < A, offset + Z <= A (A = window - E); its name has no byte below 0x20, at most one ".", no drive,
//         no directory and a non-empty base.
//   E = 32 + 32 N   data area
//
// A member's form, from its size Z and the u32 L at 12 of its first 20 bytes, tested in this order: Z < 20
// stored; L + 20 = Z wrapped (the L bytes after the 20-byte header); Z < 36, L > Z or Z - L >= 4 stored;
// otherwise packed: U (u32 at 24) bytes from the L - 36 code bytes at 36, which must be at least 36.
//
// Byte codes (the output starts zeroed): 00-7F copy (c >> 2) + 2 bytes from distance ((c & 3) << 8) + next
// byte, byte by byte; 80-9F the next c & 1F bytes literally; A0-DF (c & 1F) + 2 copies of the next byte; E0-FE
// (c & 1F) + 2 zeros; FF the next byte + 2 zeros.
//
// Names: a stored extension stays; without one the opened member is looked at: ".LeafGRP2" and ".LeafSPR2"
// when their parsers (leafchunks.h) accept it, ".WAV" for a RIFF WAVE file, which is written only as long as
// its RIFF length says (at most the member). Shortcuts carry the tail "C\n"; a wrapped or packed member's
// shortcut names its whole record size, from which ExtractShortcut finds the form again.
//
// Refusals: ERR_NOT_SUPPORTED for a directory that breaks the rules above; ERR_CORRUPT for packed code that does
// not give exactly U bytes with every code byte used, or a packed form whose L is below 36 or whose U is more
// than its code can give, and for a shortcut window outside the archive file; ERR_BAD_SHORTCUT for a tail other
// than "C\n"; ERR_NO_MEMBER, ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE and ERR_CANCELLED as their names say.
#include <cstring>

#include "directory.h"
#include "frames.h"
#include "le_loads.h"
#include "leafchunks.h"
#include "sniff.h"
#include "named_dir.h"

namespace {

constexpr uint32_t RECORD_SIZE = 32;
constexpr uint32_t CHUNK_HEADER = 20;
constexpr uint32_t PACKED_CODE_AT = 36;
// The most one code byte gives: FF and one byte make up to 257 zeros.
constexpr uint64_t LZ_MAX_RATIO = 129;

struct leafpak3_entry {
    char name[13];    // restored, terminated
    uint32_t offset;  // from the window start
    uint32_t size;    // 0: not in use
    // How much of the member is written (0: all of it), found with its extension: the frames name a member
    // before they write it.
    mutable uint32_t written_length;
};

struct leafpak3_index {
    leafpak3_entry* entries;
    uint32_t count;
};

// The name field with its nibbles swapped back, cut at its first NUL.
void restore_name(const BYTE* field, char name[13]) {
    for (int i = 0; i < 12; i++) name[i] = (char)(field[i] << 4 | field[i] >> 4);
    name[12] = 0;
}

ERRCODE read_index(bytestream& s, leafpak3_index& index) {
    const uint64_t window = s.size();
    if (window <= 32) return ERR_NOT_SUPPORTED;
    s.seek(28, SEEK_FROM_START);
    const uint32_t count = s.read_u16le();
    const uint64_t data_start = 32 + (uint64_t)RECORD_SIZE * count;
    if (count == 0 || data_start >= window) return ERR_NOT_SUPPORTED;
    const uint64_t area = window - data_start;
    const auto pass = [&](auto&& entry_at, uint32_t* records) {
        s.seek(32, SEEK_FROM_START);
        for (uint32_t i = 0; i < count; i++) {
            BYTE r[RECORD_SIZE];
            if (s.read(r, RECORD_SIZE) != RECORD_SIZE) return false;
            leafpak3_entry& e = entry_at(i);
            restore_name(r + 2, e.name);
            const uint32_t offset = load_u32le(r + 16), size = load_u32le(r + 24);
            const bool used = e.name[0] && size != 0;
            if (used && (size > area || offset >= area || !range_fits(offset, size, area) ||
                         !named_dir_name_ok(e.name, 0)))
                return false;
            e.offset = (uint32_t)(data_start + offset);  // below the window size when used
            e.size = used ? size : 0;
        }
        *records = count;
        return true;
    };
    return judge_then_fill<leafpak3_entry>(pass, &index.entries, &index.count);
}

enum member_form { FORM_STORED, FORM_WRAPPED, FORM_PACKED };

struct member_layout {
    member_form form;
    uint32_t start;     // of the stored bytes or the code, in the member
    uint32_t length;    // stored bytes or code bytes
    uint32_t unpacked;  // packed: U
};

// The form of the z-byte member at offset of s, by its first bytes.
ERRCODE find_form(bytestream& s, uint32_t offset, uint32_t z, member_layout* out) {
    *out = {FORM_STORED, 0, z, 0};
    if (z < CHUNK_HEADER) return ERR_OK;
    BYTE head[PACKED_CODE_AT];
    s.seek(offset, SEEK_FROM_START);
    const uint32_t got = s.read(head, z < PACKED_CODE_AT ? CHUNK_HEADER : PACKED_CODE_AT);
    const uint64_t l = load_u32le(head + 12);
    if (l + CHUNK_HEADER == z) {
        *out = {FORM_WRAPPED, CHUNK_HEADER, (uint32_t)l, 0};
        return ERR_OK;
    }
    if (z < PACKED_CODE_AT || l > z || z - l >= 4) return ERR_OK;
    // L - 36 code bytes: an L below 36 names no code at all.
    if (got != PACKED_CODE_AT || l < PACKED_CODE_AT) return ERR_CORRUPT;
    const uint32_t unpacked = load_u32le(head + 24);
    if (unpacked > LZ_MAX_RATIO * (l - PACKED_CODE_AT)) return ERR_CORRUPT;
    *out = {FORM_PACKED, PACKED_CODE_AT, (uint32_t)(l - PACKED_CODE_AT), unpacked};
    return ERR_OK;
}

ERRCODE leafpak3_unpack(bytestream& s, BYTE* out, uint32_t code_length, uint32_t out_length) {
    uint32_t o = 0;
    // Each token first checks the code bytes it needs and the room it writes.
    const auto room = [&](uint64_t n) { return n <= out_length - o; };
    while (code_length > 0 && o < out_length) {
        const uint32_t c = s.read_byte();
        code_length--;
        if (c <= 0x7F) {
            if (code_length < 1) return ERR_CORRUPT;
            const uint32_t distance = (c & 3) << 8 | s.read_byte();
            code_length--;
            const uint32_t n = (c >> 2) + 2;
            if (distance > o || !room(n)) return ERR_CORRUPT;
            for (uint32_t k = 0; k < n; k++, o++) out[o] = out[o - distance];
        } else if (c <= 0x9F) {
            const uint32_t n = c & 0x1F;
            if (code_length < n || !room(n)) return ERR_CORRUPT;
            if (s.read(out + o, n) != n) return ERR_CORRUPT;
            code_length -= n;
            o += n;
        } else if (c <= 0xDF) {
            const uint32_t n = (c & 0x1F) + 2;
            if (code_length < 1 || !room(n)) return ERR_CORRUPT;
            memset(out + o, s.read_byte(), n);
            code_length--;
            o += n;
        } else {
            uint32_t n = (c & 0x1F) + 2;
            if (c == 0xFF) {
                if (code_length < 1) return ERR_CORRUPT;
                n = s.read_byte() + 2u;
                code_length--;
            }
            if (!room(n)) return ERR_CORRUPT;
            o += n;  // the output starts zeroed
        }
    }
    return code_length == 0 && o == out_length && s.error() == 0 ? ERR_OK : ERR_CORRUPT;
}

// The member's content in its form. Stored and wrapped bytes are windows of the archive, never followed as
// shortcut texts; packed ones an unpacked block.
ERRCODE open_layout(bytestream& s, bytestream& member, uint32_t offset, const member_layout& m) {
    if (m.form != FORM_PACKED) return open_member_plain(member, s, offset + m.start, m.length) ? ERR_OK : ERR_OPEN;
    BYTE* block = heap_alloc(m.unpacked);
    if (!block) return ERR_NO_MEMORY;
    s.seek((uint64_t)offset + m.start, SEEK_FROM_START);
    const ERRCODE r = leafpak3_unpack(s, block, m.length, m.unpacked);
    if (r != ERR_OK) {
        heap_free(block);
        return r;
    }
    member.open_memory(s.name(), block, m.unpacked, true, 0);
    return ERR_OK;
}

ERRCODE leafpak3_open_member(bytestream& s, bytestream& member, const leafpak3_entry& e, member_layout* m) {
    const ERRCODE r = find_form(s, e.offset, e.size, m);
    return r == ERR_OK ? open_layout(s, member, e.offset, *m) : r;
}

// The extension a member is written under, and how much of it is written (0: all of it).
const char* member_extension(const leafpak3_entry& e, bytestream& member, uint32_t* length) {
    *length = 0;
    char stored_ext[_MAX_EXT];
    _splitpath(e.name, nullptr, nullptr, nullptr, stored_ext);
    // The stored extension ends the stored name.
    if (stored_ext[0]) return e.name + strlen(e.name) - strlen(stored_ext);
    leafgrp2_info grp;
    if (parse_leafgrp2(&member, &grp) == ERR_OK) return ".LeafGRP2";
    member.seek(0, SEEK_FROM_START);
    leafspr2_info spr;
    if (parse_leafspr2(&member, &spr) == ERR_OK) {
        free_leafspr2_info(&spr);
        return ".LeafSPR2";
    }
    uint32_t riff = 0;
    if (!member_is_wave(member, &riff)) return "";
    const uint64_t whole = (uint64_t)riff + 8;
    *length = (uint32_t)(whole < member.size() ? whole : member.size());
    return ".WAV";
}

struct leafpak3_format {
    using entry_type = leafpak3_entry;
    using index_type = leafpak3_index;
    static ERRCODE read_index(bytestream& s, leafpak3_index& index) { return ::read_index(s, index); }

    static bool in_use(const leafpak3_entry& e) { return e.size != 0; }

    // The member is opened (a packed one unpacked) to see what it holds, also when its stored extension stays.
    static ERRCODE content_extension(bytestream& s, const leafpak3_entry& e, const char** extension) {
        bytestream member(s.callback_info());
        member_layout m;
        const ERRCODE r = leafpak3_open_member(s, member, e, &m);
        if (r == ERR_OK) *extension = member_extension(e, member, &e.written_length);
        member.close();
        return r;
    }

    // Opened again to be written: keeping the blocks that naming unpacked would let a directory that names one
    // member over and over hold them all at once.
    static ERRCODE write_member(bytestream& s, const leafpak3_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        member_layout m;
        if (writes_shortcut(s, cb)) {
            const ERRCODE r = find_form(s, e.offset, e.size, &m);
            if (r != ERR_OK) return r;
            // A stored member's window is what is written; a wrapped or packed one needs its whole record.
            const uint32_t size = m.form == FORM_STORED && e.written_length ? e.written_length : e.size;
            return write_member_shortcut(s, e.offset, size, out_dir, name, cb, with_progress, "C\n", 2);
        }
        bytestream member(s.callback_info());
        ERRCODE r = leafpak3_open_member(s, member, e, &m);
        if (r == ERR_OK)
            r = write_member_data(member, 0, e.written_length ? e.written_length : member.size(), out_dir, name, cb,
                                  with_progress);
        member.close();
        return r;
    }

    struct tail_type {};  // "C\n": no values

    static bool parse_tail(const char* tail, uint32_t length, tail_type&) {
        return length == 2 && tail[0] == 'C' && tail[1] == '\n';
    }

    // The window is a whole record: its form is found again from its first bytes.
    static ERRCODE decode_shortcut(bytestream& s, tail_type, BYTE** out, uint32_t* out_size) {
        member_layout m;
        ERRCODE r = find_form(s, 0, s.size(), &m);
        const uint32_t size = m.form == FORM_PACKED ? m.unpacked : m.length;
        BYTE* block = nullptr;
        if (r == ERR_OK && !(block = heap_alloc(size))) r = ERR_NO_MEMORY;
        if (r == ERR_OK) {
            s.seek(m.start, SEEK_FROM_START);
            if (m.form == FORM_PACKED)
                r = leafpak3_unpack(s, block, m.length, m.unpacked);
            else if (s.read(block, size) != size && size != 0)
                r = ERR_CORRUPT;
        }
        if (r != ERR_OK) {
            heap_free(block);
            return r;
        }
        *out = block;
        *out_size = size;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(leafpak3_format)
VMX_SHORTCUT_EXPORT(leafpak3_format)
