// Director files for the tests: movies and casts in both byte orders ("RIFX" big-endian, "XFIR" little-endian
// with reversed tags), projectors that embed them, PackBits, and the "QVMXBITD" files the archive writes.
// Written from the formats' tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

// One cast member, in its CAS* slot.
struct director_member {
    enum class kind { bitmap, palette, other } type = kind::bitmap;
    uint32_t layout = 0x001C0000;  // the CASt's first u32: 0x001C0000, 0x00000001, 0x00180000 or any other
    uint16_t x = 10;               // layout 1: where its fields start
    bool palette_field = true;     // layout 1: the data run past X + 37 (depth and palette present)
    uint32_t cast_length = 0;      // when not 0, the CASt data are cut or padded to this length
    int16_t top = 0, left = 0, bottom = 0, right = 0;
    uint8_t depth = 8;
    int16_t palette = 0;
    bytes bitd;                  // bitmap: its BITD data
    bytes clut;                  // palette: its CLUT data (none: the palette member has no CLUT child)
    bool other_child_first = false;  // a child of another tag comes first in KEY*
    int shared_bitd = -1;            // bitmap: names the BITD chunk of the bitmap in this slot, has none of its own
};

struct director_movie {
    bool little_endian = false;
    std::string form = "MV93";
    std::vector<director_member> members;  // slot order
    std::vector<uint16_t> sord;            // member numbers for a Sord chunk; none when empty
    uint16_t sord_width = 2;               // 2 or 4
    bool sord_short = false;               // a Sord chunk of 28 bytes (no entries)
};

// The movie as a file whose chunks lie at `base` and after (a projector places it there).
bytes director_file(const director_movie& m, uint32_t base = 0);

// A projector holding files as "File" entries, in order, each built for its place: movies by director_file,
// other bytes as they are.
struct projector_file {
    bool is_movie;
    director_movie movie;
    bytes other;
};
bytes director_projector_of(bool little_endian, const std::vector<projector_file>& files);

// PackBits: runs of 3 or more as (257 - n, b), other bytes as literals of up to 128.
bytes packbits(const bytes& data);

// The "QVMXBITD" file of a bitmap: the 48-byte header (offsets 48 and 48 + BITD size), BITD data, CLUT data.
struct bitd_fields {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t depth = 8;
    int32_t palette_id = 0;
};
bytes bitd_chunk_file(const bitd_fields& f, const bytes& bitd, const bytes& clut);
// The 48 bytes of a header with the offsets given as they are.
bytes bitd_header_bytes(const bitd_fields& f, uint32_t bitd_offset, uint32_t bitd_size, uint32_t clut_offset,
                        uint32_t clut_size);

// A CLUT of 0xRRGGBB colours: 6 bytes each, every channel as a 16-bit value (the byte twice).
bytes director_clut(const std::vector<uint32_t>& colours);

// Stored BITD rows (top row first, each R bytes as the depth has them) of palette indices, one a pixel (depths
// 1, 2, 4, 8), or of 0xRRGGBB colours (16: five bits a channel, 24, 32).
bytes director_index_rows(uint32_t depth, uint32_t width, uint32_t height, const bytes& indices);
bytes director_colour_rows(uint32_t depth, uint32_t width, uint32_t height, const std::vector<uint32_t>& colours);

// The sample movie: a palette member with a CLUT, then bitmaps of every depth 13 x 5 (raw and packed, with the
// CLUT, the grey ramps and a built-in table), in members numbered from 1 through a Sord chunk.
director_movie sample_director_movie(bool little_endian);
// Its bitmaps as the archive writes them, named as from "SCENE.DIR".
std::vector<std::pair<std::string, bytes>> sample_director_bitmaps();
