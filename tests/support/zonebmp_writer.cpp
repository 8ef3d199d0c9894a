// ZoneBMP pictures and PKD archives for tests, written from the formats' tables.
#include "zonebmp_writer.h"

#include <cstring>

namespace {

// Writes v as four bytes, low byte first.
void put_u32(bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}

}  // namespace

zonebmp_codes& zonebmp_codes::pixel(uint8_t v) {
    // The escape value as a pixel is written as E followed by 0.
    if (v == escape)
        data.insert(data.end(), {escape, 0});
    else
        data.push_back(v);
    return *this;
}

zonebmp_codes& zonebmp_codes::run(uint32_t length, uint8_t v) {
    data.push_back(escape);
    // Each full 256 of the length adds a 1 before the remainder. So 600 is written as E 1 1 88
    // 0xA5 v, and 512 as E 1 1 0 v.
    for (uint32_t i = 0; i < length / 256; i++) data.push_back(1);
    if (length % 256 == 0) {
        data.push_back(0);
    } else {
        data.push_back((uint8_t)(length % 256));
        data.push_back(0xA5);  // not read
    }
    data.push_back(v);
    return *this;
}

zonebmp_codes& zonebmp_codes::encode(const bytes& indices) {
    for (size_t i = 0; i < indices.size();) {
        size_t n = 1;
        while (i + n < indices.size() && indices[i + n] == indices[i]) n++;
        // A run of a length of 1 in its low byte would read as "add 256": those go as pixels.
        if (n >= 4 && n % 256 != 1) {
            run((uint32_t)n, indices[i]);
        } else {
            for (size_t k = 0; k < n; k++) pixel(indices[i]);
        }
        i += n;
    }
    return *this;
}

bytes make_zonebmp(uint32_t coding, uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                   uint8_t escape, const bytes& data) {
    bytes f;
    // Six words come first: coding, width, height, a fixed word, data length and pixel count. The
    // 256 palette entries follow, masked to 24 bits, with 0 for missing ones.
    for (uint32_t v : {coding, width, height, 0x12345678u, (uint32_t)data.size(), width * height}) put_u32(f, v);
    for (size_t i = 0; i < 256; i++) put_u32(f, i < palette.size() ? palette[i] & 0xFFFFFF : 0);
    f.push_back(escape);
    // The escape byte and 11 filler bytes put the data at 24 + 1024 + 12 = 1060.
    f.resize(f.size() + 11, 0xCC);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

bytes zonebmp_raw_rows(uint32_t width, uint32_t height, const bytes& indices_top_first) {
    bytes rows;
    // y counts down from height - 1 to 0, so the bottom row goes first and a height of 0 writes
    // nothing.
    for (uint32_t y = height; y-- > 0;)
        rows.insert(rows.end(), indices_top_first.begin() + (size_t)y * width,
                    indices_top_first.begin() + (size_t)(y + 1) * width);
    return rows;
}

bytes make_pkd(const std::vector<std::pair<std::string, bytes>>& members) {
    const uint32_t n = (uint32_t)members.size();
    bytes f;
    // The last word is the header plus the directory: 20 bytes, then 268 per member (a 256-byte
    // name and three words).
    for (uint32_t v : {0x4000D7E9u, 1u, n, n, 20 + 268 * n}) put_u32(f, v);
    uint32_t offset = 0;
    for (const auto& m : members) {
        bytes name(256, 0);
        // Names are cut to 255 bytes so each 256-byte field keeps a zero after the name.
        memcpy(name.data(), m.first.data(), m.first.size() < 255 ? m.first.size() : 255);
        f.insert(f.end(), name.begin(), name.end());
        put_u32(f, offset);
        put_u32(f, (uint32_t)m.second.size());
        put_u32(f, 0xDEADBEEF);
        // Offsets count from the start of the data area, where the members follow one another in
        // list order.
        offset += (uint32_t)m.second.size();
    }
    for (const auto& m : members) f.insert(f.end(), m.second.begin(), m.second.end());
    return f;
}
