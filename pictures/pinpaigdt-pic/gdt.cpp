// GDT ("AGP_") pictures: 8-bit pictures coded with context move-to-front and copies, and 24-bit pictures of
// 16 x 16 tiles, each with a small palette of 15- or 16-bit colours, over an index plane stored raw or coded.
//
//   0   u32 1        4  u32 not examined   8  "AGP_"   12 u16 width 1..0x7FFF   14 u16 height 1..0x7FFF
//   16  depth 8 or 24    17 type 0 (8-bit, depth 8) or 2 (24-bit, depth 24)    18 u16 not examined
// 8-bit kind:
//   20  u16 palette entries 1..256   22 u16 T contexts (non-zero)   24 u16 L entries a table (non-zero)
//   26  u16 M minimum copy length   28 not examined   32 palette, entries x (red, green, blue)
//   P   u16 N distances   P + 2  N x (signed dx, dy)   then the code (32-bit little-endian words, bit 31 first)
//   rules: 32 + 3 x entries + 2 < file size; P + 2 x N < file size; T at most 256, or at most the contexts the
//   code can reach: a row starts in context 0 and each symbol (3 bits at least) may lead to one more, so a code
//   of w words reaches 1 + ceil(32 w / 3)
// 24-bit kind:
//   22  u16 A (non-zero: 16-bit colours)   26 u16 B (non-zero: coded index plane)   32 u16 tiles across
//   (= width / 16 rounded up)   34 u16 tiles down   36 tile map, a u16 palette number per tile
//   then u16 C palettes 1..1000, u32 total colours (non-zero), C x (u16 k non-zero, k colour words)
//   B: u16 N (non-zero), N distances, the code (more than 4 x N bytes after N); else exactly width x height
//   index bytes. Colour word: red 0-4, blue 5-9, green 10-14 (10-15 with A).
//
// Code: 1 = copy (distance index, then a number + the minimum length; from dx columns and dy rows up), 0 = a
// symbol (a number: an index into the move-to-front table of the context, or a raw symbol put in front).
// Decoding stops where the code's data ends: the rest of the picture keeps colour 0 (black where a coded index
// plane stops), and progress still counts every row.
//
// Refusals: ERR_NOT_SUPPORTED for every header rule above (more contexts than the code can reach among them);
// ERR_CORRUPT for a context at or above T (256 in the 24-bit kind), a table index at or above L, a distance
// index at or above N. A copy from outside the picture reads 0 and stops at the end of its row; a tile palette
// number or index outside the palettes is black. ERR_NO_MEMORY, ERR_CANCELLED.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "frames.h"
#include "gdt_info.h"
#include "le_loads.h"
#include "progress.h"

