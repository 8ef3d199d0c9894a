// DCL pictures: 640 x 480, 24 bits, no header: the whole file is a bit stream (most significant bit first) of
// coloured chains that a scanline fill completes.
//
// The plane is the bottom-up pixel block (1920 bytes a row, plane row 0 the bottom row), addressed linearly in
// bytes and white at first. Chains until an end marker:
//   skip S      2 bits a: 0, 1 -> a; 2 -> 2 + 2 bits; 3 -> n = 3 + the 1 bits before a 0: n <= 23 gives
//               2^n - 2 + n bits, n >= 24 the end marker. The chain starts 3 x S bytes after the last position.
//   24 bits     its colour, blue, green, red, stored at the start
//   1 bit       1: steps follow, each one plane row on: 0 0 ends, 0 1 s two pixels right (s 1) or left,
//               1 one pixel left, 2 the same pixel, 3 one pixel right, each storing the colour
// The next chain counts from the pixel after the chain's start. The fill then runs over the plane in pixel
// order with a current colour (black at first): a white pixel takes it, any other pixel becomes it.
//
// Refusals (ERR_NOT_SUPPORTED): no chain, a chain or step outside the plane, data that ends early other than inside
// the 1 bits of a skip, more than 7 bytes after the end marker, a file ending inside a skip's 1 bits whose last
// three bytes are not 0xFF.
#include <cstring>

#include "bitstreams.h"
#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "progress.h"

namespace {

constexpr uint32_t ROW_BYTES = 1920, ROWS = 480;
constexpr int64_t PLANE = (int64_t)ROW_BYTES * ROWS;
constexpr uint32_t MAX_ONES = 21;  // n = 3 + ones reaches 24, the end marker, here

enum class skip_kind { value, end, truncated, read_error };

skip_kind read_dcl_skip(bitstream& s, uint32_t* skip) {
    const uint32_t a = s.read_bits(2);
    if (s.error() != 0) return skip_kind::read_error;
    if (a < 2) {
        *skip = a;
        return skip_kind::value;
    }
    if (a == 2) {
        *skip = 2 + s.read_bits(2);
        return s.error() ? skip_kind::read_error : skip_kind::value;
    }
    // The whole run of 1 bits is read; its count stops where the end marker begins.
    uint32_t ones = 0;
    for (;;) {
        const uint32_t bit = s.read_bit();
        if (s.error() != 0) return skip_kind::truncated;
        if (!bit) break;
        if (ones < MAX_ONES) ones++;
    }
    const uint32_t n = 3 + ones;
    if (n >= 24) return skip_kind::end;
    *skip = (1u << n) - 2 + s.read_bits((int)n);
    return s.error() ? skip_kind::read_error : skip_kind::value;
}

// Walks the chains, drawing into plane when it is given (the check walks without one).
struct dcl_walk {
    bitstream& s;
    BYTE* plane = nullptr;
    progress_reporter* reporter = nullptr;
    int64_t position = 0;
    skip_kind ended = skip_kind::value;  // how the walk ended: value when the plane was passed
    bool outside = false;                 // a chain or step left the plane
    bool cancelled = false;

    void run() {
        while (position < PLANE) {
            uint32_t skip = 0;
            ended = read_dcl_skip(s, &skip);
            if (ended != skip_kind::value) return;
            position += 3 * (int64_t)skip;
            BYTE colour[3];
            for (BYTE& c : colour) c = (BYTE)s.read_bits(8);
            if (position >= PLANE) {
                outside = true;
                return;
            }
            if (plane) memcpy(plane + position, colour, 3);
            if (s.read_bit()) {
                int64_t q = position;
                for (;;) {
                    const uint32_t code = s.read_bits(2);
                    if (code == 0) {
                        if (s.read_bit() == 0) break;
                        q += ROW_BYTES + (s.read_bit() ? 6 : -6);
                    } else {
                        q += ROW_BYTES + 3 * ((int64_t)code - 2);
                    }
                    if (s.error() != 0) break;
                    if (q + 2 >= PLANE) {
                        outside = true;
                        if (!plane) return;
                        q = PLANE;  // the decoder reads on to the chain's end, storing nothing
                        continue;
                    }
                    if (plane) memcpy(plane + q, colour, 3);
                }
            }
            position += 3;
            if (s.error() != 0) {
                ended = skip_kind::read_error;
                return;
            }
            if (reporter && reporter->update((int)(position / 2), false)) {
                cancelled = true;
                return;
            }
        }
    }
};

bool validate_dcl(bitstream& s) {
    dcl_walk walk{s};
    walk.run();
    if (walk.outside || walk.position < 3 || walk.position > PLANE) return false;
    if (walk.ended == skip_kind::value || walk.ended == skip_kind::end) return s.remaining() <= 7;
    if (walk.ended != skip_kind::truncated || s.size() < 3) return false;
    BYTE last[3];
    s.seek_aligned(3, SEEK_FROM_END);
    return s.read(last, 3) == 3 && last[0] == 0xFF && last[1] == 0xFF && last[2] == 0xFF;
}

struct dcl_format {
    using stream_type = bitstream;
    static constexpr unsigned options = FRAME_OPEN_FAILURE_NOT_SUPPORTED;

    static bool check_picture(bitstream& s, _pixelinfo* info) {
        if (!validate_dcl(s)) return false;
        if (info) {
            info->header.biWidth = ROW_BYTES / 3;
            info->header.biHeight = ROWS;
        }
        s.seek_aligned(0, SEEK_FROM_START);
        return true;
    }

    static void fill_pixelinfo(bitstream&, _pixelinfo* info) { fill_pixelinfo_24bit_at_origin(info); }

    static ERRCODE decode_picture(bitstream& s, _pixelinfo*, _callbackinfo* cb, BYTE** bits) {
        // The plane is the block: 1920 bytes a row need no padding.
        BYTE* plane = nullptr;
        ERRCODE r = alloc_pixel_block(ROW_BYTES / 3, ROWS, 24, &plane);
        if (r != ERR_OK) return r;
        memset(plane, 0xFF, (size_t)PLANE);
        progress_reporter reporter((int)PLANE, 1024, cb);
        reporter.update(0, false);
        dcl_walk walk{s, plane, &reporter};
        walk.run();
        if (walk.cancelled) {
            heap_free(plane);
            return ERR_CANCELLED;
        }
        BYTE current[3] = {0, 0, 0};
        for (int64_t i = 0; i < PLANE; i += 3) {
            if (reporter.update((int)(PLANE / 2 + i / 2), false)) {
                heap_free(plane);
                return ERR_CANCELLED;
            }
            BYTE* p = plane + i;
            if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF)
                memcpy(p, current, 3);
            else
                memcpy(current, p, 3);
        }
        *bits = plane;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(dcl_format)
