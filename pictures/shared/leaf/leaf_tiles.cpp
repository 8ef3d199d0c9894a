// The Leaf tile sets: ExpandMode, the .C16 and .CIP companions and the tile blitter.
#include "leaf_tiles.h"

#include <climits>
#include <cstring>

#include "checked.h"
#include "le_loads.h"
#include "shortcut.h"

void read_expand_mode(int* out) {
    *out = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, EXPAND_MODE_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LSTATUS status = RegQueryValueExA(key, "ExpandMode", nullptr, &type, (BYTE*)&value, &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value <= 2) *out = (int)value;
}

void clear_tileset(tileset* set) { memset(set, 0, sizeof(*set)); }

void init_tileset(tileset* set, int mode, uint16_t count) {
    set->tile_count = count;
    if (mode == 0) {
        set->orientation_shift = 10;
        set->max_tiles = 1024;
        set->index_mask = 0x3FF;
        set->word_mask = 0xFFF;
    } else {
        set->orientation_shift = 14;
        set->max_tiles = 0x4000;
        set->index_mask = 0x3FFF;
        set->word_mask = 0xFFFF;
    }
}

bool tile_word_valid(const tileset* set, uint16_t word) {
    return (word & ~set->word_mask) == 0 && (word & set->index_mask) <= set->tile_count;
}

int blit_tiles(BYTE* top_row, int stride, const tileset* set, unsigned columns, unsigned rows, const BYTE* words,
               int first_step, progress_reporter* reporter) {
    const ptrdiff_t pitch = stride;
    for (unsigned i = 0; i < rows; i++) {
        // The sprite reader's running row count may pass what an int holds; the host only sees a clamped value.
        int64_t step = (int64_t)first_step + i;
        if (reporter->update(step > INT_MAX ? INT_MAX : (int)step, false)) return ERR_CANCELLED;
        // Row pointers are computed from the top each time, so none ever points below the block.
        BYTE* cell_top = top_row - (ptrdiff_t)i * TILE_SIDE * pitch;
        for (unsigned j = 0; j < columns; j++, words += 2) {
            const unsigned word = load_u16le(words);
            const unsigned masked = word & set->word_mask;
            const unsigned index = masked & set->index_mask;
            const unsigned orientation = masked >> set->orientation_shift;
            if (index < 1 || index > set->tile_count || !set->tiles) continue;
            const BYTE* tile = set->tiles + (size_t)(index - 1) * TILE_BYTES;
            BYTE* cell = cell_top + (size_t)j * TILE_SIDE;
            for (unsigned k = 0; k < TILE_SIDE; k++) {
                const unsigned y = (orientation & 2) ? TILE_SIDE - 1 - k : k;
                const BYTE* src = tile + k * TILE_SIDE;
                BYTE* dst = cell - (ptrdiff_t)y * pitch;
                if (orientation & 1) {
                    for (unsigned x = 0; x < TILE_SIDE; x++) dst[TILE_SIDE - 1 - x] = src[x];
                } else {
                    memcpy(dst, src, TILE_SIDE);
                }
            }
        }
    }
    return ERR_OK;
}

namespace {

// The path the host is asked for: file_name's drive, folder and base name with `extension`, into wanted
// (PATH_BUFFER bytes). False when it does not fit (the host hands back at most PATH_BUFFER - 1 bytes) or when the
// path splitter cuts a part of file_name (a folder part of more than _MAX_DIR - 1 bytes): the cut folder loses its
// last separator and would name a file in the folder above.
bool wanted_companion(char* wanted, const char* file_name, const char* extension) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    const size_t length = strlen(file_name);
    if (length >= PATH_BUFFER) return false;
    _splitpath(file_name, drive, dir, fname, ext);
    if (strlen(drive) + strlen(dir) + strlen(fname) + strlen(ext) != length) return false;
    return format_bounded(wanted, PATH_BUFFER, "%s%s%s%s", drive, dir, fname, extension);
}

}  // namespace

bool companion_path_fits(const char* file_name, const char* extension) {
    char wanted[PATH_BUFFER];
    return !file_name || wanted_companion(wanted, file_name, extension);
}

ERRCODE open_companion(bytestream& s, const char* file_name, const char* extension, _callbackinfo* cb) {
    char wanted[PATH_BUFFER];
    char found[PATH_BUFFER] = {};
    if (!file_name) return ERR_NOT_SUPPORTED;
    if (!wanted_companion(wanted, file_name, extension)) return ERR_OPEN;
    if (!call_find_companion(wanted, found, cb)) return ERR_NOT_SUPPORTED;
    // The host promises at most 259 characters; one that fills the buffer still gets its end here.
    found[PATH_BUFFER - 1] = '\0';
    if (!s.open_file_resolve(found, GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE)) {
        s.close();
        return ERR_OPEN;
    }
    return ERR_OK;
}

ERRCODE read_c16_palette(bytestream& c16, int mode, _pixelinfo* info) {
    const uint32_t size = c16.size();
    ERRCODE r = ERR_NOT_SUPPORTED;
    c16.seek(0, SEEK_FROM_START);
    // 1 to 256 entries of four bytes after the count.
    if (size >= 6 && size <= 1026 && size % 4 == 2 && c16.read_u16le() == (size - 2) / 4) {
        r = ERR_OK;
        if (info) {
            BYTE entries[1024] = {};
            const uint32_t n = (size - 2) / 4;
            c16.read(entries, n * 4);
            memset(info->palette, 0, sizeof(info->palette));
            for (uint32_t i = 0; i < n; i++) {
                const BYTE* e = entries + i * 4;
                RGBQUAD& q = info->palette[e[0]];
                q.rgbRed = mode == 0 ? e[1] : e[3];
                q.rgbGreen = e[2];
                q.rgbBlue = mode == 0 ? e[3] : e[1];
                q.rgbReserved = 0;
            }
        }
    }
    c16.close();
    return r;
}

ERRCODE read_cip_tiles(bytestream& cip, int mode, uint32_t limit, tileset* set, bool load) {
    const uint32_t size = cip.size();
    ERRCODE r = ERR_NOT_SUPPORTED;
    cip.seek(0, SEEK_FROM_START);
    if (size > 257 && size % TILE_BYTES == 2) {
        init_tileset(set, mode, cip.read_u16le());
        const uint32_t count = set->tile_count;
        if (count >= 1 && count <= limit && count == (size - 2) / TILE_BYTES) {
            r = ERR_OK;
            if (load) {
                set->tiles = heap_alloc(size - 2);
                if (set->tiles)
                    cip.read(set->tiles, size - 2);
                else
                    r = ERR_NO_MEMORY;
            }
        }
    }
    cip.close();
    return r;
}

ERRCODE read_tile_companions(const char* file_name, int mode, uint32_t tile_limit, _callbackinfo* cb, _pixelinfo* info,
                             tileset* set) {
    bytestream companion(cb);
    ERRCODE r = open_companion(companion, file_name, ".C16", cb);
    if (r == ERR_OK) r = read_c16_palette(companion, mode, info);
    if (r != ERR_OK) return r;
    r = open_companion(companion, file_name, ".CIP", cb);
    if (r == ERR_OK) r = read_cip_tiles(companion, mode, tile_limit, set, info != nullptr);
    return r;
}
