// IPQ animations: a RIFF file of frames in the IPF byte code (pictures/shared/ipf) that share one palette and
// one window: a frame's copies may reach the rows of the frame before it.
//
//   0       "RIFF", u32 = file size - 8, "IPQ fmt "
//   16      u32 F, then F bytes of format data
//   20+F    "pal ", u32 P, P bytes of palette chunk (4 bytes not used, 32 bytes of presence flags, red, green,
//           blue of each present entry)
//   then    "anim", u32 A = 4 x N + 4, u32 N (not 0), N x u32 frame offsets from the start of the file, each at
//           least the end of this table and below the file size
// A frame at its offset:
//   0       "bmp ", u32 L: the chunk ends within the file (offset + 8 + L <= file size)
//   8       width, height    u16 each, 1..0x7FFF
//   12      not examined     4 bytes
//   16      x, y             u16 each, 0..0x7FFF
//   20      not examined     12 bytes
//   32      byte code, the top row first; code 15 ends the frame early, its other rows 0
//
// Failures: ERR_NOT_SUPPORTED for a file of 16 bytes or less and any chunk or frame rule (an offset table that
// passes the end of the file among them), ERR_NO_MEMORY, ERR_CANCELLED. Code that ends early reads as one-byte
// fills of 0.
#include <cstring>

#include "checked.h"
#include "fixed_fill.h"
#include "frames.h"
#include "ipf_codes.h"
#include "pixelinfo.h"

namespace {

const char ipq_form[8] = {'I', 'P', 'Q', ' ', 'f', 'm', 't', ' '};
constexpr uint32_t frame_header_size = 32;

// What the check learns; the frame zeroes it and its destructor frees the offset table.
struct ipq_header {
    uint32_t count = 0;           // N
    uint32_t* offsets = nullptr;  // N frame offsets
    uint64_t palette_at = 0;      // the palette chunk's first byte
    uint32_t palette_size = 0;    // P
    uint32_t widest = 0;          // the widest frame, which sizes the window

    ipq_header() = default;
    ipq_header(const ipq_header&) = delete;
    ipq_header& operator=(const ipq_header&) = delete;
    ~ipq_header() { heap_free(offsets); }
};

struct frame_fields {
    uint32_t width, height, x, y;
};

// The frame header at the stream's position, "bmp " and L already read past.
frame_fields read_frame_fields(bytestream& s) {
    frame_fields f;
    f.width = s.read_u16le();
    f.height = s.read_u16le();
    s.read_u32le();
    f.x = s.read_u16le();
    f.y = s.read_u16le();
    return f;
}

bool check_frame(bytestream& s, uint32_t offset, uint32_t* width) {
    BYTE tag[4];
    if (s.seek(offset, SEEK_FROM_START) != offset || s.read(tag, 4) != 4 || memcmp(tag, "bmp ", 4) != 0) return false;
    const uint32_t chunk_size = s.read_u32le();
    if (s.error() != 0 || !range_fits((uint64_t)offset + 8, chunk_size, s.size())) return false;
    frame_fields f = read_frame_fields(s);
    *width = f.width;
    return f.width >= 1 && f.width <= 0x7FFF && f.height >= 1 && f.height <= 0x7FFF && f.x <= 0x7FFF &&
           f.y <= 0x7FFF;
}

struct ipq_format {
    using header_type = ipq_header;

    static bool check_multi(bytestream& s, ipq_header& h) {
        uint32_t palette_size;
        if (!ipf_find_palette(s, ipq_form, false, &palette_size)) return false;
        h.palette_at = (uint64_t)s.tell();
        h.palette_size = palette_size;
        BYTE tag[4];
        const uint64_t anim_at = h.palette_at + palette_size;
        if (s.seek(anim_at, SEEK_FROM_START) != (int64_t)anim_at || s.read(tag, 4) != 4 || memcmp(tag, "anim", 4) != 0)
            return false;
        const uint32_t anim_size = s.read_u32le();
        const uint32_t n = s.read_u32le();
        if (s.error() != 0 || n == 0 || anim_size != 4 * (uint64_t)n + 4) return false;
        // The table must lie within the file before it is allocated.
        const uint64_t table_at = (uint64_t)s.tell();
        const uint64_t table_end = table_at + 4 * (uint64_t)n;
        if (table_end > s.size()) return false;
        h.offsets = (uint32_t*)heap_alloc_array(n, sizeof(uint32_t));
        if (!h.offsets) return false;
        h.count = n;
        for (uint32_t i = 0; i < n; i++) {
            h.offsets[i] = s.read_u32le();
            if (h.offsets[i] < table_end || h.offsets[i] >= s.size()) return false;
        }
        for (uint32_t i = 0; i < n; i++) {
            uint32_t width;
            if (!check_frame(s, h.offsets[i], &width)) return false;
            if (width > h.widest) h.widest = width;
        }
        return true;
    }

    static ERRCODE decode_multi(bytestream& s, ipq_header& h, _callbackinfo* cb, _pixelinfo** infos, BYTE** bits) {
        _pixelinfo tmpl = {};
        s.seek(h.palette_at, SEEK_FROM_START);
        ipf_read_palette(s, h.palette_size, tmpl.palette);
        ipf_window window;
        if (window.fit(h.widest) != ERR_OK) return ERR_NO_MEMORY;
        progress_reporter reporter((int)h.count, 1, cb);
        for (uint32_t i = 0; i < h.count; i++) {
            if (reporter.update((int)i, false)) return ERR_CANCELLED;
            s.seek((uint64_t)h.offsets[i] + 8, SEEK_FROM_START);
            frame_fields f = read_frame_fields(s);
            s.seek((uint64_t)h.offsets[i] + frame_header_size, SEEK_FROM_START);
            infos[i] = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
            if (!infos[i]) return ERR_NO_MEMORY;
            *infos[i] = tmpl;
            place_picture(infos[i], f.x, f.y, f.width, f.height);
            fill_pixelinfo_8bit(infos[i]);
            uint32_t stride;
            ERRCODE r = alloc_pixel_block(f.width, f.height, 8, &bits[i], &stride);
            if (r == ERR_OK) r = window.decode_rows(s, f.width, f.height, bits[i], stride, nullptr);
            if (r != ERR_OK) return r;
        }
        return ERR_OK;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(ipq_format)
