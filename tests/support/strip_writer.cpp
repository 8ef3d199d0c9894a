// Column run-length strips and the files around them.
#include "strip_writer.h"

#include <cstring>

namespace {

// Writes each full 8-row strip as a u32 length and its run-length codes, then any leftover rows
// raw behind their own u32 length. A height that is a multiple of 8 writes no rest block.
void put_strip_and_rest(bytes& out, const bytes& pixels, uint32_t width, uint32_t height, uint32_t pixel_bytes,
                        uint32_t rest_pixel_bytes) {
    const size_t row = (size_t)width * pixel_bytes;
    for (uint32_t strip = 0; strip < height / 8; strip++) {
        // Strip s takes rows 8s..8s+7 of pixels in the order given.
        bytes rows(pixels.begin() + (long)(strip * 8 * row), pixels.begin() + (long)((strip * 8 + 8) * row));
        bytes codes = strip_rle_encode(rows, width, pixel_bytes);
        put_u32le(out, (uint32_t)codes.size());
        out.insert(out.end(), codes.begin(), codes.end());
    }
    if (height % 8 == 0) return;
    bytes rest;
    for (uint32_t y = height / 8 * 8; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = &pixels[y * row + x * pixel_bytes];
            // A one-byte pixel is repeated rest_pixel_bytes times; from a three-byte pixel the
            // first rest_pixel_bytes bytes are copied.
            for (uint32_t k = 0; k < rest_pixel_bytes; k++) rest.push_back(p[pixel_bytes == 1 ? 0 : k]);
        }
    }
    put_u32le(out, (uint32_t)rest.size());
    out.insert(out.end(), rest.begin(), rest.end());
}

}  // namespace

bytes strip_rle_encode(const bytes& rows, uint32_t width, uint32_t pixel_bytes) {
    // The strip in the order the codes take it: column by column, each from its lowest row up.
    std::vector<bytes> seq;
    for (uint32_t x = 0; x < width; x++)
        for (uint32_t r = 0; r < 8; r++) {
            // Entry x * 8 + r, so row 0 of each column comes first.
            const uint8_t* p = &rows[((size_t)r * width + x) * pixel_bytes];
            seq.emplace_back(p, p + pixel_bytes);
        }
    bytes out;
    size_t i = 0;
    while (i < seq.size()) {
        // Counts stop at 0x7FFF, since the top bit of the u16 marks a run.
        size_t same = 1;
        while (i + same < seq.size() && seq[i + same] == seq[i] && same < 0x7FFF) same++;
        if (same >= 3) {
            // A run is 0x8000 | count, then the pixel once.
            put_u16le(out, 0x8000u | (uint32_t)same);
            out.insert(out.end(), seq[i].begin(), seq[i].end());
            i += same;
            continue;
        }
        // A literal up to the next run of three.
        size_t n = 0;
        while (i + n < seq.size() && n < 0x7FFF) {
            // Stopping before three equal pixels leaves them to a run. n is never 0 here, because
            // three equal pixels at i would already have made same at least 3. A A B B B gives a
            // literal of 2 (A, A), then 0x8003 and B.
            if (i + n + 2 < seq.size() && seq[i + n] == seq[i + n + 1] && seq[i + n] == seq[i + n + 2]) break;
            n++;
        }
        put_u16le(out, (uint32_t)n);
        for (size_t k = 0; k < n; k++) out.insert(out.end(), seq[i + k].begin(), seq[i + k].end());
        i += n;
    }
    return out;
}

