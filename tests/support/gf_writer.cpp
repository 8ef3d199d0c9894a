// Test writers of GF pictures.
#include "gf_writer.h"

#include <stdexcept>

std::array<uint16_t, 16> gf_test_palette() {
    std::array<uint16_t, 16> p{};
    // The top nibble is always F. For i = 3 the word is 0xFFC3, since (3 * 5) & 15 = 15 and 15 - 3
    // = 12.
    for (unsigned i = 0; i < 16; i++) p[i] = (uint16_t)(0xF000 | ((i * 5) & 15) << 8 | (15 - i) << 4 | i);
    return p;
}

bytes gf_file(const gf_fields& f, const bytes& code) {
    bytes b(f.signature.begin(), f.signature.end());
    // The resize pads a short signature with NULs and cuts a longer one to 16 bytes.
    b.resize(16, 0);
    for (uint16_t v : f.palette) put_u16le(b, v);
    put_u16le(b, f.position);
    put_u16le(b, f.width);
    put_u16le(b, f.height);
    // The signature (16), palette (32) and three words (6) make 54 bytes, zero-padded to 64 before
    // the code.
    b.resize(64, 0);
    b.insert(b.end(), code.begin(), code.end());
    return b;
}

namespace {

// The count of 0xC0-0xDF: 1..7 in the code, else 0 in the code and n - 8 in the next byte.
void put_run(bytes& out, uint8_t code, unsigned n) {
    // 263 is the largest count the long form holds: 8 + 255.
    if (n < 1 || n > 263) throw std::invalid_argument("gf run count");
    if (n < 8) {
        out.push_back((uint8_t)(code | n));
    } else {
        out.push_back(code);
        out.push_back((uint8_t)(n - 8));
    }
}

}  // namespace

gf_code& gf_code::copy_from(unsigned columns_back, unsigned row) {
    // Six bits of columns_back sit above bit 8 of row, keeping the first byte at 0x7F or below.
    // The row's low byte follows.
    out.push_back((uint8_t)((columns_back & 63) << 1 | (row >> 8 & 1)));
    out.push_back((uint8_t)row);
    return *this;
}

gf_code& gf_code::value(const gf_row_value& v) {
    // Only the low nibble of the plane 0 byte fits in the code byte. Planes 1 to 3 follow whole.
    out.push_back((uint8_t)(0x80 | (v[0] & 15)));
    out.insert(out.end(), v.begin() + 1, v.end());
    return *this;
}

gf_code& gf_code::repeat(unsigned s) {
    // s - 2 fills the low nibble, so s must be 2..17.
    out.push_back((uint8_t)(0x90 | (s - 2)));
    return *this;
}

gf_code& gf_code::values(const std::vector<gf_row_value>& v) {
    // The count less one fills the low five bits, so 1..32 values fit.
    out.push_back((uint8_t)(0xA0 | (v.size() - 1)));
    for (const auto& r : v) out.insert(out.end(), r.begin(), r.end());
    return *this;
}

gf_code& gf_code::copy_up(unsigned up, unsigned n) {
    // Any up other than 2 selects the one-row-above code.
    put_run(out, up == 2 ? 0xC8 : 0xC0, n);
    return *this;
}

gf_code& gf_code::copy_left(unsigned n) {
    put_run(out, 0xD0, n);
    return *this;
}

gf_code& gf_code::repeat_left(unsigned n) {
    put_run(out, 0xD8, n);
    return *this;
}

gf_code& gf_code::row_code(uint8_t code, const bytes& operands) {
    out.push_back(code);
    out.insert(out.end(), operands.begin(), operands.end());
    return *this;
}

std::array<bytes, 4> gf_planes_of(const bytes& pixels, uint32_t width, uint32_t height) {
    std::array<bytes, 4> planes;
    // The planes always cover 400 rows of 80 byte columns. Pixels past the last whole byte column
    // are dropped. Bit k of each pixel goes to plane k, with the leftmost pixel in bit 7.
    for (auto& p : planes) p.assign(400 * 80, 0);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width / 8 * 8; x++)
            for (int k = 0; k < 4; k++)
                if (pixels[y * width + x] >> k & 1) planes[k][y * 80 + x / 8] |= (uint8_t)(0x80 >> (x % 8));
    return planes;
}

bytes gf_pixels_of(const std::array<bytes, 4>& planes, uint32_t width, uint32_t height) {
    bytes pixels(width * height, 0);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width / 8 * 8; x++) {
            uint8_t v = 0;
            // This reverses gf_planes_of: plane k's bit becomes bit k of the pixel.
            for (int k = 0; k < 4; k++) v |= (uint8_t)((planes[k][y * 80 + x / 8] >> (7 - x % 8) & 1) << k);
            pixels[y * width + x] = v;
        }
    return pixels;
}

bytes gf_encode(const bytes& pixels, uint32_t width, uint32_t height) {
    auto planes = gf_planes_of(pixels, width, height);
    auto at = [&](uint32_t c, uint32_t y) {
        return gf_row_value{planes[0][y * 80 + c], planes[1][y * 80 + c], planes[2][y * 80 + c],
                            planes[3][y * 80 + c]};
    };
    gf_code code;
    // Byte columns are coded one at a time, each from its top row down.
    for (uint32_t c = 0; c < width / 8; c++) {
        uint32_t y = 0;
        while (y < height) {
            auto run = [&](auto same) {
                uint32_t n = 0;
                while (y + n < height && n < 263 && same(y + n)) n++;
                return n;
            };
            // Both runs stop at 263 rows, the most put_run accepts.
            uint32_t above = y > 0 ? run([&](uint32_t r) { return at(c, r) == at(c, r - 1); }) : 0;
            uint32_t left = c > 0 ? run([&](uint32_t r) { return at(c, r) == at(c - 1, r); }) : 0;
            gf_row_value v = at(c, y);
            // A copy from above wins ties. Runs shorter than 2 fall through to fills or literals.
            if (above >= 2 && above >= left) {
                code.copy_up(1, above);
                y += above;
            } else if (left >= 2) {
                code.copy_left(left);
                y += left;
            } else if (v == gf_row_value{0, 0, 0, 0} || v == gf_row_value{0xFF, 0xFF, 0xFF, 0xFF}) {
                code.row_code(v[0] ? 0xF1 : 0xF0);
                y++;
            } else {
                std::vector<gf_row_value> literal;
                // A literal group takes up to 32 rows and ends after a row that the next row
                // repeats, leaving the repeat for a copy code on the next pass.
                while (y < height && literal.size() < 32) {
                    literal.push_back(at(c, y++));
                    if (y < height && at(c, y) == at(c, y - 1)) break;
                }
                code.values(literal);
            }
        }
    }
    return code.out;
}
