// PS1 pictures: 256 colours, pair copies and plain 8-bit literals.
//
//   0     0x20
//   1     transparent    u16, 0..255, or 0xFFFF for none
//   3     x, y           u16 each, 0..639 and 0..479
//   7     u16            not used
//   9     width, height  u16 each, 1..640 and 1..480; x + width <= 640, y + height <= 480
//   13    palette        256 x (not used, green, red, blue)
//   1037  bit stream     to the end of the file, which the last code must reach exactly
//
// Failures: ERR_NOT_SUPPORTED (header, or a dry run that does not end exactly at the end of the file),
// ERR_NO_MEMORY, ERR_CANCELLED.
#include "bitstreams.h"
#include "checked.h"
#include "ed8_entry.h"
#include "pi_codes.h"
#include "pi_fill.h"
#include "progress.h"

namespace {

constexpr uint32_t data_start = 1037;

struct ps1_literals {
    BYTE first(lsb_bitstream& s) { return (BYTE)s.read_bits(8); }
    BYTE literal(lsb_bitstream& s, BYTE) { return (BYTE)s.read_bits(8); }
};

struct ps1_format {
    using stream_type = lsb_bitstream;

    static bool check_picture(lsb_bitstream& s, no_header&, _pixelinfo* info) {
        if (s.size() <= data_start) return false;
        if (s.read_byte() != 0x20) return false;
        uint32_t transparent = s.read_u16le();
        uint32_t x = s.read_u16le();
        uint32_t y = s.read_u16le();
        s.read_u16le();
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        if ((transparent > 255 && transparent != 0xFFFF) || x > 639 || y > 479 || width < 1 || width > 640 ||
            height < 1 || height > 480 || x + width > 640 || y + height > 480)
            return false;
        if (info) {
            info->left = (LONG)x;
            info->top = (LONG)y;
            info->header.biWidth = (LONG)width;
            info->header.biHeight = (LONG)height;
            if (transparent == 0xFFFF) {
                info->transparent[3] = 0xFF;
            } else {
                info->transparent[0] = (BYTE)transparent;
                info->transparent[3] = 0;
            }
            for (int j = 0; j < 256; j++) {
                BYTE entry[4];
                s.read(entry, 4);
                info->palette[j] = RGBQUAD{entry[3], entry[1], entry[2], 0};
            }
        }
        s.seek_aligned(data_start, SEEK_FROM_START);
        const uint64_t pixels = (uint64_t)width * height;
        ps1_literals lit;
        pi_count_sink count(pixels);
        bool ok = pi_run(s, width, pixels, lit, count, true) == ERR_OK && (uint32_t)s.tell() == s.size();
        s.seek_aligned(data_start, SEEK_FROM_START);
        return ok;
    }

    static void fill_pixelinfo(lsb_bitstream&, no_header&, _pixelinfo* info) { fill_pixelinfo_8bit_keep(info); }

    static ERRCODE decode_picture(lsb_bitstream& s, no_header&, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        uint32_t width = (uint32_t)info->header.biWidth;
        uint32_t height = (uint32_t)info->header.biHeight;
        BYTE* block;
        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 8, &block, &stride);
        if (r != ERR_OK) return r;
        progress_reporter reporter((int)height, 16, cb);
        reporter.update(0, false);
        ps1_literals lit;
        pi_pixel_sink out(block, stride, width, height, 8, reporter);
        r = pi_run(s, width, (uint64_t)width * height, lit, out, false);
        if (r != ERR_OK) {
            heap_free(block);
            return r;
        }
        *bits = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_ED8_EXPORTS(ps1_format)
