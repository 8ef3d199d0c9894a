// SPR sprite files: a list of small tile maps drawn with the .CIP tiles and the .C16 palette beside the file.
//
//   u32 N            slot count
//   u32 offsets[N]   sprite record offsets from the file start; 0 is an empty slot (modes 1 and 2 only)
//   sprite record:   u16 w, u16 h (in tiles), 4 bytes not read, w x h u16 tile words, rows from the top
//
// Every non-empty slot becomes one 16 w x 16 h picture of 8 bits, in slot order; slots may name one record
// many times. Failures: a companion the host does not have, any size, count, offset or word test, or a file too
// large to hold, ERR_NOT_SUPPORTED; a companion that cannot be opened, ERR_OPEN; pictures that together pass
// 2 GiB - 1 bytes, or tiles, the list of records to test or a picture that cannot be had, ERR_NO_MEMORY;
// ERR_CANCELLED.
#include <algorithm>
#include <climits>
#include <cstring>

#include "frames.h"
#include "le_loads.h"
#include "leaf_tiles.h"

namespace {

struct spr_header {
    BYTE* map = nullptr;  // the whole file; null until read
    uint32_t slot_count = 0;
    uint32_t count = 0;       // pictures: the non-empty slots
    uint64_t total_rows = 0;  // sum of h over the pictures; may pass what an int holds
    int mode = 0;
    tileset tiles = {};
    _pixelinfo templ = {};    // the palette from the .C16

    spr_header() = default;
    spr_header(const spr_header&) = delete;
    spr_header& operator=(const spr_header&) = delete;
    ~spr_header() {
        heap_free(map);
        heap_free(tiles.tiles);
    }
};

// Mode 0 tests every tile word of every record. Many slots may name one large record, or records that overlap,
// so each word of the map is tested once however many records hold it: the records in order of offset, each from
// where those before it already reached (apart for words at even and at odd offsets, which share no word). Every
// slot is in use in mode 0, and the slot test has put each record inside the map.
ERRCODE check_record_words(const spr_header* header) {
    const uint32_t n = header->slot_count;
    auto* offsets = (uint32_t*)heap_alloc_array(n, sizeof(uint32_t));
    if (!offsets) return ERR_NO_MEMORY;
    for (uint32_t i = 0; i < n; i++) offsets[i] = load_u32le(header->map + 4 + 4 * (size_t)i);
    std::sort(offsets, offsets + n);
    uint64_t tested_to[2] = {0, 0};  // by the parity of the words' offsets
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; i++) {
        const BYTE* record = header->map + offsets[i];
        const uint64_t first = (uint64_t)offsets[i] + 8;
        const uint64_t end = first + 2 * (uint64_t)load_u16le(record) * load_u16le(record + 2);
        uint64_t& reached = tested_to[offsets[i] & 1];
        for (uint64_t at = std::max(first, reached); at < end && ok; at += 2)
            ok = tile_word_valid(&header->tiles, load_u16le(header->map + at));
        reached = std::max(reached, end);
    }
    heap_free(offsets);
    return ok ? ERR_OK : ERR_NOT_SUPPORTED;
}

ERRCODE check_spr_slots(bytestream& s, spr_header* header) {
    s.seek(0, SEEK_FROM_START);
    const uint64_t size = s.size();
    if (size <= 8) return ERR_NOT_SUPPORTED;
    const uint32_t slots = s.read_u32le();
    // 64 bits: 4 N + 4 wraps to a small number for N from 0x40000000 on.
    const uint64_t table_end = 4 * (uint64_t)slots + 4;
    if (slots == 0 || table_end >= size) return ERR_NOT_SUPPORTED;
    header->slot_count = slots;

    // Offsets are 64 bits wide here: offset + 8 would wrap in 32.
    auto slot_offset_ok = [&](uint64_t offset) { return offset >= table_end && offset + 8 < size; };
    uint32_t pictures = 0;
    for (uint32_t i = 0; i < slots; i++) {
        const uint64_t offset = s.read_u32le();
        if (offset == 0 && header->mode != 0) continue;
        if (!slot_offset_ok(offset)) return ERR_NOT_SUPPORTED;
        pictures++;
    }
    if (pictures == 0) return ERR_NOT_SUPPORTED;

    header->map = heap_alloc(size);
    if (!header->map) return ERR_NOT_SUPPORTED;
    s.seek(0, SEEK_FROM_START);
    // The decode reads the copy, and the file may have changed since the slots were read (a file being written,
    // one on a share): every test above is made again on the copy, and the pictures are counted there.
    bool ok = s.read(header->map, (uint32_t)size) == size;
    uint64_t total_rows = 0;
    pictures = 0;
    for (uint32_t i = 0; i < slots && ok; i++) {
        const uint64_t offset = load_u32le(header->map + 4 + 4 * (size_t)i);
        if (offset == 0 && header->mode != 0) continue;
        ok = slot_offset_ok(offset);
        if (!ok) break;
        const BYTE* record = header->map + offset;
        const uint32_t w = load_u16le(record);
        const uint32_t h = load_u16le(record + 2);
        uint64_t words;
        // w x h u16 words from the foundation's checked arithmetic: 2 w h overflows 32 bits.
        ok = w != 0 && h != 0 && checked_mul((uint64_t)w * h, 2, &words) && range_fits(offset + 8, words, size);
        total_rows += h;
        pictures++;
    }
    ERRCODE r = ok && pictures != 0 ? ERR_OK : ERR_NOT_SUPPORTED;
    if (r == ERR_OK && header->mode == 0) r = check_record_words(header);
    if (r != ERR_OK) {
        heap_free(header->map);
        header->map = nullptr;
        return r;
    }
    header->count = pictures;
    header->total_rows = total_rows;
    return ERR_OK;
}

