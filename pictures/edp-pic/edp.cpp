// EDP pictures (little-endian):
//
//   0    "EDP" and a zero byte              4   4 bytes not read
//   8    u32 header length, 64              12  u32 width W, 1..0x7FFF      16  u32 height H, 1..0x7FFF
//   20   u16 x, below 0x7FFF, x + W at most 0x7FFF
//   22   u16 y, below 0x7FFF, y + H at most 0x7FFF
//   24   u16 bits per pixel, 8 or 24        26  u16 not read
//   28   u32 kind: 1 plain, 2 with a mask   32  8 bytes not read
//   40   u32 data offset D: 1088 for 8 bits, 64 for 24
//   44   u32 mask offset M (kind 2): from D, below the file size, M + W H / 8 at most the file size
//   48   u32 flag bytes F, 52 u32 code bytes C: each not 0 and below the file size; D + F + C below it
//   64   (8 bits) palette: 256 x (blue, green, red, 0)
//   D    F flag bytes, then C code bytes, then the literal pixels (a byte, or blue, green, red) to the end
//   M    mask: a bit per pixel, bit 7 first, rows back to back
//
// Pixels run bottom row first, left to right, in one sequence. Each flag bit (bit 7 first) is a token: 0 a
// literal pixel; 1 a code byte c: copy (c & 15) + 3 pixels from the pixel at COPY_OFFSETS[c >> 4] (dx + dy W
// from the current one). Flag and code bytes past F and C read 0, as bytes past the file's end do: once both have
// ended, the rest of the picture is pixels of 0.
//
// With a mask, the set bits become a key colour the picture does not use: the first palette index no literal
// uses (8 bits), else the first grey no grey literal uses (24 bits), else the first free bucket of 6 bits a
// channel among the colours, else the first free exact colour; an 8-bit picture that uses every index is
// widened to 24 bits first. A picture with no free colour at all keeps its mask bits' pixels and no key.
//
// Refused (ERR_NOT_SUPPORTED): 32 bytes or less; a header rule above broken; a palette entry whose fourth byte
// is not 0. ERR_NO_MEMORY; ERR_CANCELLED.
#include <cstring>

#include "checked.h"
#include "frames.h"

namespace {

struct copy_offset {
    int32_t dx, dy;
};
constexpr copy_offset COPY_OFFSETS[16] = {{3, -3},  {-4, -4}, {-4, -2}, {-2, -1}, {0, -2}, {-3, -1},
                                          {-1, -1}, {0, -1},  {0, -4},  {-4, 0},  {1, -1}, {0, -3},
                                          {2, -1},  {-2, -2}, {-3, -3}, {-4, -1}};
// The longest copy, 18 pixels, may start at the last pixel: the sequence holds what it writes past the end.
constexpr uint32_t OVERSHOOT = 18;
constexpr uint32_t BUCKETS = 1u << 18;

struct edp_header {
    uint32_t width = 0, height = 0, bits = 0, kind = 0;
    uint32_t data_at = 0, mask_at = 0, flags = 0, codes = 0;
    RGBQUAD palette[256] = {};
};

// Bit k of a bitmap: byte k / 8, mask 0x80 >> (k % 8).
bool test_bit(const BYTE* map, uint32_t k) { return (map[k >> 3] & (0x80 >> (k & 7))) != 0; }
void set_bit(BYTE* map, uint32_t k) { map[k >> 3] |= (BYTE)(0x80 >> (k & 7)); }
uint32_t bucket_of(uint32_t b, uint32_t g, uint32_t r) { return (r >> 2) * 4096 + (g >> 2) * 64 + (b >> 2); }
// The first clear bit below n, or n.
uint32_t first_clear(const BYTE* map, uint32_t n) {
    for (uint32_t k = 0; k < n; k++)
        if (!test_bit(map, k)) return k;
    return n;
}

// What a masked picture uses, for the key colour's search.
struct used_colours {
    BYTE index[256 / 8] = {};
    BYTE grey[256 / 8] = {};
    BYTE* buckets = nullptr;  // BUCKETS bits

    void mark(const BYTE* px, uint32_t unit) {
        if (unit == 1) {
            set_bit(index, px[0]);
            return;
        }
        if (px[0] == px[1] && px[1] == px[2]) set_bit(grey, px[0]);
        set_bit(buckets, bucket_of(px[0], px[1], px[2]));
    }
};

ERRCODE apply_mask(bytestream& s, const edp_header& h, _pixelinfo* info, progress_reporter& reporter, BYTE* block,
                   uint32_t stride, const BYTE* key) {
    const uint32_t unit = info->header.biBitCount == 8 ? 1 : 3;
    memcpy(info->transparent, key, unit);
    info->transparent[3] = 0;
    s.seek(h.mask_at, SEEK_FROM_START);
    uint32_t byte = 0;
    int left = 0;
    for (uint32_t r = 0; r < h.height; r++) {
        if (reporter.update((int)(h.height + r), false)) return ERR_CANCELLED;
        BYTE* row = block + (uint64_t)r * stride;
        for (uint32_t x = 0; x < h.width; x++) {
            if (left == 0) byte = s.read_byte(), left = 8;
            left--;
            if ((byte >> left) & 1) memcpy(row + (uint64_t)x * unit, key, unit);
        }
    }
    return ERR_OK;
}

struct edp_format {
    using header_type = edp_header;

