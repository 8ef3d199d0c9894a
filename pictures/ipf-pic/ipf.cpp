// IPF pictures: a RIFF file of 8-bit rows in the IPF byte code (pictures/shared/ipf) with a palette of the
// entries present.
//
//   0       "RIFF", u32 = file size - 8, "IPF fmt "
//   16      u32 F, then F bytes of format data
//   20+F    "pal " (else 22 more bytes are skipped and "pal " must follow), u32 P, P bytes of palette chunk:
//           4 bytes not used, 32 bytes of presence flags, red, green, blue of each present entry
//   then    "bmp "           4 bytes
//   +4      not examined     u32
//   +8      width, height    u16 each, 1..0x7FFF
//   +12     not examined     4 bytes
//   +16     x, y             u16 each, 0..0x7FFF; 0xFFFF for both stands for 0, 0
//   +20     not examined     12 bytes
//   +32     byte code to the end, the top row first
//
// Failures: ERR_NOT_SUPPORTED for a file of 16 bytes or less and any chunk or header rule (a palette chunk that
// passes the end of the file among them), ERR_NO_MEMORY, ERR_CANCELLED. Code that ends early reads as one-byte
// fills of 0.
#include <cstring>

#include "fixed_fill.h"
#include "frames.h"
#include "ipf_codes.h"

namespace {

const char ipf_form[8] = {'I', 'P', 'F', ' ', 'f', 'm', 't', ' '};
constexpr uint32_t header_to_code = 32;  // from "bmp " to the byte code

struct ipf_format {
    static bool check_picture(bytestream& s, _pixelinfo* info) {
        uint32_t palette_size;
        if (!ipf_find_palette(s, ipf_form, true, &palette_size)) return false;
        const uint64_t bmp_at = (uint64_t)s.tell() + palette_size;
        if (s.seek(bmp_at, SEEK_FROM_START) != (int64_t)bmp_at) return false;
        BYTE tag[4];
        if (s.read(tag, 4) != 4 || memcmp(tag, "bmp ", 4) != 0) return false;
        s.read_u32le();
        uint32_t width = s.read_u16le();
        uint32_t height = s.read_u16le();
        s.read_u32le();
        uint32_t x = s.read_u16le();
        uint32_t y = s.read_u16le();
        if (s.error() != 0 || width < 1 || width > 0x7FFF || height < 1 || height > 0x7FFF) return false;
        if (x == 0xFFFF && y == 0xFFFF) {
            x = y = 0;
        } else if (x > 0x7FFF || y > 0x7FFF) {
            return false;
        }
        if (info) {
            place_picture(info, x, y, width, height);
        }
        return true;
    }

    static void fill_pixelinfo(bytestream&, _pixelinfo* info) { fill_pixelinfo_8bit(info); }

    static ERRCODE decode_picture(bytestream& s, _pixelinfo* info, _callbackinfo* cb, BYTE** bits) {
        const uint32_t width = (uint32_t)info->header.biWidth;
        const uint32_t height = (uint32_t)info->header.biHeight;
        uint32_t palette_size;
        // The check found the chunk in this very stream.
        if (!ipf_find_palette(s, ipf_form, true, &palette_size)) return ERR_INTERNAL;
        ipf_read_palette(s, palette_size, info->palette);
        s.seek((uint64_t)s.tell() + header_to_code, SEEK_FROM_START);

        uint32_t stride;
        ERRCODE r = alloc_pixel_block(width, height, 8, bits, &stride);
        if (r != ERR_OK) return r;
        ipf_window window;
        progress_reporter reporter(height, 16, cb);
        return window.decode_rows(s, width, height, *bits, stride, &reporter);
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(ipf_format)
