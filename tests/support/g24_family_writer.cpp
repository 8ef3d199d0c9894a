// Test encoders of the G24 family.
#include "g24_family_writer.h"

#include "lzss_writer.h"

// Settings for lzss_pack: the position and length layout and the ring's start, with references
// limited to written ring bytes.
bytes g24_lzss(const bytes& data) {
    lzss_writer_params p;
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    p.written_only = true;
    return lzss_pack(data, p);
}

bytes file_rows(const bytes& top_first, uint32_t row_length, uint32_t stride, uint32_t height, bool bottom_first) {
    // The output starts as zeros, so row padding beyond row_length stays zero; top_first must hold
    // row_length x height bytes and stride must be at least row_length.
    bytes out((size_t)stride * height, 0);
    for (uint32_t y = 0; y < height; y++) {
        // With bottom_first and height 3, picture row 0 lands in file row 2 and row 2 in row 0.
        const uint32_t to = bottom_first ? height - 1 - y : y;
        std::copy(top_first.begin() + (size_t)y * row_length, top_first.begin() + (size_t)(y + 1) * row_length,
                  out.begin() + (size_t)to * stride);
    }
    return out;
}

bytes word_bytes(const words& w) {
    bytes out;
    for (uint16_t v : w) put_u16le(out, v);
    return out;
}

words words555(const bytes& bgr) {
    words out;
    // i + 2 < size drops a trailing incomplete triple.
    for (size_t i = 0; i + 2 < bgr.size(); i += 3)
        out.push_back((uint16_t)(bgr[i] >> 3 | (bgr[i + 1] >> 3) << 5 | (bgr[i + 2] >> 3) << 10));
    return out;
}

words words565(const bytes& bgr) {
    words out;
    for (size_t i = 0; i + 2 < bgr.size(); i += 3)
        out.push_back((uint16_t)(bgr[i] >> 3 | (bgr[i + 1] >> 2) << 5 | (bgr[i + 2] >> 3) << 11));
    return out;
}

words scene_words555(uint32_t width, uint32_t height, uint32_t seed) {
    words out;
    uint32_t state = seed;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // Blue ramps from 0 at the left edge to 31 at the right, green steps by 5 every two
            // rows, red climbs one step every 4 columns and every row; width 1 divides by 1
            // instead of by zero.
            uint32_t b = x * 31 / (width > 1 ? width - 1 : 1), g = (y / 2 * 5) % 32, r = (x / 4 + y) % 32;
            // A linear congruential generator started from seed, so the same seed always gives the
            // same scene.
            state = state * 1103515245u + 12345u;
            // About one pixel in nine gets a red value from higher bits of the state instead of
            // the pattern.
            if ((state >> 16) % 9 == 0) r = (state >> 20) % 32;
            out.push_back((uint16_t)(b | g << 5 | r << 10));
        }
    }
    return out;
}

