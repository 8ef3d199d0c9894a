// The writers of petit_writer.h.
#include "petit_writer.h"

#include "bitcoded_scenes.h"

#include <stdexcept>

namespace {

// Throws std::invalid_argument with `what` when a code's operands are outside the range its
// control bytes can hold.
void need(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

}  // namespace

// The control byte is the count minus 1 (0x00..0x3F), followed by the bytes.
petit_runs& petit_runs::literal(const bytes& data) {
    need(!data.empty() && data.size() <= 64, "literal of 1..64 bytes");
    code.push_back((uint8_t)(data.size() - 1));
    append(code, data);
    return *this;
}

// The control byte is 0x40 | (n - 2), so 10 bytes of a value give 0x48 and then the value.
petit_runs& petit_runs::fill(uint8_t value, uint32_t n) {
    need(n >= 2 && n <= 65, "short fill of 2..65");
    code.push_back((uint8_t)(0x40 | (n - 2)));
    code.push_back(value);
    return *this;
}

// The top 4 bits of n - 2 go into the control byte's low nibble and the low 8 bits into the next
// byte, so long fills use 0x80..0x8F.
petit_runs& petit_runs::long_fill(uint8_t value, uint32_t n) {
    need(n >= 2 && n <= 4097, "long fill of 2..4097");
    code.push_back((uint8_t)(0x80 | ((n - 2) >> 8)));
    code.push_back((uint8_t)(n - 2));
    code.push_back(value);
    return *this;
}

// Rows 1, 2 and 4 select 1..3 in bits 4-5, which keeps the control byte in 0x90..0xBF, above the
// long fills. Rows 2 and n 300 give 0xA1, 0x2B.
petit_runs& petit_runs::row_copy(uint32_t rows, uint32_t n) {
    need((rows == 1 || rows == 2 || rows == 4) && n >= 1 && n <= 4096, "row copy");
    const uint32_t select = rows == 1 ? 1 : rows == 2 ? 2 : 3;
    code.push_back((uint8_t)(0x80 | select << 4 | ((n - 1) >> 8)));
    code.push_back((uint8_t)(n - 1));
    return *this;
}

// times - 2 spans 11 bits: its top 3 go in the control byte's low bits, and bit 3 marks the 6-byte
// pattern.
petit_runs& petit_runs::pattern24(const bytes& pattern, uint32_t times) {
    need((pattern.size() == 3 || pattern.size() == 6) && times >= 2 && times <= 2049, "24-bit pattern");
    code.push_back((uint8_t)(0xC0 | (pattern.size() == 6 ? 8 : 0) | ((times - 2) >> 8)));
    code.push_back((uint8_t)(times - 2));
    append(code, pattern);
    return *this;
}

// The pattern length selects 0..3 in bits 3-4, with the top 3 bits of times - 2 below them.
petit_runs& petit_runs::pattern8(const bytes& pattern, uint32_t times) {
    const size_t n = pattern.size();
    need((n == 2 || n == 4 || n == 8 || n == 16) && times >= 2 && times <= 2049, "8-bit pattern");
    const uint32_t select = n == 2 ? 0 : n == 4 ? 1 : n == 8 ? 2 : 3;
    code.push_back((uint8_t)(0xC0 | select << 3 | ((times - 2) >> 8)));
    code.push_back((uint8_t)(times - 2));
    append(code, pattern);
    return *this;
}

// The control byte is 0xD0 with the top 4 bits of distance - 1, followed by its low byte and then
// length - 1.
petit_runs& petit_runs::pixel_copy(uint32_t distance, uint32_t length) {
    need(distance >= 1 && distance <= 4096 && length >= 1 && length <= 256, "pixel copy");
    code.push_back((uint8_t)(0xD0 | ((distance - 1) >> 8)));
    code.push_back((uint8_t)(distance - 1));
    code.push_back((uint8_t)(length - 1));
    return *this;
}

// bit4 moves the control byte from the 0xE0 range to the 0xF0 range.
petit_runs& petit_runs::byte_copy(uint32_t distance, uint32_t length, bool bit4) {
    need(distance >= 1 && distance <= 4096 && length >= 1 && length <= 256, "byte copy");
    code.push_back((uint8_t)(0xE0 | (bit4 ? 0x10 : 0) | ((distance - 1) >> 8)));
    code.push_back((uint8_t)(distance - 1));
    code.push_back((uint8_t)(length - 1));
    return *this;
}

petit_runs& petit_runs::raw(const bytes& b) {
    append(code, b);
    return *this;
}

// At each byte, the run of equal bytes (up to 4097) and the match with the byte row_bytes back (up
// to 4096) are measured. A run of 3 or more wins ties and becomes a fill (a long fill above 65).
// Otherwise a match of 3 or more becomes a one-row copy, and otherwise the byte joins a literal,
// which is flushed at 64 bytes or before the next fill or copy. A 70-byte run gives a long fill,
// and a run of 2 beside a 5-byte match gives a row copy of 5.
bytes encode_petit_runs(const bytes& data, uint32_t row_bytes) {
    petit_runs out;
    bytes pending;
    auto flush = [&] {
        if (!pending.empty()) out.literal(pending);
        pending.clear();
    };
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && run < 4097 && data[i + run] == data[i]) run++;
        size_t above = 0;
        if (i >= row_bytes)
            while (i + above < data.size() && above < 4096 && data[i + above] == data[i + above - row_bytes]) above++;
        if (run >= 3 && run >= above) {
            flush();
            if (run <= 65)
                out.fill(data[i], (uint32_t)run);
            else
                out.long_fill(data[i], (uint32_t)run);
            i += run;
        } else if (above >= 3) {
            flush();
            out.row_copy(1, (uint32_t)above);
            i += above;
        } else {
            pending.push_back(data[i++]);
            if (pending.size() == 64) flush();
        }
    }
    flush();
    return out.code;
}

