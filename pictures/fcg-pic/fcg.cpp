// FCG pictures: a BITMAPINFOHEADER, then the blue, green and red planes, each coded as 8 x 8 blocks.
//
//   0    BITMAPINFOHEADER: size 40, width and height 8..0x7FFF and multiples of 4, one plane, 24 bits, no
//        compression; the other fields are not read
//   40   plane 0 (blue), plane 1 (green), plane 2 (red), ending exactly at the end of the file
//
// A plane is height / 8 rows of width / 8 blocks, from the bottom row of blocks up, left to right; 4 columns or
// rows left over by a size that is not a multiple of 8 stay black. A block is a type byte and its data, giving
// 64 values, index 8 x row + column, row 0 the lowest:
//   0      64 values                    1      v: all v
//   2      v, 8 masks, literals          mask byte r is row r, bit 7 first: set v, clear a literal
//   3      a, b, 8 masks                 set b, clear a
//   4      c1..c3, 16 code bytes, lits   2-bit codes, top bits first: 0 a literal, k ck
//   5      c0..c3, 16 code bytes         2-bit codes: k ck
//   6      n (1..8), n colours, 24 code bytes, literals   3-bit codes, first bit highest: 0 a literal, k colour k
//   7      n (1..15), n colours, 32 code bytes, literals  4-bit codes, high nibble first: the same
//   8-13   as 2-7, doubled
//   14     32 delta bytes, first value, literals: deltas d = nibble - 8, high nibble first; value 0 the first
//          value, values 1-7 the one to the left + d, values 8-63 the one below (i - 8) + d; nibble 0 a literal
//   15-17  as 14: doubled; transposed; transposed and doubled
//   18     4 delta bytes, 14 step bytes, first value, literals: row 0 as in 14 with d[0..7], then value i - 8 +
//          the 2-bit step s[i] (steps top bits first, s[8] the first)
//   19     as 18, doubled
//   20     as 18 upside down: value 56 the first value, values 57-63 left + d[i - 56], then values 55 down to 0
//          value i + 8 + s[i], s[0] the first step
//   21-25  as 20 doubled; 18 transposed; 18 transposed and doubled; 20 transposed; 20 transposed and doubled
// Additions wrap modulo 256. Literals follow the fixed data in the order their values are made. Transposed: value
// i was made down the columns and goes to row i mod 8, column i / 8. Doubled: every value shifted left one bit,
// and 8 bytes after the block's data skipped.
//
// Refused (ERR_NOT_SUPPORTED): a file of 40 bytes or less; a header as above broken; a block type above 25, a
// type 6 count outside 1..8 or a type 7 count outside 1..15; planes that end before or after the end of the file.
// ERR_CORRUPT for an invalid block met while decoding (only when the file changed after the check);
// ERR_NO_MEMORY; ERR_CANCELLED.
//
// A palette code above the block's colour count takes 0: the colour table is cleared for every block.
#include <cstring>

#include "checked.h"
#include "counted_bytes.h"
#include "frames.h"

