// Director movies and casts, and the projectors that embed them: every bitmap cast member is written as one
// "QVMXBITD" file (bitd_header.h) holding its BITD data and, when its palette member has one, that CLUT.
//
// A file is "RIFX" with big-endian numbers or "XFIR" with little-endian ones, its tags stored reversed (read in
// the file's order, tags compare as written here). Chunks are a tag, a u32 length and the data; offsets below
// are in the data, positions are window positions.
//
//   0    "RIFX", u32 length, form type "MV93" or "MC95" (a movie or cast), or "APPL" (a projector, top only)
//   12   "imap", u32 length, u32 not used, u32 position of the mmap chunk
//
//   mmap   u32 n at 8; from 24, n entries of 20 bytes: tag, u32 length, u32 position. A chunk index is an entry
//          number; entry 3 is the KEY* chunk. A projector's entries tagged "File" are embedded movies.
//   KEY*   u32 k at 8; from 12, k entries of 12 bytes: u32 child index, u32 parent index, child's tag
//   Sord   big-endian: u16 entry size w (2 or 4) at 18; from 20, (length - 28) / w entries, the member number
//          at 0 (w = 2) or 2 (w = 4). The last Sord of the mmap counts; base = its lowest number, else 1.
//   CAS*   big-endian u32 chunk indices, one per cast slot: slot s holds member number base + s
//   CASt   big-endian; the first u32 says where the rectangle (i16 top, left, bottom, right), the depth byte and
//          the palette (i16 member number, or a negative built-in palette) lie:
//            001C0000  rectangle at 10, depth at 31, palette at 32
//            00000001  X = u16 at 6; rectangle at X + 14; depth at X + 35 and palette at X + 38 when the
//                      length passes X + 37, else depth 1 and no palette
//            00180000  rectangle at 10, depth 1, no palette
//            other     nothing: rectangle 0, depth 0, no palette
// A cast member is a bitmap when its CASt's first KEY* child is a BITD chunk; the CLUT is the first KEY* child
// of the palette member (found through the CAS* slot of its number).
//
// Refusals: ERR_NOT_SUPPORTED for another kind of file, no imap, a wrong mmap, KEY* or Sord chunk, a projector's
// short mmap; ERR_CORRUPT for a movie's empty or short mmap, a wrong CAS* or CASt chunk, a BITD or CLUT chunk
// outside the window or of another tag, and a walk that would read more chunk data than the window holds (only
// chunks named again and again make it); ERR_NO_MEMBER for no bitmap member; ERR_NO_MEMORY; the writers'
// ERR_WRITE and ERR_CANCELLED. ExtractShortcut: ERR_BAD_SHORTCUT for a tail other than "D\n" and a header, or a
// non-zero size; ERR_CORRUPT for data outside the window.
#include <algorithm>
#include <cstring>

#include "bitd_header.h"
#include "frames.h"
#include "growing_array.h"
#include "le_loads.h"

