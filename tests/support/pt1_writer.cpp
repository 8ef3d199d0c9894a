// Test writers of PT1 pictures.
#include "pt1_writer.h"

#include "lzss_writer.h"

bytes pt1_ring() {
    bytes r;
    // 13 * 256 + 256 + 256 + 128 + 110 + 18 = 4096 bytes.
    for (int v = 0; v < 256; v++) r.insert(r.end(), 13, (uint8_t)v);
    for (int v = 0; v < 256; v++) r.push_back((uint8_t)v);
    for (int v = 255; v >= 0; v--) r.push_back((uint8_t)v);
    r.insert(r.end(), 128, 0);
    r.insert(r.end(), 110, 0x20);
    r.insert(r.end(), 18, 0);
    return r;
}

bytes pt1_pack(const bytes& bgr) {
    const bytes ring = pt1_ring();
    lzss_writer_params p;
    // `ring` is a local that outlives the `lzss_pack` call that reads it through this pointer.
    p.ring = ring.data();
    return lzss_pack(bgr, p);
}

bytes pt1_file(uint32_t x, uint32_t y, uint32_t width, uint32_t height, const bytes& packed) {
    bytes b;
    put_u32le(b, 0);
    put_u32le(b, 0xFFFFFFFF);
    put_u32le(b, x);
    put_u32le(b, y);
    put_u32le(b, width);
    put_u32le(b, height);
    // The fixed fields take 24 bytes, zero-padded to a 32-byte header; the packed data follows.
    b.resize(32, 0);
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
}