    static bool check_picture(bytestream& s, edp_header& h, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= 32) return false;
        BYTE magic[4];
        s.read(magic, 4);
        s.read_u32le();
        const uint32_t header_length = s.read_u32le();
        h.width = s.read_u32le();
        h.height = s.read_u32le();
        const uint32_t x = s.read_u16le(), y = s.read_u16le();
        h.bits = s.read_u16le();
        s.read_u16le();
        h.kind = s.read_u32le();
        s.seek(8, SEEK_FROM_CURRENT);
        h.data_at = s.read_u32le();
        h.mask_at = s.read_u32le();
        h.flags = s.read_u32le();
        h.codes = s.read_u32le();
        if (memcmp(magic, "EDP", 4) != 0 || header_length != 64 || h.width == 0 || h.width > 0x7FFF ||
            h.height == 0 || h.height > 0x7FFF || x >= 0x7FFF || y >= 0x7FFF || x + h.width > 0x7FFF ||
            y + h.height > 0x7FFF || (h.bits != 8 && h.bits != 24) || (h.kind != 1 && h.kind != 2) ||
            h.data_at != (h.bits == 8 ? 1088u : 64u) || h.flags == 0 || h.flags >= size || h.codes == 0 ||
            h.codes >= size || (uint64_t)h.data_at + h.flags + h.codes >= size)
            return false;
        if (h.kind == 2 && (h.mask_at < h.data_at || h.mask_at >= size ||
                            h.mask_at + (uint64_t)h.width * h.height / 8 > size))
            return false;
        if (h.bits == 8) {
            s.seek(64, SEEK_FROM_START);
            s.read(h.palette, sizeof h.palette);
            for (const RGBQUAD& q : h.palette)
                if (q.rgbReserved != 0) return false;
        }
        if (info) {
            fill_picture_header(info, (LONG)h.width, (LONG)h.height, (WORD)h.bits, 0);
            info->left = (int32_t)x;
            info->top = (int32_t)y;
            info->transparent[3] = 0xFF;
            if (h.bits == 8) memcpy(info->palette, h.palette, sizeof h.palette);
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, edp_header&, _pixelinfo*) {}

