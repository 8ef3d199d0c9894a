// GRP pictures: raw 8-bit pixels with the .C16 palette beside the file, and an optional .MSK mask.
//
//   plain form (size = w h + 4):   u16 w, u16 h, w x h pixel bytes, rows from the top
//   positioned form (otherwise):   u16 x, u16 y, u16 w, u16 h (w, h 2..0x7FFF), at least w x h pixel bytes
//   .MSK companion:                exactly w x h grey levels, rows from the top
//
// One picture, or two when the mask is there; x and y do not reach the output. Failures: header faults and a
// missing or invalid .C16, ERR_NOT_SUPPORTED; a .C16 or .MSK the host names but that cannot be opened,
// ERR_OPEN. A .MSK of another size is ignored; short pixel data reads as zero.
#include <cstring>
#include <optional>

#include "frames.h"
#include "leaf_tiles.h"

namespace {

struct grp_header {
    int mode;
    uint32_t width, height;
    uint32_t x, y;
    uint32_t count;         // 1, or 2 with the mask
    bool mask_present;
    uint32_t pixel_offset;  // 4 (plain) or 8 (positioned)
    _pixelinfo templ;       // the picture's record, palette from the .C16
    std::optional<bytestream> mask;  // the .MSK companion, open when mask_present
};

void fill_template(_pixelinfo* templ, const grp_header* header) {
    templ->left = 0;
    templ->top = 0;
    templ->transparent[3] = 0xFF;
    fill_picture_header(templ, header->width, header->height, 8, 0);
}

ERRCODE check_grp(bytestream& picture, grp_header* header) {
    _callbackinfo* cb = picture.callback_info();
    const char* file_name = picture.input_path();
    _pixelinfo* templ = &header->templ;
    header->mask_present = false;
    read_expand_mode(&header->mode);
    picture.seek(0, SEEK_FROM_START);
    const uint64_t size = picture.size();
    if (size <= 4) return ERR_NOT_SUPPORTED;
    uint32_t w = picture.read_u16le();
    uint32_t h = picture.read_u16le();
    if (size == (uint64_t)w * h + 4) {
        header->x = header->y = 0;
        header->pixel_offset = 4;
    } else {
        if (size <= 8) return ERR_NOT_SUPPORTED;
        header->x = w;
        header->y = h;
        w = picture.read_u16le();
        h = picture.read_u16le();
        if (w < 2 || h < 2 || w > 0x7FFF || h > 0x7FFF || size < (uint64_t)w * h + 8) return ERR_NOT_SUPPORTED;
        header->pixel_offset = 8;
    }
    header->width = w;
    header->height = h;

    bytestream c16(cb);
    ERRCODE r = open_companion(c16, file_name, ".C16", cb);
    if (r != ERR_OK) return r;
    fill_template(templ, header);
    r = read_c16_palette(c16, header->mode, templ);
    if (r != ERR_OK) return r;

    bytestream& mask = header->mask.emplace(cb);
    r = open_companion(mask, file_name, ".MSK", cb);
    if (r == ERR_OPEN) return r;
    if (r == ERR_OK) {
        if (mask.size() == (uint64_t)w * h)
            header->mask_present = true;
        else
            mask.close();
    }
    header->count = header->mask_present ? 2 : 1;
    return ERR_OK;
}

// Reads h rows of w bytes, top row first, into a new bottom-up block; rows report first_step + row index.
ERRCODE read_rows(bytestream& s, const grp_header* header, const _pixelinfo* templ, int first_step,
                  progress_reporter* reporter, _pixelinfo** info_out, BYTE** bits_out) {
    auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
    if (!info) return ERR_NO_MEMORY;
    memcpy(info, templ, sizeof(_pixelinfo));
    BYTE* block;
    uint32_t stride;
    ERRCODE r = alloc_pixel_block(header->width, header->height, 8, &block, &stride);
    if (r != ERR_OK) {
        heap_free(info);
        return r;
    }
    for (uint32_t i = 0; i < header->height; i++) {
        if (reporter->update(first_step + (int)i, false)) {
            heap_free(block);
            heap_free(info);
            return ERR_CANCELLED;
        }
        s.read(bottom_up_row(block, stride, header->height, i), header->width);
    }
    *info_out = info;
    *bits_out = block;
    return ERR_OK;
}

struct grp_format {
    using header_type = grp_header;

    static ERRCODE check_multi(bytestream& picture, grp_header& header) { return check_grp(picture, &header); }

    static ERRCODE decode_multi(bytestream& picture, grp_header& header, _callbackinfo* cb, _pixelinfo** infos,
                                BYTE** bits) {
        progress_reporter reporter((int)(header.height * header.count), 16, cb);
        picture.seek(header.pixel_offset, SEEK_FROM_START);
        ERRCODE r = read_rows(picture, &header, &header.templ, 0, &reporter, &infos[0], &bits[0]);
        if (r == ERR_OK && header.count >= 2) {
            _pixelinfo grey;
            memcpy(&grey, &header.templ, sizeof(grey));
            for (int i = 0; i < 256; i++) grey.palette[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
            header.mask->seek(0, SEEK_FROM_START);
            r = read_rows(*header.mask, &header, &grey, (int)header.height, &reporter, &infos[1], &bits[1]);
        }
        return r;
    }
};

}  // namespace

VMX_MULTI_EXPORTS(grp_format)
