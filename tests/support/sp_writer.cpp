// SP sprite sheets for tests, written from the table that opens multipictures/dosp-multi/sp.cpp.
#include "sp_writer.h"

#include "lzss_writer.h"

bytes sp_file(const std::vector<sp_rect>& rects, uint32_t width, uint32_t height, const bytes& lzss, int64_t unpacked,
              int16_t a, int16_t b) {
    bytes out;
    // A u16 count, then x1, y1, x2, y2 for each rectangle.
    put_u16le(out, (uint32_t)rects.size());
    for (const sp_rect& r : rects)
        for (uint16_t v : r) put_u16le(out, v);
    // 1024 filler bytes, i * 7 modulo 256.
    for (uint32_t i = 0; i < 1024; i++) out.push_back((uint8_t)(i * 7));
    put_u16le(out, (uint16_t)a);
    put_u16le(out, (uint16_t)b);
    put_u16le(out, width);
    put_u16le(out, height);
    put_u16le(out, 0xBEEF);
    // The default is two bytes per pixel, so a 4 x 3 canvas gives 24.
    put_u32le(out, unpacked >= 0 ? (uint32_t)unpacked : 2 * width * height);
    out.insert(out.end(), lzss.begin(), lzss.end());
    return out;
}

bytes sp_pack(const std::vector<uint16_t>& pixels) {
    bytes raw;
    for (uint16_t v : pixels) put_u16le(raw, v);
    lzss_writer_params p;
    // Packs the pixels little-endian, with references only to bytes already written.
    p.written_only = true;
    return lzss_pack(raw, p);
}
