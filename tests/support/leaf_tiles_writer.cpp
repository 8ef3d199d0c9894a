// Encoders of the Leaf tile-set formats in tests.
#include "leaf_tiles_writer.h"

#include <cstring>
#include <utility>

bytes make_c16(const std::vector<c16_entry>& entries) {
    bytes b;
    // A u16 entry count, then 4 bytes per entry in the order given.
    put_u16le(b, (uint32_t)entries.size());
    for (const c16_entry& e : entries) {
        put_u8(b, e.index);
        put_u8(b, e.c1);
        put_u8(b, e.c2);
        put_u8(b, e.c3);
    }
    return b;
}

bytes make_cip(const std::vector<leaf_tile>& tiles, int count_override) {
    bytes b;
    // A negative count_override writes the real tile count; the tiles are always written whole,
    // 256 bytes each.
    put_u16le(b, count_override >= 0 ? (uint32_t)count_override : (uint32_t)tiles.size());
    for (const leaf_tile& t : tiles) b.insert(b.end(), t.begin(), t.end());
    return b;
}

std::vector<leaf_tile> leaf_pattern_tiles() {
    std::vector<leaf_tile> tiles(4);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            const int i = y * 16 + x;
            // The indexes used across the four tiles (1..8, 9..12, 16..18, 24..27) are the ones
            // leaf_pattern_palette defines.
            tiles[0][i] = (uint8_t)(1 + y / 2);                          // sky: 8 blues, light to deep
            // Below the diagonal x + y = 18 the grass is the dark index 12; above it, 9..11 vary
            // with (x ^ y) % 3.
            tiles[1][i] = (uint8_t)(x + y > 18 ? 12 : 9 + (x ^ y) % 3);  // grass, darker below the slope
            // dx and dy are doubled offsets from the tile centre 7.5, 7.5, so d is four times the
            // squared distance; x = y = 7 gives d = 2, the flower's centre index 17.
            const int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
            tiles[2][i] = (uint8_t)(d < 20 ? 17 : d < 110 ? 16 : d < 150 ? 18 : 10);  // a flower on grass
            // Mortar fills rows 7 and 15 and one vertical joint per 8-row band, at x = 0 in the
            // top band and x = 8 in the lower one, so the bricks are staggered.
            const bool mortar = y % 8 == 7 || (x + (y / 8) * 8) % 16 == 0;
            tiles[3][i] = (uint8_t)(mortar ? 24 : 25 + (x / 4 + y) % 3);  // bricks
        }
    }
    return tiles;
}

std::vector<c16_entry> leaf_pattern_palette(int mode) {
    struct rgb {
        uint8_t r, g, b;
    };
    std::vector<std::pair<uint8_t, rgb>> colours;
    for (int i = 0; i < 8; i++)
        colours.push_back({(uint8_t)(1 + i), {(uint8_t)(200 - 20 * i), (uint8_t)(220 - 18 * i), 255}});
    colours.push_back({9, {40, 160, 40}});
    colours.push_back({10, {60, 180, 50}});
    colours.push_back({11, {30, 140, 30}});
    colours.push_back({12, {20, 90, 20}});
    colours.push_back({16, {240, 80, 120}});
    colours.push_back({17, {250, 220, 60}});
    colours.push_back({18, {30, 120, 30}});
    colours.push_back({24, {200, 200, 190}});
    colours.push_back({25, {170, 60, 40}});
    colours.push_back({26, {150, 50, 35}});
    colours.push_back({27, {185, 75, 50}});
    std::vector<c16_entry> entries;
    for (auto& [index, c] : colours)
        entries.push_back(mode == 0 ? c16_entry{index, c.r, c.g, c.b} : c16_entry{index, c.b, c.g, c.r});
    return entries;
}

uint16_t leaf_tile_word(int mode, unsigned index, unsigned orientation) {
    // Mode 0 keeps a 10-bit index with orientation in bits 10 and 11; other modes keep 14 bits
    // with orientation in bits 14 and 15, e.g. mode 0, index 5, orientation 3 gives 0x0C05.
    return mode == 0 ? (uint16_t)((index & 0x3FF) | (orientation & 3) << 10)
                     : (uint16_t)((index & 0x3FFF) | (orientation & 3) << 14);
}

bytes make_mpi(uint16_t columns, uint16_t rows, const std::vector<uint16_t>& words) {
    bytes b;
    put_u16le(b, columns);
    put_u16le(b, rows);
    for (uint16_t w : words) put_u16le(b, w);
    return b;
}

