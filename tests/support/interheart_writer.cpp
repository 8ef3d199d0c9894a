// InterHeart CG files: bands of column units packed with LZSS.
#include "interheart_writer.h"

#include "lzss_writer.h"

// A row is 3 bytes per pixel at depth 32 and width*depth/8 bytes otherwise. A unit is 2 bytes at
// 16, 3 at 32, and 1 otherwise. The last band takes whatever rows remain. For example, depth 8,
// width 2 and height 2 give r0c0, r1c0, r0c1, r1c1.
bytes ihcg_bands(const ihcg_picture& p) {
    const size_t row = p.depth == 32 ? 3 * (size_t)p.width : (size_t)p.width * p.depth / 8;
    const size_t unit = p.depth == 16 ? 2 : p.depth == 32 ? 3 : 1;
    const uint32_t band = p.depth == 16 ? 4 : p.depth == 32 ? 80 : 144;
    bytes out;
    for (uint32_t y0 = 0; y0 < p.height; y0 += band) {
        uint32_t rows = p.height - y0 < band ? p.height - y0 : band;
        for (size_t c = 0; c < row / unit; c++)
            for (uint32_t j = 0; j < rows; j++)
                for (size_t k = 0; k < unit; k++) out.push_back(p.rows[(y0 + j) * row + c * unit + k]);
    }
    return out;
}

bytes make_ihcg(const ihcg_picture& p) { return make_ihcg_unpacked(p, ihcg_bands(p)); }

// All header words are big-endian: 10, width, height, then the depth byte, a byte of 1, and the
// palette count. Each palette entry takes 4 bytes, a zero and then red, green, blue. The packed
// data follows directly.
bytes make_ihcg_unpacked(const ihcg_picture& p, const bytes& unpacked) {
    bytes f;
    put_u16be(f, 10);
    put_u16be(f, p.width);
    put_u16be(f, p.height);
    f.push_back(p.depth);
    f.push_back(1);
    put_u16be(f, (uint32_t)p.palette.size());
    for (uint32_t c : p.palette) {
        f.push_back(0);
        f.push_back((uint8_t)(c >> 16));
        f.push_back((uint8_t)(c >> 8));
        f.push_back((uint8_t)c);
    }
    lzss_writer_params lz;
    lz.mode = 3;
    lz.start = 0;
    lz.end_word = true;
    bytes packed = lzss_pack(unpacked, lz);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}