    static ERRCODE decode_picture(bytestream& s, edp_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t unit = h.bits == 8 ? 1 : 3;
        const uint64_t total = (uint64_t)h.width * h.height;
        uint64_t seq_units, seq_bytes;
        if (!size_add(total, OVERSHOOT, &seq_units) || !size_mul(seq_units, unit, &seq_bytes))
            return ERR_NO_MEMORY;
        struct blocks {
            BYTE* seq = nullptr;
            BYTE* flags = nullptr;
            BYTE* codes = nullptr;
            BYTE* buckets = nullptr;
            ~blocks() {
                heap_free(seq), heap_free(flags), heap_free(codes), heap_free(buckets);
            }
        } b;
        b.seq = heap_alloc(seq_bytes);
        b.flags = heap_alloc(h.flags);
        b.codes = heap_alloc(h.codes);
        if (!b.seq || !b.flags || !b.codes) return ERR_NO_MEMORY;
        used_colours used;
        if (h.kind == 2) {
            b.buckets = heap_alloc(BUCKETS / 8);
            if (!b.buckets) return ERR_NO_MEMORY;
            used.buckets = b.buckets;
            if (h.bits == 8)
                for (const RGBQUAD& q : h.palette) set_bit(b.buckets, bucket_of(q.rgbBlue, q.rgbGreen, q.rgbRed));
        }
        s.seek(h.data_at, SEEK_FROM_START);
        s.read(b.flags, h.flags);
        s.read(b.codes, h.codes);

        progress_reporter reporter((int)(h.kind == 2 ? 2 * h.height : h.height), 16, cb);
        uint64_t cur = 0;
        uint32_t flag_at = 0, code_at = 0, flag_byte = 0;
        int flags_left = 0;
        bool read_outside = false;  // a copy read above the first row or ahead of the sequence: black, index 0
        while (cur < total) {
            if (reporter.update((int)(cur / h.width), false)) return ERR_CANCELLED;
            // Past the flag bytes every token is a literal, and past the file's end every literal reads 0, which the
            // sequence already holds: the rest is taken as it stands rather than a pixel at a time (a few bytes may
            // announce a picture of hundreds of megabytes), with the zero pixel in use and every row reported.
            if (flag_at >= h.flags && (flag_byte & ((1u << flags_left) - 1)) == 0 && s.remaining() <= 0) {
                const BYTE zero[3] = {0, 0, 0};
                if (h.kind == 2) used.mark(zero, unit);
                for (uint64_t row = cur / h.width + 1; row < h.height; row++)
                    if (reporter.update((int)row, false)) return ERR_CANCELLED;
                break;
            }
            if (flags_left == 0) {
                flag_byte = flag_at < h.flags ? b.flags[flag_at] : 0;
                flag_at++;
                flags_left = 8;
            }
            flags_left--;
            if (((flag_byte >> flags_left) & 1) == 0) {
                BYTE* px = b.seq + cur * unit;
                for (uint32_t i = 0; i < unit; i++) px[i] = s.read_byte();
                if (h.kind == 2) used.mark(px, unit);
                cur++;
                continue;
            }
            const uint32_t c = code_at < h.codes ? b.codes[code_at] : 0;
            code_at++;
            const copy_offset o = COPY_OFFSETS[c >> 4];
            int64_t src = (int64_t)cur + o.dx + (int64_t)o.dy * h.width;
            for (uint32_t i = 0; i < (c & 15) + 3; i++, cur++, src++) {
                BYTE* dst = b.seq + cur * unit;
                // A source at or past the current pixel (dx > 0 on the narrowest pictures) reads the sequence's
                // zeros, never outside it.
                if (src >= 0) {
                    memcpy(dst, b.seq + (uint64_t)src * unit, unit);
                    if ((uint64_t)src >= cur) read_outside = true;
                } else {
                    memset(dst, 0, unit);
                    read_outside = true;
                }
            }
        }

        uint32_t stride;
        ERRCODE r = alloc_pixel_block(h.width, h.height, h.bits, bits, &stride);
        if (r != ERR_OK) return r;
        for (uint32_t y = 0; y < h.height; y++)
            memcpy(*bits + (uint64_t)y * stride, b.seq + (uint64_t)y * h.width * unit, (size_t)h.width * unit);
        if (h.kind == 1) return ERR_OK;

        // Those zero pixels are index 0 or black like any other: the key must not be them.
        if (read_outside) {
            const BYTE black[3] = {0, 0, 0};
            used.mark(black, unit);
        }
        if (unit == 1) {
            const uint32_t free_index = first_clear(used.index, 256);
            if (free_index < 256) {
                const BYTE key = (BYTE)free_index;
                return apply_mask(s, h, info, reporter, *bits, stride, &key);
            }
            // Every index is used: the picture becomes 24-bit, in a block of its own.
            BYTE* wide = nullptr;
            uint32_t wide_stride;
            r = alloc_pixel_block(h.width, h.height, 24, &wide, &wide_stride);
            if (r != ERR_OK) return r;
            for (uint32_t y = 0; y < h.height; y++)
                for (uint32_t x = 0; x < h.width; x++) {
                    const RGBQUAD& q = h.palette[(*bits)[(uint64_t)y * stride + x]];
                    BYTE* px = wide + (uint64_t)y * wide_stride + (uint64_t)x * 3;
                    px[0] = q.rgbBlue, px[1] = q.rgbGreen, px[2] = q.rgbRed;
                }
            heap_free(*bits);
            *bits = wide;
            stride = wide_stride;
            info->header.biBitCount = 24;
            memset(info->palette, 0, sizeof info->palette);
            // A palette of greys takes the grey search no further: the colour buckets decide.
            memset(used.grey, 0xFF, sizeof used.grey);
        }
        BYTE key[3];
        const uint32_t grey = first_clear(used.grey, 256);
        const uint32_t bucket = grey < 256 ? BUCKETS : first_clear(b.buckets, BUCKETS);
        if (grey < 256) {
            key[0] = key[1] = key[2] = (BYTE)grey;
        } else if (bucket < BUCKETS) {
            key[0] = (BYTE)((bucket & 63) * 4), key[1] = (BYTE)(((bucket >> 6) & 63) * 4);
            key[2] = (BYTE)(((bucket >> 12) & 63) * 4);
        } else {
            // Every bucket is used: look for an exact colour no pixel has.
            BYTE* exact = heap_alloc((1u << 24) / 8);
            if (!exact) return ERR_OK;
            for (uint32_t y = 0; y < h.height; y++)
                for (uint32_t x = 0; x < h.width; x++) {
                    const BYTE* px = *bits + (uint64_t)y * stride + (uint64_t)x * 3;
                    set_bit(exact, (uint32_t)px[0] << 16 | (uint32_t)px[1] << 8 | px[2]);
                }
            const uint32_t k = first_clear(exact, 1u << 24);
            heap_free(exact);
            if (k == 1u << 24) return ERR_OK;
            key[0] = (BYTE)(k >> 16), key[1] = (BYTE)(k >> 8), key[2] = (BYTE)k;
        }
        return apply_mask(s, h, info, reporter, *bits, stride, key);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(edp_format)