bytes make_bp2(const bp2_picture& p) {
    const uint32_t width = (uint32_t)p.width, height = (uint32_t)p.height;
    // Kind 2 has 3-byte pixels. Any other kind has 1-byte pixels, and only kind 1 keeps one byte
    // per rest pixel; other kinds repeat it three times.
    const uint32_t pixel_bytes = p.kind == 2 ? 3 : 1;
    bytes body;
    put_strip_and_rest(body, p.pixels, width, height, pixel_bytes, p.kind == 1 ? 1 : 3);
    // Width times bytes per rest pixel times leftover rows: width 10, kind 2, height 13 gives 150.
    const uint32_t rest_size = height % 8 ? width * (p.kind == 1 ? 1 : 3) * (height % 8) : 0;

    bytes f;
    put_u32le(f, 999);
    put_u32le(f, p.kind);
    put_u32le(f, 0);
    put_u32le(f, 0);
    // The count of full 8-row strips.
    put_u32le(f, height >> 3);
    put_u32le(f, rest_size);  // the hint: the rest block is at least this long
    // A 14-byte file header, "BM" with its other fields zero, then a 40-byte info header.
    put_str(f, "BM");
    for (int i = 0; i < 12; i++) f.push_back(0);
    put_u32le(f, 40);
    put_u32le(f, width);
    put_u32le(f, height);
    put_u16le(f, 1);
    put_u16le(f, p.kind == 1 ? 8 : 24);
    put_u32le(f, 0);
    put_u32le(f, 0);
    // 2835 pixels per metre, about 72 dpi.
    put_u32le(f, 2835);
    put_u32le(f, 2835);
    put_u32le(f, p.kind == 1 ? 256 : 0);
    put_u32le(f, 0);
    if (p.kind == 1) {
        for (size_t i = 0; i < 256; i++) {
            // Colours are written low byte first, then a zero byte. Entries past the palette's
            // size are zero, and entries beyond 256 are ignored.
            uint32_t c = i < p.palette.size() ? p.palette[i] : 0;
            f.push_back((uint8_t)c);
            f.push_back((uint8_t)(c >> 8));
            f.push_back((uint8_t)(c >> 16));
            f.push_back(0);
        }
    }
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

bytes zdf_key_imag(const bytes& pixels, uint32_t width, uint32_t height) {
    bytes out;
    put_strip_and_rest(out, pixels, width, height, 3, 3);
    return out;
}

bytes make_zdf(uint32_t width, uint32_t height, const std::vector<zdf_frame>& frames, bool dfs1) {
    bytes f;
    put_str(f, dfs1 ? "DFS1" : "DFS0");
    put_u32le(f, width);
    put_u32le(f, height);
    // The count of 4-pixel blocks across.
    put_u32le(f, width / 4);
    put_u32le(f, 0);
    put_u32le(f, (uint32_t)frames.size());
    for (int i = 0; i < (dfs1 ? 12 : 4); i++) f.push_back(0);
    for (const zdf_frame& fr : frames) {
        put_str(f, "flag");
        put_u32le(f, (uint32_t)fr.flag.size());
        f.insert(f.end(), fr.flag.begin(), fr.flag.end());
        put_str(f, "imag");
        put_u32le(f, (uint32_t)fr.imag.size());
        f.insert(f.end(), fr.imag.begin(), fr.imag.end());
    }
    return f;
}

// Codes a frame against the previous 3-byte-pixel picture in 4x4 blocks: a 2-bit mode per block
// goes into flag, and the block's data, if any, goes into imag.
zdf_frame zdf_delta(const bytes& before, const bytes& after, uint32_t width, uint32_t height) {
    zdf_frame f;
    // Columns past across * 4 belong to no block. The last block row may reach past the height;
    // those pixels are skipped.
    const uint32_t across = width / 4, block_rows = (height + 3) / 4;
    for (uint32_t k = 0; k < across * block_rows; k++) {
        const uint32_t bx = k % across, by = k / across;
        // The changes of the block's pixels that lie inside the picture, lowest row first.
        int delta[16][3] = {};
        bool same = true, small = true, word = true;
        for (uint32_t i = 0; i < 16; i++) {
            uint32_t y = by * 4 + i / 4, x = bx * 4 + i % 4;
            if (y >= height) continue;
            for (int c = 0; c < 3; c++) {
                // Differences are taken modulo 256 and read as signed: before 250 and after 2 give
                // 8.
                int d = (int8_t)(uint8_t)(after[3 * (y * width + x) + c] - before[3 * (y * width + x) + c]);
                delta[i][c] = d;
                if (d != 0) same = false;
                // Small means every channel is in -4..3, which fits in 3 bits; word needs channels
                // 1 and 2 to be in -16..15.
                if (d < -4 || d > 3) small = false;
                if (c > 0 && (d < -16 || d > 15)) word = false;
            }
            int blue = (uint8_t)delta[i][0];
            // Channel 0 as a byte must be 0..15, 32..47 or 240..255, that is -16..15 or 32..47.
            if (!(blue < 16 || (blue >= 32 && blue < 48) || blue >= 240)) word = false;
        }
        // The order of choice: unchanged (no data), then 3-bit, then 16-bit, else the raw pixels.
        const uint32_t mode = same ? 3 : small ? 1 : word ? 2 : 0;
        if (k % 4 == 0) f.flag.push_back(0);
        // Two bits per block and four blocks per flag byte, the first block in the lowest bits.
        f.flag.back() |= (uint8_t)(mode << (2 * (k % 4)));
        if (mode == 0) {
            for (uint32_t r = 0; r < 4; r++)
                for (uint32_t c = 0; c < 4; c++) {
                    uint32_t y = by * 4 + r, x = bx * 4 + c;
                    // Raw: 48 bytes, the block's rows in order, with zeros for rows below the
                    // picture.
                    for (int ch = 0; ch < 3; ch++) f.imag.push_back(y < height ? after[3 * (y * width + x) + ch] : 0);
                }
        } else if (mode == 1) {
            uint32_t signs = 0;
            for (uint32_t i = 0; i < 16; i++) {
                // One byte per pixel: channel 0's low 2 bits in bits 6..7, channel 1 in bits 3..5
                // and channel 2 in bits 0..2. Channel 0's third bit goes into a u16 after the 16
                // bytes, with pixel 0 at bit 15.
                uint32_t b = (uint32_t)delta[i][0] & 7;
                f.imag.push_back(
                    (uint8_t)((b & 3) << 6 | ((uint32_t)delta[i][1] & 7) << 3 | ((uint32_t)delta[i][2] & 7)));
                if (b & 4) signs |= 0x8000u >> i;
            }
            put_u16le(f.imag, signs);
        } else if (mode == 2) {
            for (uint32_t i = 0; i < 16; i++) {
                uint32_t blue = (uint8_t)delta[i][0];
                // Channel 0 fills bits 10..15: -16..-1 become 16..31, and 32..47 stay as they are
                // and set bit 15. Channels 1 and 2 take five bits each, so a channel 0 change of
                // -1 alone gives 31 << 10.
                uint32_t v = (blue >= 240 ? (blue & 31) : blue) << 10 | ((uint32_t)delta[i][1] & 31) << 5 |
                             ((uint32_t)delta[i][2] & 31);
                put_u16le(f.imag, v);
            }
        }
    }
    return f;
}
