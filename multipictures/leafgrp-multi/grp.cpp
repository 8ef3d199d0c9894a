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

#include "checked.h"
#include "leaf_tiles.h"
#include "pixelinfo.h"

namespace {

struct grp_header {
    int mode;
    uint32_t width, height;
    uint32_t x, y;
    uint32_t count;         // 1, or 2 with the mask
    bool mask_present;
    uint32_t pixel_offset;  // 4 (plain) or 8 (positioned)
};

void fill_template(_pixelinfo* templ, const grp_header* header) {
    templ->left = 0;
    templ->top = 0;
    templ->source_depth = 0;
    templ->reserved = 0;
    templ->transparent[3] = 0xFF;
    set_bitmap_header(templ, header->width, header->height, 8);
}

ERRCODE check_multi(bytestream& picture, bytestream& mask, grp_header* header, const char* file_name,
                    _callbackinfo* cb, _pixelinfo* templ) {
    header->mask_present = false;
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
    if (templ) fill_template(templ, header);
    r = read_c16_palette(c16, header->mode, templ);
    if (r != ERR_OK) return r;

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
        s.read(block + (size_t)(header->height - 1 - i) * stride, header->width);
    }
    *info_out = info;
    *bits_out = block;
    return ERR_OK;
}

ERRCODE decode_multi(bytestream& picture, bytestream& mask, const grp_header* header, _callbackinfo* cb,
                     const _pixelinfo* templ, _pixelinfo** infos, BYTE** bits) {
    progress_reporter reporter((int)(header->height * header->count), 16, cb);
    picture.seek((int32_t)header->pixel_offset, SEEK_FROM_START);
    ERRCODE r = read_rows(picture, header, templ, 0, &reporter, &infos[0], &bits[0]);
    if (r == ERR_OK && header->count >= 2) {
        _pixelinfo grey;
        memcpy(&grey, templ, sizeof(grey));
        for (int i = 0; i < 256; i++) grey.palette[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
        mask.seek(0, SEEK_FROM_START);
        r = read_rows(mask, header, &grey, (int)header->height, &reporter, &infos[1], &bits[1]);
    }
    return r;
}

}  // namespace

extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    grp_header header = {};
    read_expand_mode(&header.mode);
    bytestream picture(cb);
    bytestream mask(cb);
    ERRCODE r = ERR_OPEN;
    if (picture.open_handle_auto(file_name, file_handle, (uint32_t)offset))
        r = check_multi(picture, mask, &header, file_name, cb, nullptr);
    picture.close();
    mask.close();
    return r;
}

extern "C" VMX_EXPORT ERRCODE GetMultiPicture(const char* file_name, HANDLE file_handle, int offset, int* count,
                                              _pixelinfo*** infos, BYTE*** bits_list, _callbackinfo* cb) {
    grp_header header = {};
    read_expand_mode(&header.mode);
    bytestream picture(cb);
    bytestream mask(cb);
    if (!picture.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
        picture.close();
        return ERR_OPEN;
    }
    _pixelinfo templ = {};
    _pixelinfo** info_array = nullptr;
    BYTE** bits_array = nullptr;
    ERRCODE r = check_multi(picture, mask, &header, file_name, cb, &templ);
    if (r == ERR_OK) {
        info_array = (_pixelinfo**)heap_alloc_array(header.count, sizeof(void*));
        bits_array = (BYTE**)heap_alloc_array(header.count, sizeof(void*));
        r = info_array && bits_array ? decode_multi(picture, mask, &header, cb, &templ, info_array, bits_array)
                                     : ERR_NO_MEMORY;
    }
    picture.close();
    mask.close();
    if (r != ERR_OK) {
        free_pictures(info_array, bits_array, header.count);
        heap_free(info_array);
        heap_free(bits_array);
        return r;
    }
    *count = (int)header.count;
    *infos = info_array;
    *bits_list = bits_array;
    return ERR_OK;
}