// The companions are read, and the tiles loaded, for IsSupported too: the multi-picture check cannot tell
// the two requests apart.
ERRCODE check_spr(bytestream& s, spr_header* header) {
    clear_tileset(&header->tiles);
    read_expand_mode(&header->mode);
    ERRCODE r = read_tile_companions(s.input_path(), header->mode, header->mode == 0 ? 1024 : 0x4000,
                                     s.callback_info(), &header->templ, &header->tiles);
    return r != ERR_OK ? r : check_spr_slots(s, header);
}

int clamp_int(uint64_t v) { return v > INT_MAX ? INT_MAX : (int)v; }

ERRCODE decode_sprites(bytestream& s, const spr_header* header, const _pixelinfo* templ, _callbackinfo* cb,
                     _pixelinfo** infos, BYTE** bits) {
    progress_reporter reporter(clamp_int(header->total_rows), 16, cb);
    uint64_t rows_done = 0;
    uint32_t k = 0;
    ERRCODE r = ERR_OK;
    for (uint32_t i = 0; i < header->slot_count && r == ERR_OK; i++) {
        if (reporter.update(clamp_int(rows_done), false)) {
            r = ERR_CANCELLED;
            break;
        }
        const uint32_t offset = load_u32le(header->map + 4 + 4 * (size_t)i);
        if (offset == 0) continue;
        const BYTE* record = header->map + offset;
        const uint32_t w = load_u16le(record);
        const uint32_t h = load_u16le(record + 2);

        auto* info = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
        if (!info) {
            r = ERR_NO_MEMORY;
            break;
        }
        memcpy(info, templ, sizeof(_pixelinfo));
        info->left = 0;
        info->top = 0;
        info->transparent[0] = info->transparent[1] = info->transparent[2] = 0;
        info->transparent[3] = 0xFF;
        fill_picture_header(info, (TILE_SIDE * w), (TILE_SIDE * h), 8, 0);

        BYTE* block;
        uint32_t stride, block_size;
        r = alloc_pixel_block(TILE_SIDE * w, TILE_SIDE * h, 8, &block, &stride, &block_size);
        if (r != ERR_OK) {
            heap_free(info);
            break;
        }
        // The slot test made the record's w x h words lie inside the map; the block is 16 h rows of 16 w.
        if (blit_tiles(block + (size_t)block_size - stride, (int)stride, &header->tiles, w, h, record + 8,
                       clamp_int(rows_done), &reporter) != ERR_OK) {
            heap_free(block);
            heap_free(info);
            r = ERR_CANCELLED;
            break;
        }
        infos[k] = info;
        bits[k] = block;
        k++;
        rows_done += h;
    }
    return r;
}

struct spr_format {
    using header_type = spr_header;

    static ERRCODE check_multi(bytestream& s, spr_header& header) { return check_spr(s, &header); }
    static ERRCODE decode_multi(bytestream& s, spr_header& header, _callbackinfo* cb, _pixelinfo** infos,
                                BYTE** bits) {
        return decode_sprites(s, &header, &header.templ, cb, infos, bits);
    }
};

}  // namespace

VMX_MULTI_EXPORTS(spr_format)
