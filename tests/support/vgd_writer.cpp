// VGD and MCG test files, written from the formats' tables.
#include "vgd_writer.h"

#include <algorithm>

#include "lzss_writer.h"

namespace {

void put_u16(bytes& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void put_u32(bytes& b, uint32_t v) {
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

// Rows padded to 4 bytes, in the given order of the top-first indices.
bytes padded_rows(uint32_t width, uint32_t height, const bytes& indices, bool bottom_first) {
    // Rows are rounded up to a multiple of 4 bytes: width 5 gives stride 8 and three zero bytes
    // after each row.
    const uint32_t stride = (width + 3) & ~3u;
    bytes rows;
    for (uint32_t i = 0; i < height; i++) {
        // With bottom_first, output row i takes source row height - 1 - i, so the last top-first
        // row comes out first.
        const uint32_t y = bottom_first ? height - 1 - i : i;
        rows.insert(rows.end(), indices.begin() + (size_t)y * width, indices.begin() + (size_t)(y + 1) * width);
        rows.resize(rows.size() + stride - width, 0);
    }
    return rows;
}

lzss_writer_params packer(int mode) {
    lzss_writer_params p;
    p.mode = mode;
    p.written_only = true;
    return p;
}

}  // namespace

bytes make_vgd_256g(int32_t width, int32_t height, const std::vector<uint32_t>& palette, const bytes& indices) {
    // The absolute height sizes the rows; the signed height is stored, and only a positive one
    // writes them bottom first.
    const uint32_t h = (uint32_t)(height < 0 ? -height : height);
    const uint32_t stride = ((uint32_t)width + 3) & ~3u;
    bytes f;
    // Each magic byte is stored as the bitwise complement of its character.
    for (char c : {'2', '5', '6', 'G'}) f.push_back((uint8_t)~c);
    put_u32(f, 40);
    put_u32(f, (uint32_t)width);
    put_u32(f, (uint32_t)height);
    put_u16(f, 1);
    put_u16(f, 8);
    put_u32(f, 0);
    put_u32(f, stride * h);
    put_u32(f, 0);
    put_u32(f, 0);
    put_u32(f, (uint32_t)palette.size());
    put_u32(f, (uint32_t)palette.size());
    // All 256 palette slots are written whatever the palette's size, so the unpacked length and
    // the packed rows always start at offset 1068.
    for (size_t i = 0; i < 256; i++) put_u32(f, i < palette.size() ? palette[i] : 0);
    put_u32(f, stride * h);
    const bytes packed = lzss_pack(padded_rows((uint32_t)width, h, indices, height > 0), packer(0));
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

full_codes& full_codes::repeat(uint8_t n) {
    data.insert(data.end(), {0, n});
    return *this;
}

full_codes& full_codes::copy(uint8_t n, uint16_t distance) {
    // A distance below 256 fits one byte; larger ones take the other code and a little-endian
    // 16-bit field.
    if (distance < 256) {
        data.insert(data.end(), {1, n, (uint8_t)distance});
    } else {
        data.insert(data.end(), {2, n});
        put_u16(data, distance);
    }
    return *this;
}

full_codes& full_codes::copy_one(uint16_t distance) {
    if (distance < 256) {
        data.insert(data.end(), {3, (uint8_t)distance});
    } else {
        data.push_back(4);
        put_u16(data, distance);
    }
    return *this;
}

full_codes& full_codes::literals(const bytes& bgr) {
    for (size_t at = 0; at < bgr.size();) {
        // Each literal code carries up to 251 whole triples and is n + 4, so it runs 5..255: 300
        // pixels become code 255 with 753 bytes, then code 53 with 147.
        const size_t n = std::min<size_t>(251, (bgr.size() - at) / 3);
        data.push_back((uint8_t)(n + 4));
        data.insert(data.end(), bgr.begin() + at, bgr.begin() + at + n * 3);
        at += n * 3;
    }
    return *this;
}

bytes make_vgd_full(uint16_t width, uint16_t height, const bytes& codes, bool scrambled) {
    static const char table[] = "K040726K";
    bytes f;
    for (char c : {'F', 'U', 'L', 'L'}) f.push_back((uint8_t)~c);
    put_u16(f, width);
    put_u16(f, height);
    f.insert(f.end(), codes.begin(), codes.end());
    // The XOR is indexed from the first code byte, after width and height, so the table lines up
    // with the codes rather than with the file.
    if (scrambled)
        for (size_t i = 8; i < f.size(); i++) f[i] ^= (uint8_t)table[(i - 8) % 8];
    return f;
}

bytes make_mcg(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
               const bytes& indices, char version) {
    const uint32_t stride = (width + 3) & ~3u;
    bytes f = {'M', 'C', 'G', ' ', '1', '.', '0', (uint8_t)version};
    // The 8-byte magic and these ten words fill 48 bytes; the colour count lands at offset 44,
    // where scramble_mcg reads it, and the rest up to 64 is 0xEE.
    for (uint32_t v : {0u, 1u, 64u, x, y, width, height, 8u, stride * height, (uint32_t)palette.size()}) put_u32(f, v);
    f.resize(64, 0xEE);
    for (uint32_t c : palette) put_u32(f, (c & 0xFFFFFF) | 0x77000000);
    const bytes packed = lzss_pack(padded_rows(width, height, indices, false), packer(2));
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

void scramble_mcg(bytes& file, uint8_t seed) {
    const uint32_t colours = file[44] | file[45] << 8;
    const size_t at = 64 + 4 * (size_t)colours;
    const size_t n = file.size() - at;
    uint8_t key = seed;
    for (size_t i = 0; i < n; i++) {
        const uint8_t plain = file[at + i] ^ key;
        // Each byte is XORed with the key, then rotated right one bit; the key then grows by the
        // number of bytes still to come: for 3 bytes and seed 5 the keys are 5, 7, 8.
        file[at + i] = (uint8_t)(plain >> 1 | plain << 7);
        key = (uint8_t)(key + (n - i - 1));
    }
}