bytes egf_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const words& pixels) {
    bytes out;
    // A 12-byte header: the tag, then width and height before x and y.
    put_str(out, "egf1");
    put_u16le(out, width);
    put_u16le(out, height);
    put_u16le(out, x);
    put_u16le(out, y);
    bytes data = word_bytes(pixels);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bytes egf_packed(const bytes& plain) {
    bytes out;
    // The size is that of the data before packing.
    put_u32le(out, (uint32_t)plain.size());
    bytes code = g24_lzss(plain);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

namespace {

// Each field becomes a little-endian u16 ahead of rest.
bytes header_then(std::initializer_list<uint16_t> fields, const bytes& rest) {
    bytes out;
    for (uint16_t f : fields) put_u16le(out, f);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

}  // namespace

bytes g24_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& code) {
    return header_then({x, y, width, height}, code);
}

bytes hbi_file(uint32_t width, uint32_t height, const words& pixels) {
    bytes out;
    put_u32le(out, width);
    put_u32le(out, height);
    bytes data = word_bytes(pixels);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bytes lm1_file(uint32_t width, uint32_t height, const words& pixels) {
    bytes out;
    put_u16le(out, 0x4D4C);
    put_u16le(out, 1);
    put_u32le(out, 16);
    put_u32le(out, width);
    put_u32le(out, height);
    bytes data = word_bytes(pixels);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bytes biz_file(uint16_t width, uint16_t height, const bytes& code) {
    bytes out;
    put_str(out, "BIZ2");
    put_u16le(out, width);
    put_u16le(out, height);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

bytes gp0_unpacked(const bytes& indices, uint32_t width, uint32_t height, const bytes& palette1024,
                   uint32_t stored_width, uint32_t stored_height) {
    // Index rows are padded to a multiple of 4 bytes and kept top row first: width 5 gives rows of
    // 8 bytes.
    bytes out = file_rows(indices, width, (width + 3) & ~3u, height, false);
    out.insert(out.end(), palette1024.begin(), palette1024.end());
    // The stored sizes are written as given, apart from the width and height used for the rows.
    put_u32le(out, stored_width);
    put_u32le(out, stored_height);
    return out;
}

bytes gp8_file(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& palette1024, const bytes& code) {
    bytes out = header_then({x, y, width, height}, palette1024);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

bytes cwd_file(uint32_t width, uint32_t height, uint8_t a, const words& pixels) {
    bytes out;
    // Header: the 28-character tag, 16 filler bytes, the two stored sizes, a and 3 filler bytes,
    // 56 bytes before the pixels.
    put_str(out, "cwd format  - version 1.00 -");
    put_str(out, "0123456789abcdef");
    // Unsigned arithmetic wraps: width 10 with a 0 is stored as 2^32 - 9616.
    put_u32le(out, width - a - 9626u);
    put_u32le(out, height - a - 9626u);
    put_u8(out, a);
    put_str(out, "xyz");
    bytes data = word_bytes(pixels);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bytes g16_plain(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& code) {
    return header_then({x, y, width, height}, code);
}

bytes g16_emvs(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& code) {
    bytes out;
    put_str(out, "EMVs");
    bytes rest = header_then({x, y, width, height}, code);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

words piasdats_codes(const words& pixels) {
    words out;
    for (size_t i = 0; i < pixels.size();) {
        size_t best = 0, best_distance = 0;
        // Distance d reads the pixel d back; 0 reads the one 4096 back.
        for (size_t d = 0; d < 4096; d++) {
            // A back larger than i would reach before the first pixel, so those distances are
            // skipped.
            const size_t back = d == 0 ? 4096 : d;
            if (back > i) continue;
            size_t n = 0;
            while (n < 9 && i + n < pixels.size() && pixels[i + n - back] == pixels[i + n]) n++;
            // Strict > keeps the smallest d among equal lengths, and d 0 (4096 back) is tried
            // first.
            if (n > best) best = n, best_distance = d;
        }
        if (best >= 2) {
            // Copy words set bit 15, put length - 2 (0..7) in bits 12-14 and the distance in bits
            // 0-11: 3 pixels from 5 back give 0x9005.
            out.push_back((uint16_t)(0x8000 | (best - 2) << 12 | best_distance));
            i += best;
        } else {
            // Literals clear bit 15, so a 15-bit pixel loses nothing.
            out.push_back(pixels[i] & 0x7FFF);
            i++;
        }
    }
    return out;
}

bytes piasdats_record(uint16_t width, uint16_t height, const words& codes) {
    bytes out;
    // The length counts bytes, two per code word.
    put_u32le(out, (uint32_t)(2 * codes.size()));
    put_u16le(out, width);
    put_u16le(out, height);
    bytes data = word_bytes(codes);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bytes emv_archive(uint16_t width, uint16_t height, const std::vector<bytes>& codes) {
    bytes out;
    put_u16le(out, width);
    put_u16le(out, height);
    put_u16le(out, (uint32_t)codes.size());
    // 20 filler bytes 0xA0 to 0xB3 complete the header.
    for (int i = 0; i < 20; i++) put_u8(out, 0xA0 + i);
    for (const bytes& code : codes) {
        // The entry's first 4 bytes hold a fixed value.
        put_u32le(out, 0x12345678);
        put_u32le(out, (uint32_t)code.size());
        out.insert(out.end(), code.begin(), code.end());
    }
    return out;
}

namespace {

// Rounds up to a multiple of 4: 15 becomes 16, 16 stays.
uint32_t pad4(uint32_t n) { return (n + 3) & ~3u; }

}  // namespace

bytes g24_picture(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& bgr) {
    // Rows of 3 x width bytes, padded to 4 and stored bottom row first, are packed whole.
    return g24_file(x, y, width, height, g24_lzss(file_rows(bgr, 3u * width, pad4(3u * width), height, true)));
}

bytes biz_picture(uint16_t width, uint16_t height, const bytes& bgr) {
    return biz_file(width, height, g24_lzss(file_rows(bgr, 3u * width, pad4(3u * width), height, true)));
}

bytes gp0_picture(uint32_t width, uint32_t height, const bytes& indices, const bytes& palette1024) {
    // GP0 packs the whole unpacked file, with no header or size around the code.
    return g24_lzss(gp0_unpacked(indices, width, height, palette1024, width, height));
}

bytes gp8_picture(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const bytes& indices,
                  const bytes& palette1024) {
    return gp8_file(x, y, width, height, palette1024, g24_lzss(file_rows(indices, width, pad4(width), height, true)));
}

bytes g16_picture(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const words& pixels, bool emvs_form) {
    // Word rows are 2 x width bytes with no padding; the plain form stores them bottom row first,
    // the EMVs form top row first.
    const bytes code = g24_lzss(file_rows(word_bytes(pixels), 2u * width, 2u * width, height, !emvs_form));
    return emvs_form ? g16_emvs(x, y, width, height, code) : g16_plain(x, y, width, height, code);
}

bytes piasdats_picture(uint16_t width, uint16_t height, const words& pixels) {
    return piasdats_record(width, height, piasdats_codes(pixels));
}

bytes emv_code(uint16_t width, uint16_t height, const words& pixels) {
    return g24_lzss(file_rows(word_bytes(pixels), 2u * width, 2u * width, height, false));
}