// The head is 16 bytes: the 2-character signature, the second field, x, y, width, height and a u32
// length.
static void record_head(bytes& b, const char* signature, uint16_t second, uint16_t x, uint16_t y, uint16_t width,
                        uint16_t height, uint32_t length) {
    put_str(b, signature);
    put_u16le(b, second);
    put_u16le(b, x);
    put_u16le(b, y);
    put_u16le(b, width);
    put_u16le(b, height);
    put_u32le(b, length);
}

// The head's length covers the colour code only; the mask code follows with its own u32 length.
bytes ct_record(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& colour_code,
                const bytes& mask_code) {
    bytes b;
    record_head(b, "CT", 0, x, y, width, height, (uint32_t)colour_code.size());
    append(b, colour_code);
    put_u32le(b, (uint32_t)mask_code.size());
    append(b, mask_code);
    return b;
}

bytes cf_record(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& colour_code) {
    bytes b;
    record_head(b, "CF", 0, x, y, width, height, (uint32_t)colour_code.size());
    append(b, colour_code);
    return b;
}

// The second field is the palette's entry count. A negative length writes 3 bytes per entry plus
// the pixel code's size, and any other length is written as given. Entries go out as red, green,
// blue from 0xRRGGBB.
bytes cb_record(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const std::vector<uint32_t>& palette,
                const bytes& pixel_code, int64_t length) {
    bytes b;
    const uint32_t l = length >= 0 ? (uint32_t)length : (uint32_t)(3 * palette.size() + pixel_code.size());
    record_head(b, "CB", (uint16_t)palette.size(), x, y, width, height, l);
    for (uint32_t c : palette) {
        put_u8(b, c >> 16);
        put_u8(b, c >> 8);
        put_u8(b, c);
    }
    append(b, pixel_code);
    return b;
}

// RGBQUAD order is blue, green, red, then a zero.
std::vector<RGBQUAD> palette_quads(const std::vector<uint32_t>& rgb) {
    std::vector<RGBQUAD> out;
    for (uint32_t c : rgb) out.push_back(RGBQUAD{(BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), 0});
    return out;
}

bytes bottom_up(const bytes& top_down, uint32_t row_bytes) {
    bytes out;
    // The row count is rounded down, so bytes past the last whole row are dropped. `row-- > 0`
    // visits the last row first and stops after row 0.
    for (size_t row = top_down.size() / row_bytes; row-- > 0;)
        out.insert(out.end(), top_down.begin() + row * row_bytes, top_down.begin() + (row + 1) * row_bytes);
    return out;
}