namespace {

constexpr uint32_t HEADER_SIZE = 40;
constexpr uint32_t DOUBLED_SKIP = 8;

bool is_doubled(uint32_t type) {
    return (type >= 8 && type <= 13) || (type >= 14 && type % 2 == 1);
}
bool is_transposed(uint32_t type) { return type == 16 || type == 17 || type >= 22; }

// Row 0 of the delta types: value 0 (or 56) given, the next seven each its left neighbour plus a delta, a delta of
// -8 taking a literal instead.
void first_row(counted_bytes& in, BYTE v[64], uint32_t at, const int d[8], BYTE first) {
    v[at] = first;
    for (uint32_t i = 1; i < 8; i++) v[at + i] = d[i] == -8 ? in.next() : (BYTE)(v[at + i - 1] + d[i]);
}

// Reads one block and makes its 64 values in the order of the picture (transposing and doubling done); false
// for an invalid type or colour count.
bool read_block(counted_bytes& in, BYTE v[64]) {
    const uint32_t type = in.next();
    if (type > 25) return false;
    const uint32_t base = type >= 8 && type <= 13 ? type - 6 : type;
    BYTE fixed[64];
    switch (base) {
    case 0:
        in.take(v, 64);
        break;
    case 1:
        memset(v, in.next(), 64);
        break;
    case 2:
    case 3: {
        BYTE a = in.next(), b = base == 3 ? in.next() : 0;
        in.take(fixed, 8);
        for (uint32_t i = 0; i < 64; i++) {
            bool set = (fixed[i / 8] >> (7 - i % 8)) & 1;
            v[i] = base == 3 ? (set ? b : a) : (set ? a : in.next());
        }
        break;
    }
    case 4:
    case 5: {
        BYTE colours[4] = {};
        in.take(base == 4 ? colours + 1 : colours, base == 4 ? 3 : 4);
        in.take(fixed, 16);
        for (uint32_t i = 0; i < 64; i++) {
            uint32_t code = (fixed[i / 4] >> (6 - 2 * (i % 4))) & 3;
            v[i] = base == 4 && code == 0 ? in.next() : colours[code];
        }
        break;
    }
    case 6:
    case 7: {
        const uint32_t n = in.next();
        const uint32_t bits = base == 6 ? 3 : 4;
        if (n < 1 || n > (base == 6 ? 8u : 15u)) return false;
        BYTE colours[16] = {};  // cleared for every block: a code above n takes 0
        in.take(colours + 1, n);
        in.take(fixed, bits * 8);
        for (uint32_t i = 0; i < 64; i++) {
            // Code i starts at bit bits x i of the code bytes, counted from the top bit of the first.
            uint32_t at = bits * i;
            uint32_t pair = (uint32_t)fixed[at / 8] << 8 | (at / 8 + 1 < bits * 8 ? fixed[at / 8 + 1] : 0);
            uint32_t code = (pair >> (16 - bits - at % 8)) & ((1u << bits) - 1);
            v[i] = code == 0 ? in.next() : colours[code];
        }
        break;
    }
    case 14:
    case 15:
    case 16:
    case 17: {
        int d[64];
        in.take(fixed, 32);
        for (uint32_t i = 0; i < 64; i++) d[i] = (int)((fixed[i / 2] >> (i % 2 ? 0 : 4)) & 15) - 8;
        first_row(in, v, 0, d, in.next());
        for (uint32_t i = 8; i < 64; i++) v[i] = d[i] == -8 ? in.next() : (BYTE)(v[i - 8] + d[i]);
        break;
    }
    default: {  // 18-25
        int d[8];
        BYTE steps[56];
        in.take(fixed, 4 + 14);
        for (uint32_t i = 0; i < 8; i++) d[i] = (int)((fixed[i / 2] >> (i % 2 ? 0 : 4)) & 15) - 8;
        for (uint32_t i = 0; i < 56; i++) steps[i] = (fixed[4 + i / 4] >> (6 - 2 * (i % 4))) & 3;
        const bool upside_down = type == 20 || type == 21 || type == 24 || type == 25;
        if (!upside_down) {
            first_row(in, v, 0, d, in.next());
            for (uint32_t i = 8; i < 64; i++) v[i] = (BYTE)(v[i - 8] + steps[i - 8]);
        } else {
            first_row(in, v, 56, d, in.next());
            for (uint32_t i = 56; i-- > 0;) v[i] = (BYTE)(v[i + 8] + steps[i]);
        }
        break;
    }
    }
    if (is_transposed(type)) {
        memcpy(fixed, v, 64);
        for (uint32_t i = 0; i < 64; i++) v[(i % 8) * 8 + i / 8] = fixed[i];
    }
    if (is_doubled(type)) {
        for (uint32_t i = 0; i < 64; i++) v[i] = (BYTE)(v[i] << 1);
        for (uint32_t i = 0; i < DOUBLED_SKIP; i++) in.next();
    }
    return true;
}

// Walks one plane's blocks without output: false for an invalid block or data that ends inside the plane.
bool validate_fcg_plane(counted_bytes& in, uint32_t across, uint32_t block_rows) {
    BYTE v[64];
    for (uint64_t k = 0; k < (uint64_t)across * block_rows; k++)
        if (!read_block(in, v) || in.ran_out) return false;
    return true;
}

struct fcg_format {
    static constexpr unsigned options = FRAME_OPEN_FAILURE_NOT_SUPPORTED | FRAME_CHECK_FILLS_INFO;

    static bool check_picture(bytestream& s, _pixelinfo* info) {
        if (s.size() <= HEADER_SIZE) return false;
        BITMAPINFOHEADER bih;
        if (s.read(&bih, sizeof bih) != sizeof bih) return false;
        if (bih.biSize != 40 || bih.biWidth < 8 || bih.biWidth > 0x7FFF || bih.biWidth % 4 != 0 ||
            bih.biHeight < 8 || bih.biHeight > 0x7FFF || bih.biHeight % 4 != 0 || bih.biPlanes != 1 ||
            bih.biBitCount != 24 || bih.biCompression != 0)
            return false;
        counted_bytes in(s);
        for (int plane = 0; plane < 3; plane++)
            if (!validate_fcg_plane(in, (uint32_t)bih.biWidth / 8, (uint32_t)bih.biHeight / 8)) return false;
        if (in.left != 0) return false;
        if (info) {
            info->transparent[3] = 0xFF;
            info->left = info->top = 0;
            fill_picture_header(info, bih.biWidth, bih.biHeight, 24, 0);
        }
        s.seek(HEADER_SIZE, SEEK_FROM_START);
        return true;
    }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth, height = (uint32_t)info->header.biHeight;
        const uint32_t across = width / 8, block_rows = height / 8;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 24, bits, &stride);
        if (r != ERR_OK) return r;
        progress_reporter reporter((int)(3 * block_rows), 16, cb);
        counted_bytes in(s);
        BYTE v[64];
        for (uint32_t plane = 0; plane < 3; plane++) {
            for (uint32_t by = 0; by < block_rows; by++) {
                if (reporter.update((int)(plane * block_rows + by), false)) return ERR_CANCELLED;
                for (uint32_t bx = 0; bx < across; bx++) {
                    if (!read_block(in, v)) return ERR_CORRUPT;
                    BYTE* corner = *bits + (uint64_t)8 * by * stride + (uint64_t)24 * bx + plane;
                    for (uint32_t i = 0; i < 64; i++) corner[(i / 8) * stride + (i % 8) * 3] = v[i];
                }
            }
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(fcg_format)