bytes make_spr(const std::vector<spr_sprite>& sprites, const std::vector<int>& slots) {
    std::vector<uint32_t> offsets;
    // Records start after the u32 count and the table of u32 offsets, each taking 8 header bytes
    // plus 2 per word; with 2 slots and a first sprite of 2 words, the records sit at 12 and 24.
    uint32_t at = 4 + 4 * (uint32_t)slots.size();
    for (const spr_sprite& s : sprites) {
        offsets.push_back(at);
        at += 8 + 2 * (uint32_t)s.words.size();
    }
    bytes b;
    put_u32le(b, (uint32_t)slots.size());
    // Several slots may name the same sprite; an index beyond sprites makes offsets.at throw
    // std::out_of_range.
    for (int slot : slots) put_u32le(b, slot < 0 ? 0 : offsets.at((size_t)slot));
    for (const spr_sprite& s : sprites) {
        put_u16le(b, s.w);
        put_u16le(b, s.h);
        put_u32le(b, 0);
        for (uint16_t w : s.words) put_u16le(b, w);
    }
    return b;
}

bytes make_leaf_grp(uint16_t w, uint16_t h, const bytes& pixels) {
    bytes b;
    put_u16le(b, w);
    put_u16le(b, h);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

bytes make_leaf_grp_positioned(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const bytes& pixels) {
    bytes b;
    put_u16le(b, x);
    put_u16le(b, y);
    put_u16le(b, w);
    put_u16le(b, h);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

uint16_t rgb15(unsigned r5, unsigned g5, unsigned b5) {
    // Each part is masked to 5 bits, red in bits 14..10, e.g. (31, 0, 0) gives 0x7C00.
    return (uint16_t)((r5 & 31) << 10 | (g5 & 31) << 5 | (b5 & 31));
}

// A 20-byte chunk header: a tag, then the chunk's whole length at offset 12.
static void put_chunk_header(bytes& b, const char* tag, uint32_t length) {
    const size_t start = b.size();
    b.resize(start + 20, 0);
    // The tag is cut at 12 bytes and zero-padded; bytes 16..19 stay zero.
    memcpy(&b[start], tag, strlen(tag) < 12 ? strlen(tag) : 12);
    b[start + 12] = (uint8_t)length;
    b[start + 13] = (uint8_t)(length >> 8);
    b[start + 14] = (uint8_t)(length >> 16);
    b[start + 15] = (uint8_t)(length >> 24);
}

bytes make_leafspr2(const std::vector<uint16_t>& frame_starts, const std::vector<spr2_cell>& cells) {
    const uint32_t f = (uint32_t)frame_starts.size();
    const uint32_t c = (uint32_t)cells.size();
    bytes b;
    // 20 header bytes, 12 fixed bytes, 2 per frame start, the repeated u16 cell count, then 36
    // bytes per cell: 20 + 12 + 2 = 34.
    put_chunk_header(b, "SPRINDEX", 36 * c + 2 * f + 34);
    put_u32le(b, 0);
    put_u16le(b, f);
    put_u16le(b, c);
    put_u32le(b, 0);
    for (uint16_t s : frame_starts) put_u16le(b, s);
    put_u16le(b, c);
    // The byte offset of each cell's pixels within the pixel data, advancing by 2 per pixel.
    uint32_t data = 0;
    for (const spr2_cell& cell : cells) {
        put_u32le(b, 0);
        put_u32le(b, 0);
        put_u16le(b, (uint16_t)cell.x);
        put_u16le(b, (uint16_t)cell.y);
        put_u32le(b, 0);
        put_u16le(b, cell.w);
        put_u16le(b, cell.h);
        put_u32le(b, 0);
        put_u32le(b, data);
        put_u32le(b, 0);
        put_u32le(b, 0);
        data += 2 * (uint32_t)cell.pixels.size();
    }
    // Its length counts the 20-byte header, 16 zero bytes and the pixel words.
    put_chunk_header(b, "SPRPIXEL", data + 36);
    b.resize(b.size() + 16, 0);
    for (const spr2_cell& cell : cells)
        for (uint16_t p : cell.pixels) put_u16le(b, p);
    // An end chunk of the header alone, so its length is 20.
    put_chunk_header(b, "SPREND", 20);
    return b;
}

bytes make_leafgrp2(uint16_t w, uint16_t h, const std::vector<uint16_t>& colour, const bytes* mask) {
    bytes b;
    // Its length counts the 20-byte header, 16 zero bytes, w and h, and 2 bytes per pixel; it
    // assumes colour holds w x h words, which are written as given.
    put_chunk_header(b, "GRPCOLOUR", 2 * (uint32_t)w * h + 40);
    // Padding to 36 holds only because b starts empty here.
    b.resize(36, 0);
    put_u16le(b, w);
    put_u16le(b, h);
    for (uint16_t p : colour) put_u16le(b, p);
    if (mask) {
        // 20 header bytes, 8 zero bytes, w and h, 4 zero bytes, then w x h mask bytes.
        put_chunk_header(b, "GRPMASK", (uint32_t)w * h + 36);
        b.resize(b.size() + 8, 0);
        put_u16le(b, w);
        put_u16le(b, h);
        b.resize(b.size() + 4, 0);
        b.insert(b.end(), mask->begin(), mask->end());
    }
    put_chunk_header(b, "GRPEND", 20);
    return b;
}