namespace {

enum gdt_kind : int32_t { KIND_NONE, KIND_8BIT = 1, KIND_24BIT = 2 };

struct gdt_header {
    int32_t kind = KIND_NONE;
    uint32_t width = 0, height = 0;
    uint32_t distances = 0;   // N
    uint32_t entries = 0;     // 8-bit palette entries
    uint32_t contexts = 0;    // T
    uint32_t table_size = 0;  // L
    uint32_t min_copy = 0;    // M
    uint32_t across = 0, down = 0;
    uint32_t palettes = 0;    // C
    uint64_t colours = 0;     // the colours the palettes hold (their declared total is only checked non-zero)
    bool sixteen_bit = false; // A
    bool coded = false;       // B
    uint32_t code_at = 0;     // where N is (8-bit: P)
};

constexpr uint32_t HEADER_SIZE = 32;
constexpr uint32_t TILE = 16;
constexpr uint32_t MAX_PALETTES = 1000;
constexpr uint32_t TABLES_24 = 256;
constexpr uint32_t MIN_COPY_24 = 3;
// A number names table entries 0..425 (its longest form: 8 bits + 170). Entries further on are never read
// again, since nothing moves an entry back towards the front except naming it: a table keeps only these.
constexpr uint32_t NAMED_ENTRIES = 426;
// Every byte value may be a context of its own, whatever the length of the code.
constexpr uint32_t BYTE_CONTEXTS = 256;

bool check_header(bitstream32& s, gdt_header& h) {
    const uint32_t size = s.size();
    if (size <= HEADER_SIZE) return false;
    BYTE head[HEADER_SIZE];
    s.seek(0, SEEK_FROM_START);
    if (s.read(head, sizeof(head)) != sizeof(head)) return false;
    const uint32_t one = load_u32le(head);
    if (one != 1 || memcmp(head + 8, "AGP_", 4) != 0) return false;
    h.width = load_u16le(head + 12);
    h.height = load_u16le(head + 14);
    if (h.width < 1 || h.width > 0x7FFF || h.height < 1 || h.height > 0x7FFF) return false;
    const BYTE depth = head[16], type = head[17];
    if (type == 0 && depth == 8) {
        h.kind = KIND_8BIT;
        h.entries = load_u16le(head + 20);
        h.contexts = load_u16le(head + 22);
        h.table_size = load_u16le(head + 24);
        h.min_copy = load_u16le(head + 26);
        // No table to decode from without contexts or entries (and T = 0 would divide by zero).
        if (h.entries < 1 || h.entries > 256 || h.contexts == 0 || h.table_size == 0) return false;
        const uint32_t p = HEADER_SIZE + 3 * h.entries;
        if ((uint64_t)p + 2 >= size) return false;
        s.seek(p, SEEK_FROM_START);
        h.distances = s.read_u16le();
        if ((uint64_t)p + 2 * (uint64_t)h.distances >= size) return false;
        // The tables (T x min(L, 426) entries) are bounded by what the code can reach.
        const uint64_t code_start = (uint64_t)p + 2 + 2 * (uint64_t)h.distances;
        const uint64_t code_words = ((size > code_start ? size - code_start : 0) + 3) / 4;
        const uint64_t reachable = 1 + (32 * code_words + 2) / 3;
        if (h.contexts > BYTE_CONTEXTS && h.contexts > reachable) return false;
        h.code_at = p;
        s.seek(p, SEEK_FROM_START);
        return true;
    }
    if (type != 2 || depth != 24) return false;
    h.kind = KIND_24BIT;
    h.sixteen_bit = load_u16le(head + 22) != 0;
    h.coded = load_u16le(head + 26) != 0;
    // Every count below is checked against what remains before it is read.
    s.seek(HEADER_SIZE, SEEK_FROM_START);
    if (s.remaining() < 4) return false;
    h.across = s.read_u16le();
    h.down = s.read_u16le();
    if (h.across != (h.width + TILE - 1) / TILE || h.down != (h.height + TILE - 1) / TILE) return false;
    const uint64_t map_bytes = 2ull * h.across * h.down;
    if ((uint64_t)s.remaining() < map_bytes) return false;
    s.seek(map_bytes, SEEK_FROM_CURRENT);
    if (s.remaining() < 6) return false;
    h.palettes = s.read_u16le();
    const uint32_t total = s.read_u32le();
    if (h.palettes < 1 || h.palettes > MAX_PALETTES || total == 0) return false;
    for (uint32_t i = 0; i < h.palettes; i++) {
        if (s.remaining() < 2) return false;
        const uint32_t k = s.read_u16le();
        if (k == 0 || (uint64_t)s.remaining() < 2ull * k) return false;
        s.seek(2 * k, SEEK_FROM_CURRENT);
        h.colours += k;
    }
    if (h.coded) {
        if (s.remaining() < 2) return false;
        h.code_at = (uint32_t)s.tell();
        h.distances = s.read_u16le();
        if (h.distances == 0 || (uint64_t)s.remaining() <= 4ull * h.distances) return false;
    } else if ((uint64_t)s.remaining() != (uint64_t)h.width * h.height) {
        return false;
    }
    s.seek(HEADER_SIZE, SEEK_FROM_START);
    return true;
}

// ---- bit codes ----

uint32_t read_distance_index(bitstream32& s) {
    if (!s.read_bit()) return s.read_bits(3);
    if (!s.read_bit()) return s.read_bits(4) + 8;
    return s.read_bits(6) + 24;
}

uint32_t read_gdt_number(bitstream32& s, bool* raw) {
    *raw = false;
    if (!s.read_bit()) return s.read_bit();
    if (!s.read_bit()) return s.read_bits(3) + 2;
    if (!s.read_bit()) return s.read_bits(5) + 10;
    if (!s.read_bit()) return s.read_bits(7) + 42;
    if (!s.read_bit()) return s.read_bits(8) + 170;
    *raw = true;
    return s.read_bit() ? s.read_bits(16) : s.read_bits(8);
}

// The symbols and copies of one plane: rows of `width` bytes in `plane`, distances as offsets
// from the current byte, move-to-front tables of `table_size` entries (at most NAMED_ENTRIES) for `contexts`
// contexts.
struct symbol_plane {
    BYTE* plane;
    uint64_t plane_bytes;
    uint32_t width;
    const int64_t* distances;
    uint32_t distance_count;
    uint16_t* tables;
    uint32_t contexts;
    uint32_t table_size;
    uint32_t min_copy;
};

// One row at `row` (its first byte's offset); *done counts its bytes decoded, fewer than the width when the
// data ends first. Past the end every code would read zero bits, symbols of entry 0 without end, so no code
// starts there. ERR_CORRUPT for an index outside its table.
ERRCODE decode_symbol_row(bitstream32& s, const symbol_plane& p, uint64_t row, uint32_t* done) {
    uint32_t context = 0;
    uint32_t& x = *done;
    x = 0;
    while (x < p.width && !s.data_ended()) {
        bool raw = false;
        if (s.read_bit()) {
            const uint32_t i = read_distance_index(s);
            if (i >= p.distance_count) return ERR_CORRUPT;
            const uint32_t n = read_gdt_number(s, &raw) + p.min_copy;
            // The copy stops at the end of its row; bytes from outside the plane read 0.
            const uint32_t end = n < p.width - x ? x + n : p.width;
            for (; x < end; x++) {
                const int64_t from = (int64_t)(row + x) + p.distances[i];
                p.plane[row + x] = from >= 0 && (uint64_t)from < p.plane_bytes ? p.plane[from] : 0;
            }
            continue;
        }
        if (context >= p.contexts) return ERR_CORRUPT;
        uint16_t* t = p.tables + (uint64_t)context * p.table_size;
        const uint32_t k = read_gdt_number(s, &raw);
        uint16_t symbol;
        if (raw) {
            symbol = (uint16_t)k;
            memmove(t + 1, t, (p.table_size - 1) * sizeof(uint16_t));
        } else {
            // k <= 425: against the entries kept this is the same test as against L.
            if (k >= p.table_size) return ERR_CORRUPT;
            symbol = t[k];
            memmove(t + 1, t, k * sizeof(uint16_t));
        }
        t[0] = symbol;
        p.plane[row + x++] = (BYTE)symbol;
        context = symbol;
    }
    return ERR_OK;
}

// N distances of (signed dx, dy) as offsets from the current byte: dx columns on, dy rows up, a row being
// row_step bytes further down the plane.
int64_t* read_distances(bitstream32& s, uint32_t count, int64_t row_step) {
    auto* d = (int64_t*)heap_alloc_array(count ? count : 1, sizeof(int64_t));
    if (!d) return nullptr;
    for (uint32_t i = 0; i < count; i++) {
        const int32_t dx = (int8_t)s.read_byte();
        const int32_t dy = s.read_byte();
        d[i] = dx - dy * row_step;
    }
    return d;
}

uint16_t* make_tables(uint32_t contexts, uint32_t table_size, uint32_t modulus) {
    uint64_t entries = 0;
    if (!size_mul(contexts, table_size, &entries)) return nullptr;
    auto* t = (uint16_t*)heap_alloc_array(entries, sizeof(uint16_t));
    if (!t) return nullptr;
    for (uint32_t c = 0; c < contexts; c++)
        for (uint32_t k = 0; k < table_size; k++) t[(uint64_t)c * table_size + k] = (uint16_t)((c + k) % modulus);
    return t;
}

ERRCODE decode_gdt8(bitstream32& s, gdt_header& h, _callbackinfo* cb, BYTE** out) {
    uint32_t stride = 0, block_size = 0;
    BYTE* bits = nullptr;
    if (alloc_pixel_block(h.width, h.height, 8, &bits, &stride, &block_size) != ERR_OK) return ERR_NO_MEMORY;
    s.seek_aligned(h.code_at + 2, SEEK_FROM_START);
    // Straight into the bottom-up block: dy rows up is dy strides further on.
    int64_t* distances = read_distances(s, h.distances, -(int64_t)stride);
    const uint32_t kept = h.table_size < NAMED_ENTRIES ? h.table_size : NAMED_ENTRIES;
    uint16_t* tables = make_tables(h.contexts, kept, h.contexts);
    if (!distances || !tables) {
        heap_free(distances);
        heap_free(tables);
        heap_free(bits);
        return ERR_NO_MEMORY;
    }
    const symbol_plane p{bits, block_size, h.width, distances, h.distances, tables, h.contexts, kept, h.min_copy};
    ERRCODE r = ERR_OK;
    {
        progress_reporter reporter((int)h.height, 16, cb);
        // The rows after the end of the data stay 0 in the block; they are still counted for the host.
        bool ended = false;
        for (uint32_t y = 0; y < h.height && r == ERR_OK; y++) {
            if (reporter.update((int)y, false)) {
                r = ERR_CANCELLED;
            } else if (!ended) {
                uint32_t done = 0;
                r = decode_symbol_row(s, p, (uint64_t)(h.height - 1 - y) * stride, &done);
                ended = done < h.width;
            }
        }
    }
    heap_free(distances);
    heap_free(tables);
    if (r != ERR_OK) {
        heap_free(bits);
        return r;
    }
    *out = bits;
    return ERR_OK;
}

uint8_t scale(uint32_t v, uint32_t max) { return (uint8_t)(v * 255 / max); }

ERRCODE decode_gdt24(bitstream32& s, gdt_header& h, _callbackinfo* cb, BYTE** out) {
    uint32_t stride = 0;
    BYTE* bits = nullptr;
    if (alloc_pixel_block(h.width, h.height, 24, &bits, &stride) != ERR_OK) return ERR_NO_MEMORY;
    const uint64_t tiles = (uint64_t)h.across * h.down;
    const uint64_t plane_bytes = (uint64_t)h.width * h.height;
    auto* map = (uint16_t*)heap_alloc_array(tiles, sizeof(uint16_t));
    BYTE* colours = heap_alloc_array(h.colours, 4);
    auto* first = (uint32_t*)heap_alloc_array(h.palettes, sizeof(uint32_t));  // each palette's first colour
    auto* sizes = (uint32_t*)heap_alloc_array(h.palettes, sizeof(uint32_t));
    BYTE* plane = heap_alloc(plane_bytes);
    int64_t* distances = nullptr;
    uint16_t* tables = nullptr;
    auto release = [&] {
        heap_free(map);
        heap_free(colours);
        heap_free(first);
        heap_free(sizes);
        heap_free(plane);
        heap_free(distances);
        heap_free(tables);
    };
    if (!map || !colours || !first || !sizes || !plane) {
        release();
        heap_free(bits);
        return ERR_NO_MEMORY;
    }
    s.seek_aligned(HEADER_SIZE + 4, SEEK_FROM_START);
    for (uint64_t i = 0; i < tiles; i++) map[i] = s.read_u16le();
    s.seek(6, SEEK_FROM_CURRENT);
    // The palettes are read again: a file changed since the check fills no more than the colours it counted.
    uint64_t used = 0;
    for (uint32_t i = 0; i < h.palettes; i++) {
        const uint32_t k = s.read_u16le();
        first[i] = (uint32_t)used;
        sizes[i] = (uint32_t)(k < h.colours - used ? k : h.colours - used);  // used <= colours holds
        for (uint32_t j = 0; j < k; j++) {
            const uint32_t w = s.read_u16le();
            if (j >= sizes[i]) continue;
            BYTE* c = colours + 4 * (used + j);
            c[0] = scale(w >> 5 & 31, 31);
            c[1] = h.sixteen_bit ? scale(w >> 10 & 63, 63) : scale(w >> 10 & 31, 31);
            c[2] = scale(w & 31, 31);
        }
        used += sizes[i];
    }
    ERRCODE r = ERR_OK;
    progress_reporter reporter((int)(h.coded ? 2 * h.height : h.height), 16, cb);
    uint64_t decoded = plane_bytes;  // the index bytes the data gives, from the top row on
    if (h.coded) {
        s.seek(2, SEEK_FROM_CURRENT);
        distances = read_distances(s, h.distances, h.width);
        tables = make_tables(TABLES_24, TABLES_24, TABLES_24);
        if (!distances || !tables) r = ERR_NO_MEMORY;
        const symbol_plane p{plane, plane_bytes, h.width, distances, h.distances, tables, TABLES_24, TABLES_24, MIN_COPY_24};
        bool ended = false;
        for (uint32_t y = 0; y < h.height && r == ERR_OK; y++) {
            if (reporter.update((int)y, false)) {
                r = ERR_CANCELLED;
            } else if (!ended) {
                uint32_t done = 0;
                r = decode_symbol_row(s, p, (uint64_t)y * h.width, &done);
                if (done < h.width) {
                    ended = true;
                    decoded = (uint64_t)y * h.width + done;
                }
            }
        }
    } else {
        s.read(plane, (uint32_t)plane_bytes);
    }
    const uint32_t progress_base = h.coded ? h.height : 0;
    for (uint32_t y = 0; y < h.height && r == ERR_OK; y++) {
        if (y % 16 == 0 && reporter.update((int)(progress_base + y), false)) {
            r = ERR_CANCELLED;
            break;
        }
        BYTE* dst = bottom_up_row(bits, stride, h.height, y);
        const uint64_t row = (uint64_t)y * h.width;
        const BYTE* index = plane + row;
        // Pixels past the end of the data stay black.
        const uint64_t given = decoded > row ? decoded - row : 0;
        const uint32_t shown = given < h.width ? (uint32_t)given : h.width;
        for (uint32_t x = 0; x < shown; x++, dst += 3) {
            const uint32_t palette = map[(uint64_t)(y / TILE) * h.across + x / TILE];
            // A palette number or an index outside the palettes leaves the pixel black.
            if (palette >= h.palettes || index[x] >= sizes[palette]) continue;
            memcpy(dst, colours + 4 * ((uint64_t)first[palette] + index[x]), 3);
        }
    }
    release();
    if (r != ERR_OK) {
        heap_free(bits);
        return r;
    }
    *out = bits;
    return ERR_OK;
}

struct gdt_format {
    using stream_type = bitstream32;
    using header_type = gdt_header;