namespace {

constexpr uint32_t fourcc(const char (&t)[5]) {
    return (uint32_t)(uint8_t)t[0] << 24 | (uint32_t)(uint8_t)t[1] << 16 | (uint32_t)(uint8_t)t[2] << 8 |
           (uint32_t)(uint8_t)t[3];
}
constexpr uint32_t TAG_RIFX = fourcc("RIFX"), TAG_MV93 = fourcc("MV93"), TAG_MC95 = fourcc("MC95"),
                   TAG_APPL = fourcc("APPL"), TAG_IMAP = fourcc("imap"), TAG_MMAP = fourcc("mmap"),
                   TAG_KEY = fourcc("KEY*"), TAG_CAS = fourcc("CAS*"), TAG_CAST = fourcc("CASt"),
                   TAG_BITD = fourcc("BITD"), TAG_CLUT = fourcc("CLUT"), TAG_SORD = fourcc("Sord"),
                   TAG_FILE = fourcc("File");
// The first four bytes read little-endian: "XFIR" (little-endian numbers) and "RIFX" (big-endian ones).
constexpr uint32_t XFIR_AS_LE = TAG_RIFX;
constexpr uint32_t RIFX_AS_LE = fourcc("XFIR");

constexpr uint32_t CHUNK_HEAD = 8;
constexpr uint32_t MMAP_ENTRIES = 24, MMAP_ENTRY = 20, KEY_ENTRIES = 12, KEY_ENTRY = 12;
constexpr uint32_t KEY_CHUNK_INDEX = 3;
constexpr uint32_t SORD_SHORT = 28;
constexpr uint32_t NO_CHUNK = UINT32_MAX;
constexpr char SHORTCUT_TAIL_LETTER[2] = {'D', '\n'};
constexpr uint32_t SHORTCUT_TAIL_LENGTH = sizeof(SHORTCUT_TAIL_LETTER) + BITD_HEADER_SIZE;

struct director_entry {
    uint32_t bitd_chunk;  // window position of the BITD chunk
    uint32_t bitd_size;
    uint32_t clut_chunk;  // window position of the CLUT chunk, NO_CHUNK for none
    uint32_t clut_size;
    int32_t left, top, right, bottom;
    uint32_t depth;
    int32_t palette_id;
};

struct director_index {
    director_entry* entries = nullptr;
    uint32_t count = 0;
    uint8_t byte_order = 0;  // 1: little-endian ("XFIR")
};

uint32_t be32(const BYTE* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint16_t be16(const BYTE* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// One chunk's data, read whole. The reads below take offsets that the caller has checked against length.
struct chunk {
    uint32_t tag = 0, length = 0;
    BYTE* data = nullptr;
    bool little_endian = false;

    chunk() = default;
    chunk(const chunk&) = delete;
    chunk& operator=(const chunk&) = delete;
    ~chunk() { heap_free(data); }
    uint32_t u32(uint64_t at) const { return little_endian ? load_u32le(data + at) : be32(data + at); }
    uint32_t u32_be(uint64_t at) const { return be32(data + at); }
    int32_t i16_be(uint64_t at) const { return (int16_t)be16(data + at); }
    uint32_t u16_be(uint64_t at) const { return be16(data + at); }
};

// The state of one read_index: the stream, its byte order, and what the walk may still read whole. Chunks of a
// real file lie apart, so their data never add up to more than the window; a file whose tables name the same
// chunks over and over would make the walk read without end.
struct walk {
    bytestream& s;
    bool little_endian;
    uint64_t window;
    uint64_t budget;

    uint32_t read32() { return little_endian ? s.read_u32le() : s.read_u32be(); }

    // The tag and data length of the chunk at position; false when its head or its data passes the window.
    bool check_director_chunk(uint64_t position, uint32_t* tag, uint32_t* length) {
        if (window < CHUNK_HEAD || position > window - CHUNK_HEAD) return false;
        s.seek(position, SEEK_FROM_START);
        *tag = read32();
        *length = read32();
        return *length <= window - position - CHUNK_HEAD;
    }

    // The whole chunk at position; `refusal` when it is not inside the window.
    ERRCODE read_director_chunk(uint64_t position, chunk& c, ERRCODE refusal) {
        if (!check_director_chunk(position, &c.tag, &c.length)) return refusal;
        if (c.length > budget) return ERR_CORRUPT;
        budget -= c.length;
        c.little_endian = little_endian;
        c.data = heap_alloc(c.length);
        if (!c.data) return ERR_NO_MEMORY;
        return s.read(c.data, c.length) == c.length ? ERR_OK : refusal;
    }
};

// The mmap: entry i's tag and position. An index not below n has no entry, which reads as another tag.
struct chunk_map {
    const chunk& c;
    uint32_t n;
    uint32_t tag(uint64_t i) const { return i < n ? c.u32(MMAP_ENTRIES + MMAP_ENTRY * i) : 0; }
    uint32_t position(uint64_t i) const { return c.u32(MMAP_ENTRIES + MMAP_ENTRY * i + 8); }
};

// find_key_child over a table sorted once: (parent << 32 | entry number), so the first entry of a parent in
// KEY* order is the first of its run.
struct key_index {
    const chunk& keys;
    uint32_t k;
    uint64_t* sorted = nullptr;

    ~key_index() { heap_free(sorted); }
    bool build() {
        sorted = (uint64_t*)heap_alloc_array(k, sizeof(uint64_t));
        if (!sorted) return false;
        for (uint32_t j = 0; j < k; j++) sorted[j] = (uint64_t)parent(j) << 32 | j;
        std::sort(sorted, sorted + k);
        return true;
    }
    uint32_t child(uint32_t j) const { return keys.u32(KEY_ENTRIES + (uint64_t)KEY_ENTRY * j); }
    uint32_t parent(uint32_t j) const { return keys.u32(KEY_ENTRIES + (uint64_t)KEY_ENTRY * j + 4); }
    uint32_t tag(uint32_t j) const { return keys.u32(KEY_ENTRIES + (uint64_t)KEY_ENTRY * j + 8); }
    // The child of the first KEY* entry whose parent this is; NO_CHUNK when none.
    uint32_t find_key_child(uint32_t parent_index) const {
        const uint64_t* at = std::lower_bound(sorted, sorted + k, (uint64_t)parent_index << 32);
        if (at == sorted + k || (uint32_t)(*at >> 32) != parent_index) return NO_CHUNK;
        return child((uint32_t)*at);
    }
};

// What a CASt chunk says, learnt once per chunk index however many slots name it.
struct cast_member {
    enum : uint8_t { UNREAD, NOT_A_BITMAP, BITMAP } state = UNREAD;
    bool has_palette = false;
    int32_t top = 0, left = 0, bottom = 0, right = 0, palette = 0;
    uint32_t depth = 0;
    uint32_t bitmap = 0;  // the BITD chunk's index
};

// The checked head of a BITD or CLUT chunk, learnt once per chunk index.
struct chunk_head {
    enum : uint8_t { UNREAD, SOUND, BROKEN } state = UNREAD;
    uint32_t length = 0;
};

// The CASt layouts; ERR_CORRUPT when a field they place lies past the chunk.
ERRCODE read_cast_layout(const chunk& c, cast_member& m) {
    if (c.length < 4) return ERR_CORRUPT;
    uint64_t rect = 0;
    switch (c.u32_be(0)) {
    case 0x001C0000:
        if (c.length < 34) return ERR_CORRUPT;
        rect = 10;
        m.depth = c.data[31];
        m.has_palette = true;
        m.palette = c.i16_be(32);
        break;
    case 0x00000001: {
        if (c.length < 8) return ERR_CORRUPT;
        const uint64_t x = c.u16_be(6);
        if (x + 22 > c.length) return ERR_CORRUPT;
        rect = x + 14;
        m.depth = 1;
        if (c.length > x + 37) {
            // A length of X + 38 or X + 39 ends inside the palette field.
            if (c.length < x + 40) return ERR_CORRUPT;
            m.depth = c.data[x + 35];
            m.has_palette = true;
            m.palette = c.i16_be(x + 38);
        }
        break;
    }
    case 0x00180000:
        if (c.length < 18) return ERR_CORRUPT;
        rect = 10;
        m.depth = 1;
        break;
    default:
        return ERR_OK;
    }
    m.top = c.i16_be(rect);
    m.left = c.i16_be(rect + 2);
    m.bottom = c.i16_be(rect + 4);
    m.right = c.i16_be(rect + 6);
    return ERR_OK;
}

// One movie or cast at position: its bitmap members appended to `out`.
ERRCODE parse_director_movie(walk& w, uint32_t position, growing_array<director_entry>& out) {
    w.s.seek(position, SEEK_FROM_START);
    const uint32_t riff = w.read32();
    w.read32();
    const uint32_t form = w.read32();
    if (riff != TAG_RIFX || (form != TAG_MV93 && form != TAG_MC95) || w.read32() != TAG_IMAP)
        return ERR_NOT_SUPPORTED;
    w.read32();
    w.read32();
    const uint32_t mmap_position = w.read32();

    chunk mmap;
    ERRCODE r = w.read_director_chunk(mmap_position, mmap, ERR_NOT_SUPPORTED);
    if (r != ERR_OK) return r;
    if (mmap.tag != TAG_MMAP || mmap.length == 0) return ERR_NOT_SUPPORTED;
    const uint32_t n = mmap.length >= MMAP_ENTRIES ? mmap.u32(8) : 0;
    if (n == 0 || MMAP_ENTRIES + (uint64_t)MMAP_ENTRY * n > mmap.length) return ERR_CORRUPT;
    const chunk_map map{mmap, n};

    if (map.tag(KEY_CHUNK_INDEX) != TAG_KEY) return ERR_NOT_SUPPORTED;
    chunk keys;
    r = w.read_director_chunk(map.position(KEY_CHUNK_INDEX), keys, ERR_NOT_SUPPORTED);
    if (r != ERR_OK) return r;
    if (keys.tag != TAG_KEY || keys.length < KEY_ENTRIES) return ERR_NOT_SUPPORTED;
    const uint32_t k = keys.u32(8);
    if (k == 0 || KEY_ENTRIES + (uint64_t)KEY_ENTRY * k > keys.length) return ERR_NOT_SUPPORTED;

    uint32_t cast_tables = 0, bitmaps = 0, sord = NO_CHUNK;
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t tag = map.tag(i);
        cast_tables += tag == TAG_CAS;
        bitmaps += tag == TAG_BITD;
        if (tag == TAG_SORD) sord = i;
    }
    if (cast_tables == 0 || bitmaps == 0) return ERR_NO_MEMBER;

    uint32_t base = 1;
    if (sord != NO_CHUNK) {
        chunk order;
        r = w.read_director_chunk(map.position(sord), order, ERR_NOT_SUPPORTED);
        if (r != ERR_OK) return r;
        if (order.tag != TAG_SORD) return ERR_NOT_SUPPORTED;
        if (order.length > SORD_SHORT) {
            const uint32_t width = order.u16_be(18);
            if (width != 2 && width != 4) return ERR_NOT_SUPPORTED;
            const uint32_t count = (order.length - SORD_SHORT) / width;
            if (count == 0) return ERR_NOT_SUPPORTED;
            base = UINT32_MAX;
            // The entries end 8 bytes before the chunk does.
            for (uint32_t i = 0; i < count; i++)
                base = std::min(base, order.u16_be(20 + (uint64_t)width * i + (width == 4 ? 2 : 0)));
        }
    }

    key_index index{keys, k};
    auto* members = (cast_member*)heap_alloc_array(n, sizeof(cast_member));
    auto* heads = (chunk_head*)heap_alloc_array(n, sizeof(chunk_head));
    const uint32_t first_entry = out.count();
    if (!members || !heads || !index.build() || !out.reserve(bitmaps)) {
        heap_free(members);
        heap_free(heads);
        return ERR_NO_MEMORY;
    }

    // A BITD or CLUT chunk's head, checked against the window and its tag.
    auto sound_chunk = [&](uint32_t i, uint32_t tag) {
        chunk_head& h = heads[i];
        if (h.state == chunk_head::UNREAD) {
            uint32_t found = 0;
            h.state = w.check_director_chunk(map.position(i), &found, &h.length) && found == tag ? chunk_head::SOUND
                                                                                              : chunk_head::BROKEN;
        }
        return h.state == chunk_head::SOUND;
    };

    for (uint32_t j = 0; j < k && r == ERR_OK; j++) {
        if (index.tag(j) != TAG_CAS) continue;
        const uint32_t table = index.child(j);
        if (map.tag(table) != TAG_CAS) {
            r = ERR_CORRUPT;
            break;
        }
        chunk cas;
        r = w.read_director_chunk(map.position(table), cas, ERR_CORRUPT);
        if (r == ERR_OK && (cas.tag != TAG_CAS || cas.length % 4 != 0)) r = ERR_CORRUPT;
        const uint32_t slots = cas.length / 4;
        for (uint32_t slot = 0; slot < slots && r == ERR_OK; slot++) {
            const uint32_t c = cas.u32_be(4 * (uint64_t)slot);
            if (map.tag(c) != TAG_CAST) continue;
            cast_member& m = members[c];
            if (m.state == cast_member::UNREAD) {
                chunk cast;
                r = w.read_director_chunk(map.position(c), cast, ERR_CORRUPT);
                if (r == ERR_OK && (cast.tag != TAG_CAST || cast.length == 0)) r = ERR_CORRUPT;
                if (r != ERR_OK) break;
                const uint32_t b = index.find_key_child(c);
                m.state = cast_member::NOT_A_BITMAP;
                if (map.tag(b) == TAG_BITD) {
                    r = read_cast_layout(cast, m);
                    m.bitmap = b;
                    m.state = cast_member::BITMAP;
                }
                if (r != ERR_OK) break;
            }
            if (m.state != cast_member::BITMAP) continue;

            int32_t palette_id = 0;
            uint32_t clut = NO_CHUNK;
            if (m.has_palette && m.depth <= 8) {
                palette_id = m.palette;
                const uint32_t palette_slot = (uint32_t)m.palette - base;
                if (palette_slot < slots) {
                    const uint32_t palette_member = cas.u32_be(4 * (uint64_t)palette_slot);
                    const uint32_t b = palette_member < n ? index.find_key_child(palette_member) : NO_CHUNK;
                    if (map.tag(b) == TAG_CLUT)
                        clut = b;
                    else
                        palette_id = 0;
                }
            }
            if (!sound_chunk(m.bitmap, TAG_BITD) || (clut != NO_CHUNK && !sound_chunk(clut, TAG_CLUT))) {
                r = ERR_CORRUPT;
                break;
            }
            director_entry e{};
            e.bitd_chunk = map.position(m.bitmap);
            e.bitd_size = heads[m.bitmap].length;
            e.clut_chunk = clut != NO_CHUNK ? map.position(clut) : NO_CHUNK;
            e.clut_size = clut != NO_CHUNK ? heads[clut].length : 0;
            e.left = m.left;
            e.top = m.top;
            e.right = m.right;
            e.bottom = m.bottom;
            e.depth = m.depth;
            e.palette_id = palette_id;
            if (!out.push(e)) {
                r = ERR_NO_MEMORY;
                break;
            }
        }
    }
    heap_free(members);
    heap_free(heads);
    if (r == ERR_OK && out.count() == first_entry) r = ERR_NO_MEMBER;
    return r;
}

ERRCODE read_director_index(bytestream& s, director_index& index) {
    walk w{s, false, s.size(), s.size()};
    s.seek(0, SEEK_FROM_START);
    const uint32_t magic = s.read_u32le();
    if (magic == XFIR_AS_LE)
        w.little_endian = true;
    else if (magic != RIFX_AS_LE)
        return ERR_NOT_SUPPORTED;
    w.read32();
    const uint32_t form = w.read32();
    if ((form != TAG_MV93 && form != TAG_MC95 && form != TAG_APPL) || w.read32() != TAG_IMAP)
        return ERR_NOT_SUPPORTED;

    growing_array<director_entry> list(1);
    ERRCODE r;
    if (form != TAG_APPL) {
        r = parse_director_movie(w, 0, list);
    } else {
        w.read32();
        w.read32();
        chunk mmap;
        r = w.read_director_chunk(w.read32(), mmap, ERR_NOT_SUPPORTED);
        const uint32_t n = r == ERR_OK && mmap.length >= MMAP_ENTRIES ? mmap.u32(8) : 0;
        if (r == ERR_OK && (mmap.tag != TAG_MMAP || n == 0 || MMAP_ENTRIES + (uint64_t)MMAP_ENTRY * n > mmap.length))
            r = ERR_NOT_SUPPORTED;
        const chunk_map map{mmap, n};
        for (uint32_t i = 0; i < n && r == ERR_OK; i++) {
            if (map.tag(i) != TAG_FILE) continue;
            r = parse_director_movie(w, map.position(i), list);
            // An embedded file that is no movie, or one without bitmaps, is passed over.
            if (r == ERR_NOT_SUPPORTED || r == ERR_NO_MEMBER) r = ERR_OK;
        }
        if (r == ERR_OK && list.count() == 0) r = ERR_NO_MEMBER;
    }
    if (r != ERR_OK) return r;
    index.entries = list.release(&index.count);
    index.byte_order = w.little_endian ? 1 : 0;
    return ERR_OK;
}

// The header of a member: in a shortcut tail its data's window positions, in a file (build_bitd_file) its
// own offsets.
bitd_header member_header(const director_entry& e) {
    bitd_header h;
    h.bitd_offset = e.bitd_chunk + CHUNK_HEAD;
    h.bitd_size = e.bitd_size;
    h.clut_offset = e.clut_chunk != NO_CHUNK ? e.clut_chunk + CHUNK_HEAD : 0;
    h.clut_size = e.clut_size;
    h.left = e.left;
    h.top = e.top;
    h.right = e.right;
    h.bottom = e.bottom;
    h.depth = e.depth;
    h.palette_id = e.palette_id;
    return h;
}

// A bitd_chunk_file from the data a source header (its 48 bytes as they stand) places in the window: those bytes
// with the file's own offsets, the BITD data, the CLUT data. ERR_CORRUPT when the data lie outside the window.
ERRCODE build_bitd_file(bytestream& s, const uint8_t source_bytes[BITD_HEADER_SIZE], BYTE** out, uint32_t* out_size) {
    const bitd_header source = parse_bitd_header(source_bytes);
    const uint64_t window = s.size();
    const bool has_clut = source.clut_offset != 0;
    if (!range_fits(source.bitd_offset, source.bitd_size, window) ||
        (has_clut && !range_fits(source.clut_offset, source.clut_size, window)))
        return ERR_CORRUPT;
    uint64_t size;
    if (!size_add(BITD_HEADER_SIZE, source.bitd_size, &size) || !size_add(size, source.clut_size, &size))
        return ERR_NO_MEMORY;
    BYTE* block = heap_alloc(size);
    if (!block) return ERR_NO_MEMORY;
    bitd_header own = source;
    own.bitd_offset = BITD_HEADER_SIZE;
    if (has_clut) own.clut_offset = BITD_HEADER_SIZE + source.bitd_size;
    write_bitd_header(own, block);
    memcpy(block, source_bytes, sizeof(BITD_MAGIC));
    s.seek(source.bitd_offset, SEEK_FROM_START);
    s.read(block + BITD_HEADER_SIZE, source.bitd_size);
    if (has_clut) {
        s.seek(source.clut_offset, SEEK_FROM_START);
        s.read(block + BITD_HEADER_SIZE + source.bitd_size, source.clut_size);
    }
    *out = block;
    *out_size = (uint32_t)size;
    return ERR_OK;
}

struct directordat_format {
    using entry_type = director_entry;
    using index_type = director_index;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, director_index& index) { return read_director_index(s, index); }

    static const char* content_extension(bytestream&, const director_entry&) { return ".BITD"; }

    // A shortcut holds the archive's own offset, size 0 and the tail "D\n" with the header of window positions.
    static ERRCODE write_member(bytestream& s, const director_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        BYTE tail[SHORTCUT_TAIL_LENGTH];
        memcpy(tail, SHORTCUT_TAIL_LETTER, sizeof(SHORTCUT_TAIL_LETTER));
        BYTE* const source = tail + sizeof(SHORTCUT_TAIL_LETTER);
        write_bitd_header(member_header(e), source);
        if (writes_shortcut(s, cb)) {
            return write_member_shortcut(s, 0, 0, out_dir, name, cb, with_progress, tail, SHORTCUT_TAIL_LENGTH);
        }
        BYTE* block;
        uint32_t size;
        ERRCODE r = build_bitd_file(s, source, &block, &size);
        if (r != ERR_OK) return r;
        bytestream file(s.callback_info());
        r = file.open_memory(s.name(), block, size, true, 0)
                ? write_member_data(file, 0, size, out_dir, name, cb, with_progress)
                : ERR_NO_MEMORY;
        if (!file.is_open()) heap_free(block);
        return r;
    }

    // The member a shortcut names, rebuilt from its tail as extraction writes it: "D\n" and the header of window
    // positions, the shortcut's size 0.
    struct tail_type {
        uint8_t source[BITD_HEADER_SIZE];
    };

    static bool parse_tail(const char* tail, uint32_t length, uint32_t, uint32_t member_size, tail_type& t) {
        if (length != SHORTCUT_TAIL_LENGTH || member_size != 0 ||
            memcmp(tail, SHORTCUT_TAIL_LETTER, sizeof(SHORTCUT_TAIL_LETTER)) != 0)
            return false;
        memcpy(t.source, tail + sizeof(SHORTCUT_TAIL_LETTER), BITD_HEADER_SIZE);
        const bitd_header fields = parse_bitd_header(t.source);
        return fields.clut_size == 0 || fields.clut_offset != 0;
    }

    // The archive from the shortcut's offset on, as the extraction opened it: the tail's positions lie in it.
    static ERRCODE open_window(bytestream& s, const char* archive_path, uint32_t offset, uint32_t) {
        return s.open_file_resolve(archive_path, GENERIC_READ, OPEN_EXISTING, offset, WHOLE_FILE) ? ERR_OK : ERR_OPEN;
    }

    static ERRCODE decode_shortcut(bytestream& s, const tail_type& t, BYTE** block, uint32_t* size) {
        return build_bitd_file(s, t.source, block, size);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(directordat_format)
VMX_SHORTCUT_EXPORT(directordat_format)
