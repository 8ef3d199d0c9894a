// C24 and C25 sprite tables for tests and samples.
#include "c24_writer.h"

#include <cstring>

namespace {

// A count is a little-endian u16 when words is set (pictures 256 or more pixels wide), otherwise
// one byte.
void put_count(bytes& b, uint32_t v, bool words) {
    if (words)
        put_u16le(b, v);
    else
        put_u8(b, v);
}

// The header is "C24" or "C25", a zero byte and the slot count, so the offset table starts at byte
// 8. Its entries are written as zeros and patched as each picture is placed; empty slots keep 0.
// With two slots the first picture starts at 16.
bytes make_table(const std::vector<std::optional<c24_picture>>& slots, bool c25, c24_layout* layout,
                 uint32_t row_pad) {
    bytes out;
    put_str(out, c25 ? "C25" : "C24");
    put_u8(out, 0);
    put_u32le(out, (uint32_t)slots.size());
    for (size_t i = 0; i < slots.size(); i++) put_u32le(out, 0);
    c24_layout local;
    // Without a caller's layout the offsets still go into a local one, so the code below has a
    // single path.
    c24_layout& l = layout ? *layout : local;
    l.picture_offsets.assign(slots.size(), 0);
    l.row_offsets.assign(slots.size(), {});
    for (size_t i = 0; i < slots.size(); i++) {
        if (!slots[i]) continue;
        const c24_picture& p = *slots[i];
        uint32_t at = (uint32_t)out.size();
        l.picture_offsets[i] = at;
        set_u32(out, 8 + 4 * i, at);
        put_u32le(out, p.width);
        put_u32le(out, p.height);
        put_u32le(out, (uint32_t)p.x);
        put_u32le(out, (uint32_t)p.y);
        size_t table = out.size();
        // Row offsets are absolute file positions, patched as each row is appended. A picture of
        // height H has 16 + 4H bytes before its first row.
        for (uint32_t j = 0; j < p.height; j++) put_u32le(out, 0);
        for (uint32_t j = 0; j < p.height; j++) {
            set_u32(out, table + 4 * j, (uint32_t)out.size());
            l.row_offsets[i].push_back((uint32_t)out.size());
            if (c25) {
                // pixels must hold at least 3 * width * height bytes; row j is copied as it
                // stands.
                out.insert(out.end(), p.pixels.begin() + 3 * p.width * j, p.pixels.begin() + 3 * p.width * (j + 1));
                out.insert(out.end(), row_pad, 0);
            } else {
                bytes row = c24_row(p, j);
                out.insert(out.end(), row.begin(), row.end());
            }
        }
    }
    return out;
}

}  // namespace

// Each row alternates a skip of transparent pixels with a count of opaque ones, and the count is
// followed by their 3-byte pixels. A skip is always written, even 0, and a row that ends in an
// opaque run has no final skip. Width 5 with flags 0,1,1,0,0 gives skip 1, count 2, six pixel
// bytes, then skip 2. A width of 0 gives no bytes.
bytes c24_row(const c24_picture& p, uint32_t row) {
    bool words = p.width >= 256;
    auto opaque = [&](uint32_t x) { return p.opaque.empty() || p.opaque[row * p.width + x] != 0; };
    bytes out;
    uint32_t x = 0;
    while (x < p.width) {
        uint32_t skip = 0;
        while (x + skip < p.width && !opaque(x + skip)) skip++;
        put_count(out, skip, words);
        x += skip;
        if (x == p.width) break;  // the row is complete: no count follows
        uint32_t count = 0;
        while (x + count < p.width && opaque(x + count)) count++;
        put_count(out, count, words);
        const uint8_t* px = p.pixels.data() + 3 * ((size_t)row * p.width + x);
        out.insert(out.end(), px, px + 3 * count);
        x += count;
    }
    return out;
}

bytes make_c24(const std::vector<std::optional<c24_picture>>& slots, c24_layout* layout) {
    return make_table(slots, false, layout, 0);
}

bytes make_c25(const std::vector<std::optional<c24_picture>>& slots, c24_layout* layout, uint32_t row_pad) {
    return make_table(slots, true, layout, row_pad);
}
