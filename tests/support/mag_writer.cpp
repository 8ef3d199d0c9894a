// The MAG test encoder: flag nibbles chosen per unit, their exclusive or with the line above stored as
// changed flag bytes (flag B) marked by flag A bits, and the containers around the coded data.
#include "mag_writer.h"

#include <cstring>
#include <stdexcept>

namespace {

// Copy code c takes its unit from DX[c] units to the left and DY[c] lines up; code 0 means the
// unit's two bytes come from pixel data.
constexpr int DX[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr int DY[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};

// The unit u of decoded line y - dy, or zero above the first line or left of the first unit.
void source_unit(const std::vector<bytes>& decoded, uint32_t y, int u, int code, uint8_t out[2]) {
    int from = u - DX[code];
    int line = (int)y - DY[code];
    if (from < 0 || line < 0) {
        out[0] = out[1] = 0;
        return;
    }
    out[0] = decoded[line][2 * from];
    out[1] = decoded[line][2 * from + 1];
}

// Each 0xRRGGBB entry is written as green, red, blue, so 0x123456 becomes 34 12 56; entries past
// the palette's end are written as zero.
void put_palette_grb(bytes& b, const palette24& palette, uint32_t entries) {
    for (uint32_t j = 0; j < entries; j++) {
        uint32_t c = j < palette.size() ? palette[j] : 0;
        put_u8(b, c >> 8 & 0xFF);
        put_u8(b, c >> 16 & 0xFF);
        put_u8(b, c & 0xFF);
    }
}

}  // namespace

mag_coded mag_encode(const mag_picture& pic, const mag_encode_options& opt) {
    if (pic.depth != 4 && pic.depth != 8) throw std::invalid_argument("depth");
    // A flag byte covers two 2-byte units: 8 pixels at depth 4 or 4 at depth 8. A width-64 depth-4
    // picture thus has 8 flag bytes, 16 units and 32 decoded bytes per line.
    uint32_t group = pic.depth == 4 ? 8 : 4;
    if (pic.width == 0 || pic.width % group != 0 || pic.lines.size() != pic.height)
        throw std::invalid_argument("picture size");
    uint32_t flags = pic.width / group;  // flag bytes per line
    uint32_t units = 2 * flags;
    mag_coded out;
    // decoded holds the lines as a decoder would rebuild them, which copy sources must read
    // instead of the picture.
    out.decoded.assign(pic.height, bytes(4 * flags, 0));
    out.codes.assign(pic.height, std::vector<int>(units, 0));
    // previous starts at zero, so the first line's changed bytes are its flag bytes themselves.
    bytes previous(flags, 0);
    // Flag A bits run on across line ends and are only emitted in whole bytes.
    uint8_t a_byte = 0;
    int a_bits = 0;
    int turn = 0;

    for (uint32_t y = 0; y < pic.height; y++) {
        const bytes& line = pic.lines[y];
        bytes& decoded = out.decoded[y];
        for (uint32_t u = 0; u < units; u++) {
            int code = -1;
            // A forced code overrides the search; a negative entry falls through to it.
            if (opt.forced && y < opt.forced->size() && u < (*opt.forced)[y].size()) code = (*opt.forced)[y][u];
            if (code < 0 && opt.copies) {
                for (int k = 0; k < 15 && code < 0; k++) {
                    int c = 1 + (opt.rotate ? (turn + k) % 15 : k);
                    if ((int)u - DX[c] < 0) continue;
                    uint8_t src[2];
                    source_unit(out.decoded, y, (int)u, c, src);
                    if (src[0] == line[2 * u] && src[1] == line[2 * u + 1]) code = c;
                }
                // turn advances only after a copy was chosen.
                if (code > 0) turn = (turn + 1) % 15;
            }
            if (code < 0) code = 0;
            out.codes[y][u] = code;
            if (code == 0) {
                decoded[2 * u] = line[2 * u];
                decoded[2 * u + 1] = line[2 * u + 1];
                out.pixels.push_back(line[2 * u]);
                out.pixels.push_back(line[2 * u + 1]);
            } else {
                // A forced copy rebuilds the unit from its source even where that differs from the
                // picture.
                source_unit(out.decoded, y, (int)u, code, &decoded[2 * u]);
            }
        }
        for (uint32_t i = 0; i < flags; i++) {
            // The even unit's code goes in the high nibble and the odd unit's in the low one.
            uint8_t f = (uint8_t)(out.codes[y][2 * i] << 4 | out.codes[y][2 * i + 1]);
            uint8_t changed = f ^ previous[i];
            previous[i] = f;
            // Flag A bits enter from the low end, so the first flag byte of each group ends up in
            // bit 7.
            a_byte = (uint8_t)(a_byte << 1 | (changed ? 1 : 0));
            if (changed) out.flag_b.push_back(changed);
            if (++a_bits == 8) {
                out.flag_a.push_back(a_byte);
                a_byte = 0;
                a_bits = 0;
            }
        }
    }
    // Leftover bits are moved to the top and the low bits stay zero; three bits 101 give 0xA0.
    if (a_bits) out.flag_a.push_back((uint8_t)(a_byte << (8 - a_bits)));
    return out;
}

bytes make_maki02(const mag_picture& pic, const mag_coded& coded, const palette24& palette,
                  const maki02_options& opt) {
    bytes b;
    put_str(b, "MAKI02  ");
    put_str(b, opt.comment);
    put_u8(b, 0x1A);
    uint32_t palette_size = 3u << pic.depth;
    // The offsets count from the header that follows 0x1A: 32 bytes of header, then 48 or 768
    // palette bytes, then flag A.
    uint32_t flag_a = 32 + palette_size;
    uint32_t flag_b = flag_a + (uint32_t)coded.flag_a.size();
    uint32_t pixels = flag_b + (uint32_t)coded.flag_b.size();
    // End coordinates are inclusive and, by default, follow from the start and the picture size.
    uint16_t x_end = opt.x_end ? *opt.x_end : (uint16_t)(opt.x_start + pic.width - 1);
    uint16_t y_end = opt.y_end ? *opt.y_end : (uint16_t)(opt.y_start + pic.height - 1);
    put_u8(b, 0);  // header top byte
    put_u8(b, 0);  // machine code
    put_u8(b, 0);  // machine flags
    // 0x80 marks 256 colours; bit 0 marks doubled lines.
    put_u8(b, (pic.depth == 8 ? 0x80 : 0) | (opt.double_lines ? 1 : 0));
    put_u16le(b, opt.x_start);
    put_u16le(b, opt.y_start);
    put_u16le(b, opt.end_y_first ? y_end : x_end);
    put_u16le(b, opt.end_y_first ? x_end : y_end);
    // Tests may replace each offset in order to write wrong or unusual headers.
    put_u32le(b, opt.flag_a_offset.value_or(flag_a));
    put_u32le(b, opt.flag_b_offset.value_or(flag_b));
    put_u32le(b, (uint32_t)coded.flag_b.size());
    put_u32le(b, opt.pixel_offset.value_or(pixels));
    put_u32le(b, (uint32_t)coded.pixels.size());
    put_palette_grb(b, palette, 1u << pic.depth);
    append(b, coded.flag_a);
    append(b, coded.flag_b);
    append(b, coded.pixels);
    return b;
}

bytes make_scg(const mag_picture& pic, const mag_coded& coded, const palette24& palette, uint16_t x_start,
               uint16_t y_start) {
    bytes b;
    put_str(b, "SCG-FILE");
    put_str(b, "C-lab.");
    put_u16le(b, 0);
    put_u16le(b, x_start);
    put_u16le(b, x_start + pic.width - 1);
    put_u16le(b, y_start);
    put_u16le(b, y_start + pic.height - 1);
    put_u16le(b, pic.depth);
    put_u32le(b, (uint32_t)coded.flag_a.size());
    // The flag B and pixel fields equal flag A's size and the sizes of A plus B, positions counted
    // from the start of flag A.
    put_u32le(b, (uint32_t)(coded.flag_a.size() + coded.flag_b.size()));
    put_palette_grb(b, palette, 1u << pic.depth);
    append(b, coded.flag_a);
    append(b, coded.flag_b);
    append(b, coded.pixels);
    return b;
}

bytes make_gra(const mag_picture& stored, const mag_coded& coded, const palette24& palette) {
    bytes b;
    // 792 is the 24-byte header plus 256 three-byte palette entries, so these offsets are
    // absolute.
    uint32_t flag_b = 792 + (uint32_t)coded.flag_a.size();
    uint32_t pixels = flag_b + (uint32_t)coded.flag_b.size();
    put_u16le(b, stored.width);
    put_u16le(b, stored.height);
    put_u32le(b, 792);
    put_u32le(b, flag_b);
    put_u32le(b, (uint32_t)coded.flag_b.size());
    put_u32le(b, pixels);
    put_u32le(b, (uint32_t)coded.pixels.size());
    put_palette_grb(b, palette, 256);
    append(b, coded.flag_a);
    append(b, coded.flag_b);
    append(b, coded.pixels);
    return b;
}

bytes make_mmd(const mag_picture& pic, const mag_coded& coded, const palette24& palette,
               std::optional<uint16_t> stored_width) {
    bytes b;
    put_u32le(b, 0x1A444D4D);
    // stored_width lets a test write a width that differs from the picture's.
    put_u16le(b, stored_width.value_or((uint16_t)pic.width));
    put_u16le(b, pic.height);
    put_u32le(b, (uint32_t)coded.flag_a.size());
    put_u32le(b, (uint32_t)(coded.flag_a.size() + coded.flag_b.size()));
    put_u32le(b, (uint32_t)coded.pixels.size());
    put_u32le(b, (uint32_t)palette.size());
    append(b, coded.flag_a);
    append(b, coded.flag_b);
    append(b, coded.pixels);
    // The palette follows the data as blue, green, red, with one entry per palette element as
    // counted in the header.
    for (uint32_t c : palette) {
        put_u8(b, c & 0xFF);
        put_u8(b, c >> 8 & 0xFF);
        put_u8(b, c >> 16 & 0xFF);
    }
    return b;
}

mag_picture mag_flip(const mag_picture& pic) {
    mag_picture out = pic;
    // Lines are reversed for the files that store the bottom line first.
    out.lines.assign(pic.lines.rbegin(), pic.lines.rend());
    return out;
}

palette24 mag_test_palette(uint32_t n) {
    palette24 p;
    // Each channel is spread by a different multiplier; entry 1 is 0x351105.
    for (uint32_t i = 0; i < n; i++) p.push_back((i * 53 % 256) << 16 | (i * 17 % 256) << 8 | (i * 5 % 256));
    return p;
}

palette24 mag_palette_widened(const palette24& palette, uint32_t depth) {
    palette24 out;
    // At depth 4 each channel keeps its top nibble, repeated: 0x3A5C7E becomes 0x335577. Depth 8
    // leaves entries unchanged.
    for (uint32_t c : palette) out.push_back(depth == 4 ? ((c >> 4) & 0x0F0F0F) * 0x11 : c);
    return out;
}

mag_picture mag_test_picture(uint32_t width, uint32_t height, uint32_t depth, uint32_t seed) {
    mag_picture pic;
    pic.width = width;
    pic.height = height;
    pic.depth = depth;
    // At depth 4 two pixels share a byte, with the even pixel in the high nibble.
    uint32_t row_bytes = width * depth / 8;
    // The seed only starts the noise generator, so equal seeds give equal pictures.
    uint32_t state = seed * 2654435761u + 12345;
    for (uint32_t y = 0; y < height; y++) {
        bytes line(row_bytes);
        for (uint32_t x = 0; x < width; x++) {
            uint32_t v;
            if ((x / 16) % 2 == 0) {
                v = (x / 32 + y / 24) % 4 + 3;               // flat blocks: any copy fits
            } else if ((y / 3) % 4 == 1) {
                v = ((x / 6) + (y / 3)) % 5;                 // bands that repeat lines above
            } else if ((x / 8) % 3 == 2) {
                state = state * 1103515245u + 12345;        // noise that only pixel data can give
                v = state >> 16;
            } else {
                v = (x * 3 / 2 + y * 2) % 16 + (y % 7 == 0 ? 0 : x / 16);  // gradient
            }
            v &= depth == 4 ? 0x0F : 0xFF;
            if (depth == 8) {
                line[x] = (uint8_t)v;
            } else if (x % 2 == 0) {
                line[x / 2] = (uint8_t)(v << 4);
            } else {
                line[x / 2] |= (uint8_t)v;
            }
        }
        pic.lines.push_back(line);
    }
    return pic;
}
