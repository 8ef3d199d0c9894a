// Builders for the inputs of the test-only plug-ins.
#include "test_inputs.h"

// Colour channels are formulas of i that wrap modulo 256. Each pixel is (x*3 + y*7) % entries, so
// entries must be at least 1; for example, x 2 and y 1 with 16 entries gives index 13.
tpic_fields sample_tpic(uint16_t width, uint16_t height, uint32_t entries) {
    tpic_fields fields;
    fields.width = width;
    fields.height = height;
    for (uint32_t i = 0; i < entries; i++)
        fields.palette.push_back({(uint8_t)(i * 37 + 5), (uint8_t)(255 - i * 11), (uint8_t)(i * 91 + 17)});
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) fields.pixels.push_back((uint8_t)((x * 3 + y * 7) % entries));
    return fields;
}

bytes make_tpic(const tpic_fields& fields) {
    bytes b;
    put_str(b, "TPIC");
    put_u16le(b, fields.width);
    put_u16le(b, fields.height);
    put_u8(b, fields.mode);
    put_u8(b, fields.keyed ? 1 : 0);
    put_u8(b, fields.transparent);
    put_u8(b, (uint8_t)fields.palette.size());  // 256 wraps to 0, which means 256
    // Mode 2 leaves the palette out of the file; make_tpal writes it as the companion file.
    if (fields.mode != 2)
        for (const auto& c : fields.palette) b.insert(b.end(), c.begin(), c.end());
    // The indices follow the header (or the palette) directly, one byte per pixel, with no row
    // padding.
    b.insert(b.end(), fields.pixels.begin(), fields.pixels.end());
    return b;
}

bytes make_tpal(const tpic_fields& fields) {
    bytes b;
    for (const auto& c : fields.palette) b.insert(b.end(), c.begin(), c.end());
    return b;
}

// Each index is looked up in the palette, so every index must be below the palette size. When
// keyed, an alpha byte follows each colour: 0 for the transparent index, 255 for the rest.
vmx::image expected_image(const tpic_fields& fields) {
    vmx::image img;
    img.width = fields.width;
    img.height = fields.height;
    img.channels = fields.keyed ? 4 : 3;
    for (uint8_t index : fields.pixels) {
        const auto& c = fields.palette[index];
        img.pixels.insert(img.pixels.end(), c.begin(), c.end());
        if (fields.keyed) img.pixels.push_back(index == fields.transparent ? 0 : 255);
    }
    return img;
}

tmulti_picture sample_tmulti_picture(int16_t left, int16_t top, uint16_t width, uint16_t height, uint8_t seed) {
    tmulti_picture pic;
    pic.left = left;
    pic.top = top;
    pic.width = width;
    pic.height = height;
    // Values wrap modulo 256; seed 1 gives 1, 14, 27 and so on.
    for (uint32_t i = 0; i < (uint32_t)width * height; i++) pic.pixels.push_back((uint8_t)(seed + i * 13));
    return pic;
}

// After the magic and a u16 count comes one 10-byte entry per picture: left, top, width and height
// as u16, the fail flag, and a zero byte. After the whole table comes the pixel data, in the same
// order. A negative left or top is stored in two's complement, so -1 becomes 0xFFFF.
bytes make_tmulti(const std::vector<tmulti_picture>& pictures) {
    bytes b;
    put_str(b, "TMUL");
    put_u16le(b, (uint32_t)pictures.size());
    for (const tmulti_picture& p : pictures) {
        put_u16le(b, (uint16_t)p.left);
        put_u16le(b, (uint16_t)p.top);
        put_u16le(b, p.width);
        put_u16le(b, p.height);
        put_u8(b, p.fail ? 1 : 0);
        put_u8(b, 0);
    }
    for (const tmulti_picture& p : pictures) b.insert(b.end(), p.pixels.begin(), p.pixels.end());
    return b;
}

vmx::image expected_image(const tmulti_picture& pic) {
    vmx::image img;
    img.width = pic.width;
    img.height = pic.height;
    img.channels = 3;
    // Each grey level is repeated as red, green and blue.
    for (uint8_t v : pic.pixels) img.pixels.insert(img.pixels.end(), {v, v, v});
    return img;
}

namespace {

// The name always takes 64 bytes: a shorter name is zero-padded, and a longer one is cut with no
// terminator.
void put_name(bytes& b, const std::string& name) {
    for (size_t i = 0; i < 64; i++) b.push_back(i < name.size() ? (uint8_t)name[i] : 0);
}

// A plain entry is the 64-byte name, a u32 offset and a u32 size (72 bytes); scrambled adds the
// key and three zero bytes (76). The data starts after the 8-byte magic and count plus the table,
// so two plain members put the first at 8 + 144 = 152.
bytes make_named(const char* magic, const std::vector<test_member>& members, bool scrambled) {
    const uint32_t entry_size = scrambled ? 76 : 72;
    bytes b;
    put_str(b, magic);
    put_u32le(b, (uint32_t)members.size());
    uint32_t offset = 8 + entry_size * (uint32_t)members.size();
    for (const test_member& m : members) {
        put_name(b, m.name);
        put_u32le(b, offset);
        put_u32le(b, (uint32_t)m.data.size());
        if (scrambled) {
            put_u8(b, m.key);
            put_u8(b, 0);
            put_u8(b, 0);
            put_u8(b, 0);
        }
        offset += (uint32_t)m.data.size();
    }
    for (const test_member& m : members)
        for (uint8_t v : m.data) b.push_back(scrambled ? (uint8_t)(v ^ m.key) : v);
    return b;
}

}  // namespace

bytes make_tarc(const std::vector<test_member>& members) { return make_named("TARC", members, false); }
bytes make_tscr(const std::vector<test_member>& members) { return make_named("TSCR", members, true); }

bytes make_tnum(const std::vector<bytes>& members) { return offset_table_archive("TNUM", members); }

bytes to_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }
std::string to_string(const bytes& b) { return std::string(b.begin(), b.end()); }
