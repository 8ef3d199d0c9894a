// KGB pictures: a bitmap's bytes, padding included, coded with 2-bit prediction codes.
//
//   0    u16 0x0100
//   2    kind: 0 palette indices, 1 blue, green, red
//   3    colour count n (kind 0: 0 means 256)
//   4    u32 bitmap size: the image size up to image size + 1064 (kind 0) or + 40 (kind 1)
//   8    u32 code length: the file size - 20 - 4n
//   12   u32 width, 1..0x7FFF
//   16   u32 height, 1..0x7FFF
//   20   palette: n x blue, green, red, one byte not used (read for kind 1 too)
//   then codes to the end of the file
//
// Image size: height x row bytes, the width in bytes rounded up to 4. The codes make every byte of the bottom-up
// rows, bottom row first: a control byte gives four 2-bit codes, bits 0-1 first. 0 takes the next byte of the
// data, 1 the byte before (1 back), 2 the byte one to the left in the row before (row bytes + 1 back), 3 the byte
// below (row bytes back). A source before the first byte of the picture reads 0.
//
// Refused (ERR_NOT_SUPPORTED): a file of 20 bytes or less; another magic or kind; a bitmap size, code length,
// width or height outside its rule; codes that the data does not hold, or bytes left after them.
// ERR_NO_MEMORY; ERR_CANCELLED.
#include "checked.h"
#include "frames.h"

namespace {

constexpr uint32_t HEADER_SIZE = 20;
constexpr uint16_t KGB_MAGIC = 0x0100;

enum : uint8_t { KIND_PALETTE = 0, KIND_BGR = 1 };

struct kgb_header {
    uint8_t kind = 0;
};

enum : uint32_t { CODE_LITERAL = 0, CODE_LEFT = 1, CODE_UP_LEFT = 2, CODE_UP = 3 };

// The 2-bit codes in sequence, a control byte read whenever the last one's four are used.
struct code_reader {
    bytestream& s;
    uint32_t control = 0;
    int left_in_control = 0;

    uint32_t next() {
        if (left_in_control == 0) {
            control = s.read_byte();
            left_in_control = 4;
        }
        uint32_t code = control & 3;
        control >>= 2;
        left_in_control--;
        return code;
    }
};

uint16_t bit_count_of(uint8_t kind) { return kind == KIND_PALETTE ? 8 : 24; }

struct kgb_format {
    using header_type = kgb_header;
    static constexpr unsigned options = FRAME_OPEN_FAILURE_NOT_SUPPORTED | FRAME_CHECK_FILLS_INFO;

    static bool check_picture(bytestream& s, kgb_header& h, _pixelinfo* info) {
        const uint32_t size = s.size();
        if (size <= HEADER_SIZE) return false;
        const uint16_t magic = s.read_u16le();
        const uint8_t kind = s.read_byte();
        const uint8_t count = s.read_byte();
        const uint32_t bitmap_size = s.read_u32le(), code_length = s.read_u32le();
        const uint32_t width = s.read_u32le(), height = s.read_u32le();
        if (magic != KGB_MAGIC || (kind != KIND_PALETTE && kind != KIND_BGR)) return false;
        const uint32_t colours = kind == KIND_PALETTE && count == 0 ? 256 : count;
        if (width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF) return false;
        uint32_t stride;
        row_bytes(width, bit_count_of(kind), nullptr, &stride);
        const uint64_t image = (uint64_t)stride * height;
        if (bitmap_size < image || bitmap_size > image + (kind == KIND_PALETTE ? 1064 : 40)) return false;
        const uint64_t palette_end = HEADER_SIZE + 4 * (uint64_t)colours;
        if (palette_end > size || code_length != size - palette_end) return false;

        RGBQUAD palette[256] = {};
        s.read(palette, 4 * colours);
        // Walk the codes: a control byte for every four, a data byte for every literal.
        uint32_t left = code_length;
        code_reader codes{s};
        for (uint64_t i = 0; i < image; i++) {
            if (codes.left_in_control == 0) {
                if (left == 0) return false;
                left--;
            }
            if (codes.next() == CODE_LITERAL) {
                if (left == 0) return false;
                left--;
                s.read_byte();
            }
        }
        if (left != 0) return false;

        h.kind = kind;
        if (info) {
            info->left = info->top = 0;
            info->transparent[3] = 0xFF;
            fill_picture_header(info, (LONG)width, (LONG)height, bit_count_of(kind), 0);
            for (uint32_t i = 0; i < colours; i++) {
                info->palette[i] = palette[i];
                info->palette[i].rgbReserved = 0;
            }
        }
        s.seek(palette_end, SEEK_FROM_START);
        return true;
    }

    static ERRCODE decode_picture(bytestream& s, kgb_header& h, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t height = (uint32_t)info->header.biHeight;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(info->header.biWidth, height, bit_count_of(h.kind), bits, &stride);
        if (r != ERR_OK) return r;
        BYTE* block = *bits;
        progress_reporter reporter((int)height, 16, cb);
        code_reader codes{s};
        // The sources a code reaches back to, in bytes; one before the first byte of the picture reads 0.
        const uint64_t back[4] = {0, 1, (uint64_t)stride + 1, stride};
        uint64_t at = 0;
        for (uint32_t row = 0; row < height; row++) {
            if (reporter.update((int)row, false)) return ERR_CANCELLED;
            for (uint32_t x = 0; x < stride; x++, at++) {
                uint32_t code = codes.next();
                if (code == CODE_LITERAL)
                    block[at] = s.read_byte();
                else
                    block[at] = at >= back[code] ? block[at - back[code]] : 0;
            }
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(kgb_format)