    static bool check_picture(bitstream32& s, gdt_header& h, _pixelinfo* info) {
        h = gdt_header();
        if (!check_header(s, h)) return false;
        if (info && h.kind == KIND_8BIT) {
            s.seek(HEADER_SIZE, SEEK_FROM_START);
            for (uint32_t i = 0; i < h.entries; i++) {
                const BYTE r = s.read_byte(), g = s.read_byte(), b = s.read_byte();
                info->palette[i] = RGBQUAD{b, g, r, 0};
            }
            s.seek(h.code_at, SEEK_FROM_START);
        }
        return true;
    }

    static void fill_pixelinfo(bitstream32&, gdt_header& h, _pixelinfo* info) {
        gdt_picture p;
        p.width = h.width;
        p.height = h.height;
        p.bit_count = h.kind == KIND_8BIT ? 8 : 24;
        p.source_depth = h.kind == KIND_8BIT ? 0 : h.sixteen_bit ? 16 : 15;
        gdt_fill_pixelinfo(info, p);
    }

    static ERRCODE decode_picture(bitstream32& s, gdt_header& h, _pixelinfo*, _callbackinfo* cb, BYTE** bits) {
        switch (h.kind) {
        case KIND_8BIT:
            return decode_gdt8(s, h, cb, bits);
        case KIND_24BIT:
            return decode_gdt24(s, h, cb, bits);
        default:
            return ERR_NOT_SUPPORTED;
        }
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(gdt_format)