// lo is the operation, and hi is its 4-bit count in the high nibble.
cl2_planes& cl2_planes::op(uint8_t lo, uint8_t hi, const bytes& operands) {
    code.push_back((uint8_t)(hi << 4 | lo));
    append(code, operands);
    return *this;
}

// Works like the PD units but with one vector per plane: byte column * height + row holds 8
// pixels, each pixel's bit at bit 7 - bit. Pixels beyond the last whole 8-pixel column are not
// read.
std::vector<bytes> cl2_plane_bytes(const bytes& pixels, uint32_t width, uint32_t height) {
    const uint32_t columns = width / 8;
    std::vector<bytes> planes(4, bytes((size_t)columns * height));
    for (uint32_t column = 0; column < columns; column++)
        for (uint32_t row = 0; row < height; row++)
            for (uint32_t bit = 0; bit < 8; bit++) {
                const uint8_t v = pixels[(size_t)row * width + column * 8 + bit];
                for (int p = 0; p < 4; p++)
                    if (v >> p & 1) planes[p][(size_t)column * height + row] |= (uint8_t)(0x80 >> bit);
            }
    return planes;
}

// A run of 3 to 4096 equal bytes becomes operation 7, with n = run - 1 split into its low nibble
// and a high byte, then the value; 20 bytes give 0x37, 0x01, value. Otherwise up to the next 16
// bytes go out as operation 12 with count n - 1, even when a run starts inside them.
bytes encode_cl2_plane(const bytes& column_order) {
    cl2_planes out;
    size_t i = 0;
    while (i < column_order.size()) {
        size_t run = 1;
        while (i + run < column_order.size() && run < 4096 && column_order[i + run] == column_order[i]) run++;
        if (run >= 3) {
            const uint32_t n = (uint32_t)run - 1;
            out.op(7, n & 15, {(uint8_t)(n >> 4), column_order[i]});
            i += run;
        } else {
            size_t n = 0;
            bytes literal;
            while (i + n < column_order.size() && n < 16) {
                literal.push_back(column_order[i + n]);
                n++;
            }
            out.op(12, (uint8_t)(n - 1), literal);
            i += n;
        }
    }
    out.end();
    return out.code;
}

// The comment ends in a zero byte. A negative key writes u16 1 and no key byte; otherwise it
// writes u16 0 and the key byte.
bytes make_cl2(const cl2_file& f) {
    bytes b;
    put_str(b, f.comment);
    put_u8(b, 0);
    if (f.key < 0) {
        put_u16le(b, 1);
    } else {
        put_u16le(b, 0);
        put_u8(b, (uint32_t)f.key);
    }
    put_u16le(b, f.x1);
    put_u16le(b, f.y1);
    put_u16le(b, f.x2);
    put_u16le(b, f.y2);
    // The 48 levels (16 entries by red, green, blue) are packed two to a byte, the even one low,
    // so byte 0 holds entry 0's red in the low nibble and green in the high.
    for (int i = 0; i < 24; i++) {
        const int lo = 2 * i, hi = 2 * i + 1;
        put_u8(b, (uint32_t)(f.levels[lo / 3][lo % 3] & 15) | (uint32_t)(f.levels[hi / 3][hi % 3] & 15) << 4);
    }
    append(b, f.planes);
    append(b, f.trailer);
    return b;
}

// A single byte goes out as itself. A run of 2 or more goes out as the value twice and a count of
// up to 255, repeated as needed, so 300 equal bytes give v, v, 255, v, v, 45.
bytes encode_mx2_pairs(const bytes& data) {
    bytes out;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i]) run++;
        i += run;
        const uint8_t v = data[i - run];
        if (run == 1) {
            out.push_back(v);
            continue;
        }
        while (run > 0) {
            const size_t n = run < 255 ? run : 255;
            out.insert(out.end(), {v, v, (uint8_t)n});
            run -= n;
        }
    }
    return out;
}

