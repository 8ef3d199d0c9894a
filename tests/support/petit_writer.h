// Petit picture files for the tests: the two run codes, the CT, CF and CB records, the CL2 plane code and file,
// the MX2 pair code and file, and the Petit archive's directory. Written from the formats' tables.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin_api.h"
#include "test_files.h"

// Codes of the run codes, appended one at a time. Both codes share literal, fill, long fill, row copy and
// the E0 byte copy; the pattern and the pixel copy differ.
struct petit_runs {
    bytes code;
    petit_runs& literal(const bytes& data);                   // 1..64 bytes
    petit_runs& fill(uint8_t value, uint32_t n);              // 2..65, the short form
    petit_runs& long_fill(uint8_t value, uint32_t n);         // 2..4097
    petit_runs& row_copy(uint32_t rows, uint32_t n);          // rows 1, 2 or 4; n 1..4096
    petit_runs& pattern24(const bytes& pattern, uint32_t times);  // 3 or 6 bytes, 2..2049 times
    petit_runs& pattern8(const bytes& pattern, uint32_t times);   // 2, 4, 8 or 16 bytes, 2..2049 times
    petit_runs& pixel_copy(uint32_t distance, uint32_t length);   // 24-bit only: pixels, 1..4096 and 1..256
    petit_runs& byte_copy(uint32_t distance, uint32_t length, bool bit4 = false);  // 1..4096 and 1..256
    petit_runs& raw(const bytes& b);
};

// Data in codes both decoders read: fills for runs, copies of the row above, literals.
bytes encode_petit_runs(const bytes& data, uint32_t row_bytes);

bytes ct_record(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& colour_code,
                const bytes& mask_code);
bytes cf_record(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& colour_code);
// palette: 0xRRGGBB; length: the L field, by default 3N + the code's length.
bytes cb_record(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const std::vector<uint32_t>& palette,
                const bytes& pixel_code, int64_t length = -1);

// A palette of 0xRRGGBB entries as pictures hand it out.
std::vector<RGBQUAD> palette_quads(const std::vector<uint32_t>& rgb);

// Rows of pixels as the records store them: the bottom row first.
bytes bottom_up(const bytes& top_down, uint32_t row_bytes);

// CL2 plane codes, appended one at a time (hi and m as in the code table; end() ends a plane).
struct cl2_planes {
    bytes code;
    cl2_planes& op(uint8_t lo, uint8_t hi, const bytes& operands = {});
    cl2_planes& end() { return op(0, 0); }
};
// The four planes of 16-colour pixels (top row first, width a multiple of 8), each in column order.
std::vector<bytes> cl2_plane_bytes(const bytes& pixels, uint32_t width, uint32_t height);
// One plane's bytes in column order as literal (12) and fill (7) codes, ended.
bytes encode_cl2_plane(const bytes& column_order);

struct cl2_file {
    std::string comment = "CL2 test";
    int key = -1;         // -1: F = 1 and no key byte; otherwise F = 0 and this key byte
    uint16_t x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    uint8_t levels[16][3] = {};  // red, green, blue, 0..15
    bytes planes;         // the plane stream
    bytes trailer;
};
bytes make_cl2(const cl2_file& f);

// The MX2 pair code of data: runs of two or more as b b n, single bytes as themselves.
bytes encode_mx2_pairs(const bytes& data);

struct mx2_file {
    uint8_t kind = 1;
    uint8_t flag = 0;
    uint16_t width = 1, height = 1;
    std::vector<uint32_t> palette;  // 0xRRGGBB, up to 256 entries (the rest 0)
    bytes pixel_code;
    bytes mask_code;
    int64_t mask_size = -1;  // S, by default the mask code's length
};
bytes make_mx2(const mx2_file& f);

// The Petit archive: N sizes, then group records (absolute data offset, first member index). The first group's
// offset must be where the table ends: 2 + 4N + 6G.
struct petit_group {
    uint32_t offset;
    uint16_t first;
};
bytes petit_directory(const std::vector<uint32_t>& sizes, const std::vector<petit_group>& groups);
// Groups of members in member order, each group's members back to back after the table, group after group.
bytes petit_archive(const std::vector<std::vector<bytes>>& groups);

// A sunset in each of the four picture kinds, as the samples and the archive samples hold them: CT with an alpha
// gradient, CF, CB and CL2.
struct petit_scene_files {
    bytes ct, cf, cb, cl2;
};
petit_scene_files petit_scenes();
