// A small BMP encoder for tests and sample files.
#include "bmp_writer.h"

#include <stdexcept>

namespace {

// Bytes in one unpadded row, rounded up: width 5 at 4 bits gives (20 + 7) / 8 = 3.
uint32_t row_size(const bmp_image& img) { return (static_cast<uint32_t>(img.width) * img.bit_count + 7) / 8; }

// Pixel x of a row of 4- or 8-bit pixels.
uint8_t pixel_at(const bytes& row, int x, int bits) {
    // In 4-bit rows the even pixel is the high nibble.
    if (bits == 8) return row[x];
    uint8_t b = row[x / 2];
    return x % 2 == 0 ? b >> 4 : b & 0x0F;
}

// Emits one row as RLE codes and ends it with the end-of-line code 0,0. A run of 2 to 255 equal
// pixels becomes a count and a value byte; for 4 bits the value is repeated in both nibbles. Other
// pixels go into an absolute block.
void emit_rle_row(bytes& out, const bytes& row, int width, bool four_bit) {
    const int bits = four_bit ? 4 : 8;
    int x = 0;
    while (x < width) {
        uint8_t v = pixel_at(row, x, bits);
        int run = 1;
        while (x + run < width && run < 255 && pixel_at(row, x + run, bits) == v) run++;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(four_bit ? static_cast<uint8_t>(v << 4 | v) : v);
            x += run;
            continue;
        }
        // Absolute block: pixels up to the next pair of equal ones.
        int n = 1;
        // The block grows until the next two pixels are equal, so they can start a run. For pixels
        // 1 2 3 3, n stops at 2 and the 3 3 becomes a run.
        while (x + n < width && n < 255 &&
               !(x + n + 1 < width && pixel_at(row, x + n, bits) == pixel_at(row, x + n + 1, bits)))
            n++;
        // An absolute block needs at least 3 pixels, because counts 0, 1 and 2 after a zero byte
        // are escapes. Shorter stretches are written as runs of one pixel each.
        if (n < 3) {
            for (int i = 0; i < n; i++) {
                uint8_t p = pixel_at(row, x + i, bits);
                out.push_back(1);
                out.push_back(four_bit ? static_cast<uint8_t>(p << 4) : p);
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(n));
            // 4-bit pixels are packed two per byte, and an odd last pixel gets a zero low nibble.
            int stored = four_bit ? (n + 1) / 2 : n;
            for (int i = 0; i < stored; i++) {
                if (!four_bit) {
                    out.push_back(pixel_at(row, x + i, 8));
                } else {
                    uint8_t hi = pixel_at(row, x + 2 * i, 4);
                    uint8_t lo = 2 * i + 1 < n ? pixel_at(row, x + 2 * i + 1, 4) : 0;
                    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
                }
            }
            // Absolute data is padded to an even byte count.
            if (stored % 2) out.push_back(0);
        }
        x += n;
    }
    out.push_back(0);
    out.push_back(0);
}

}  // namespace

bytes bmp_pixel_rows(const bmp_image& img, bool top_down) {
    const uint32_t row = row_size(img);
    // Stored rows are padded to a multiple of 4 bytes: a 3-byte row takes 4.
    const uint32_t stride = (row + 3) & ~3u;
    bytes out;
    for (size_t i = 0; i < img.rows.size(); i++) {
        // Bottom-up storage reads img.rows from the last row.
        const bytes& r = img.rows[top_down ? i : img.rows.size() - 1 - i];
        bytes padded(stride, 0);
        // Short rows are zero-filled and long rows are cut to row_size.
        for (uint32_t k = 0; k < row && k < r.size(); k++) padded[k] = r[k];
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

bytes bmp_rle_encode(const bmp_image& img) {
    // Throws for any other bit count.
    if (img.bit_count != 4 && img.bit_count != 8) throw std::invalid_argument("RLE needs 4 or 8 bits");
    bytes out;
    // Rows go out bottom row first, and the end-of-bitmap code 0,1 closes the data.
    for (size_t i = img.rows.size(); i-- > 0;) emit_rle_row(out, img.rows[i], img.width, img.bit_count == 4);
    out.push_back(0);
    out.push_back(1);
    return out;
}

bytes make_bmp(const bmp_image& img, const bmp_options& opt) {
    bytes pixels;
    if (opt.pixel_data)
        pixels = *opt.pixel_data;
    else if (opt.compression == BMP_RLE8 || opt.compression == BMP_RLE4)
        pixels = bmp_rle_encode(img);
    else
        pixels = bmp_pixel_rows(img, opt.top_down);

    // An explicit header_size overrides both the 12-byte core header and the 40-byte info header.
    const uint32_t header_size = opt.header_size ? opt.header_size : opt.core_header ? 12 : 40;
    const bool masks = !opt.core_header && opt.compression == BMP_BITFIELDS;
    const uint32_t entry_size = opt.core_header ? 3 : 4;
    const uint32_t file_header = opt.file_header ? 14 : 0;
    // The 12 mask bytes are counted only for non-core BMP_BITFIELDS. For example, 14 + 40 + 256
    // palette entries * 4 gives 1078.
    const uint32_t pixel_start =
        file_header + header_size + (masks ? 12 : 0) + static_cast<uint32_t>(img.palette.size()) * entry_size;
    const uint32_t file_size = pixel_start + static_cast<uint32_t>(pixels.size() + opt.trailing.size());

    bytes out;
    if (opt.file_header) {
        put_u16le(out, opt.magic);
        put_u32le(out, file_size);
        put_u16le(out, 0);
        put_u16le(out, 0);
        // off_bits can point the reader away from the real pixel start.
        put_u32le(out, opt.off_bits >= 0 ? static_cast<uint32_t>(opt.off_bits) : pixel_start);
    }
    const size_t header_at = out.size();
    put_u32le(out, header_size);
    if (opt.core_header) {
        put_u16le(out, static_cast<uint32_t>(img.width));
        put_u16le(out, static_cast<uint32_t>(img.height));
        put_u16le(out, 1);
        put_u16le(out, img.bit_count);
    } else {
        uint32_t clr_used = 0;
        if (opt.clr_used >= 0)
            clr_used = static_cast<uint32_t>(opt.clr_used);
        else if (img.bit_count <= 8 && img.palette.size() != (1u << img.bit_count))
            clr_used = static_cast<uint32_t>(img.palette.size());
        put_u32le(out, static_cast<uint32_t>(img.width));
        put_u32le(out, static_cast<uint32_t>(opt.top_down ? -img.height : img.height));
        put_u16le(out, 1);
        put_u16le(out, img.bit_count);
        put_u32le(out, opt.compression);
        put_u32le(out, opt.size_image >= 0 ? static_cast<uint32_t>(opt.size_image)
                                           : static_cast<uint32_t>(pixels.size()));
        // The two resolution fields are written as fixed values.
        put_u32le(out, 2835);
        put_u32le(out, 2835);
        put_u32le(out, clr_used);
        put_u32le(out, 0);
    }
    while (out.size() < header_at + header_size) out.push_back(0);
    if (masks)
        for (uint32_t m : opt.masks) put_u32le(out, m);
    // Palette entries are stored as blue, green, red, with a fourth zero byte except in core
    // headers.
    for (uint32_t c : img.palette) {
        put_u8(out, c & 0xFF);
        put_u8(out, (c >> 8) & 0xFF);
        put_u8(out, (c >> 16) & 0xFF);
        if (entry_size == 4) put_u8(out, 0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    out.insert(out.end(), opt.trailing.begin(), opt.trailing.end());
    return out;
}
