// GGD and GGA files around LZSS-packed rows.
#include "ggd_writer.h"

#include "lzss_writer.h"

bytes make_ggd(const ggd_picture& p) {
    bytes f;
    // The 40-byte BITMAPINFOHEADER: one plane, no compression, the image size as the length of the
    // unpacked rows, two resolution fields, and colours_used in both colour counts.
    put_u32le(f, 40);
    put_u32le(f, (uint32_t)p.width);
    put_u32le(f, (uint32_t)p.height);
    put_u16le(f, 1);
    put_u16le(f, p.bit_count);
    put_u32le(f, 0);
    put_u32le(f, (uint32_t)p.rows.size());
    put_u32le(f, 2835);
    put_u32le(f, 2835);
    put_u32le(f, p.colours_used);
    put_u32le(f, p.colours_used);
    // Each palette entry is written as blue, green, red and a zero byte, the RGBQUAD order.
    for (uint32_t c : p.palette) {
        f.push_back((uint8_t)c);
        f.push_back((uint8_t)(c >> 8));
        f.push_back((uint8_t)(c >> 16));
        f.push_back(0);
    }
    // The unpacked row length is repeated as a size word in front of the packed data.
    put_u32le(f, (uint32_t)p.rows.size());
    lzss_writer_params lz;
    lz.mode = LZSS_POSITION_LENGTH_LOW;
    lz.start = LZSS_RING_START;
    bytes packed = lzss_pack(p.rows, lz);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}

bytes make_gga(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& rows) {
    bytes f;
    put_u16le(f, x);
    put_u16le(f, y);
    put_u16le(f, width);
    put_u16le(f, height);
    // The unpacked size comes from width * height * 3, not from the length of rows.
    put_u32le(f, (uint32_t)width * height * 3);
    lzss_writer_params lz;
    lz.mode = LZSS_POSITION_LENGTH_LOW;
    lz.start = LZSS_RING_START;
    bytes packed = lzss_pack(rows, lz);
    f.insert(f.end(), packed.begin(), packed.end());
    return f;
}
