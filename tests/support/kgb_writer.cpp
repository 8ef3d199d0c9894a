// KGB prediction codes.
#include "kgb_writer.h"

bytes make_kgb(const kgb_picture& p) {
    // One byte per pixel for kind 0, three otherwise; rows are padded to a multiple of 4, e.g.
    // width 5 of kind 1 gives row 15 and stride 16.
    const size_t row = p.kind == 0 ? p.width : 3 * (size_t)p.width;
    const size_t stride = (row + 3) & ~(size_t)3;
    bytes image(stride * p.height, 0);
    // Padding bytes stay 0 and are coded like pixel bytes.
    for (uint32_t y = 0; y < p.height; y++)
        for (size_t x = 0; x < row; x++) image[y * stride + x] = p.pixels[y * row + x];

    bytes codes;
    bytes literals;
    uint8_t control = 0;
    int used = 0;
    // Emits a control byte followed by the literals of its up to four codes, then starts a new
    // group.
    auto flush = [&]() {
        codes.push_back(control);
        codes.insert(codes.end(), literals.begin(), literals.end());
        control = 0;
        used = 0;
        literals.clear();
    };
    auto source = [&](size_t at, size_t back) -> int { return at >= back ? image[at - back] : 0; };
    for (size_t at = 0; at < image.size(); at++) {
        uint32_t code;
        // One stride back is the row below, since rows are stored bottom row first; it wins over
        // left, which wins over below-left.
        if (source(at, stride) == image[at])
            code = 3;
        else if (source(at, 1) == image[at])
            code = 1;
        else if (source(at, stride + 1) == image[at])
            code = 2;
        else {
            code = 0;
            literals.push_back(image[at]);
        }
        // The first code of a group takes the low two bits: codes 3, 1, 0, 2 give 3 + 4 + 0 + 128
        // = 0x87.
        control |= (uint8_t)(code << (2 * used));
        if (++used == 4) flush();
    }
    // A final partial group keeps 0 in its unused code bits.
    if (used > 0) flush();

    const size_t colours = p.palette.size();
    bytes f;
    put_u16le(f, 0x0100);
    f.push_back(p.kind);
    f.push_back((uint8_t)colours);  // 256 wraps to 0, which kind 0 reads as 256
    put_u32le(f, (uint32_t)image.size());
    put_u32le(f, (uint32_t)codes.size());
    put_u32le(f, p.width);
    put_u32le(f, p.height);
    // Each entry is written low byte first, so 0xRRGGBB becomes blue, green, red, then a filler
    // byte.
    for (uint32_t c : p.palette) {
        f.push_back((uint8_t)c);
        f.push_back((uint8_t)(c >> 8));
        f.push_back((uint8_t)(c >> 16));
        f.push_back(0x5A);  // not used: handed out as 0
    }
    f.insert(f.end(), codes.begin(), codes.end());
    return f;
}