// The head is 20 bytes: "MX25", the u16 20, kind, flag, a colour count of 256, width, height, a
// zero u16 and the mask size (the mask code's size when mask_size is negative). 256 palette
// entries always follow as red, green, blue, with unused ones zero.
bytes make_mx2(const mx2_file& f) {
    bytes b;
    put_str(b, "MX25");
    put_u16le(b, 20);
    put_u8(b, f.kind);
    put_u8(b, f.flag);
    put_u16le(b, 256);
    put_u16le(b, f.width);
    put_u16le(b, f.height);
    put_u16le(b, 0);
    put_u32le(b, f.mask_size >= 0 ? (uint32_t)f.mask_size : (uint32_t)f.mask_code.size());
    for (size_t i = 0; i < 256; i++) {
        const uint32_t c = i < f.palette.size() ? f.palette[i] : 0;
        put_u8(b, c >> 16);
        put_u8(b, c >> 8);
        put_u8(b, c);
    }
    append(b, f.pixel_code);
    append(b, f.mask_code);
    return b;
}

// Writes a u16 member count and each member's u32 size, then each group's 6-byte record of data
// offset and first member index.
bytes petit_directory(const std::vector<uint32_t>& sizes, const std::vector<petit_group>& groups) {
    bytes b;
    put_u16le(b, (uint32_t)sizes.size());
    for (uint32_t s : sizes) put_u32le(b, s);
    for (const petit_group& g : groups) {
        put_u32le(b, g.offset);
        put_u16le(b, g.first);
    }
    return b;
}

// Data starts after the directory: 2 bytes, plus 4 per member and 6 per group, so groups of 2 and
// 1 members put it at 26. Each group's first index counts the members of the groups before it.
bytes petit_archive(const std::vector<std::vector<bytes>>& groups) {
    std::vector<uint32_t> sizes;
    for (const auto& g : groups)
        for (const bytes& m : g) sizes.push_back((uint32_t)m.size());
    uint32_t offset = 2 + 4 * (uint32_t)sizes.size() + 6 * (uint32_t)groups.size();
    std::vector<petit_group> records;
    uint16_t first = 0;
    bytes data;
    for (const auto& g : groups) {
        records.push_back({offset, first});
        for (const bytes& m : g) {
            append(data, m);
            offset += (uint32_t)m.size();
        }
        first = (uint16_t)(first + g.size());
    }
    bytes b = petit_directory(sizes, records);
    append(b, data);
    return b;
}

// Builds a 48 x 32 scene. Colour rows are stored bottom row first, and the alpha ramp is 0 left of
// column 8, 120 from column 40, and (x - 8) * 3 between.
petit_scene_files petit_scenes() {
    petit_scene_files out;
    const uint32_t width = 48, height = 32;
    const bytes bgr = bottom_up(sunset_bgr(width, height), 3 * width);
    bytes alpha;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) alpha.push_back((uint8_t)(x < 8 ? 0 : x >= 40 ? 120 : (x - 8) * 3));
    out.ct = ct_record(16, 8, width, height, encode_petit_runs(bgr, 3 * width), encode_petit_runs(alpha, width));
    out.cf = cf_record(0, 0, width, height, encode_petit_runs(bgr, 3 * width));
    const std::vector<uint32_t> palette = sunset_palette(200);
    out.cb = cb_record(4, 4, width, height, palette, encode_petit_runs(bottom_up(sunset_indices(width, height, 200), width), width));
    cl2_file f;
    f.comment = "sunset";
    f.key = 0;
    f.x1 = 2, f.y1 = 20, f.x2 = 8, f.y2 = 52;
    const std::vector<uint32_t> levels = sunset_palette(16);
    // Dividing 8-bit channels by 17 gives levels 0..15, and c = 0, 1, 2 takes red, green, blue
    // from 0xRRGGBB.
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++) f.levels[i][c] = (uint8_t)((levels[(size_t)i] >> (16 - 8 * c) & 0xFF) / 17);
    for (const bytes& plane : cl2_plane_bytes(sunset_indices(width, height, 16), width, height)) {
        const bytes code = encode_cl2_plane(plane);
        f.planes.insert(f.planes.end(), code.begin(), code.end());
    }
    out.cl2 = make_cl2(f);
    return out;
}
