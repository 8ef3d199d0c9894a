// The Leaf tile sets shared by the tile-map, sprite and picture readers: the ExpandMode setting, the .C16
// palette and .CIP tile companions, and the tile blitter.
//
// .C16  u16 count N, then N entries of (palette index, c1, c2, c3); 6..1026 bytes, size = 4 N + 2.
// .CIP  u16 count T, then T tiles of 16 x 16 bytes, rows from the top; size = 256 T + 2.
// Tile word (u16 LE, one per 16 x 16 cell): mode 0 index in bits 0-9, orientation in bits 10-11, bits 12-15
// zero; modes 1 and 2 index in bits 0-13, orientation in bits 14-15. Orientation bit 0 mirrors left-right,
// bit 1 top-bottom; index 0 is an empty cell.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "progress.h"

struct tileset {
    BYTE* tiles;                // tile_count tiles of 256 bytes; null while not loaded
    int32_t orientation_shift;  // 10 (mode 0) or 14 (modes 1, 2)
    uint16_t tile_count;        // tiles in the .CIP file
    uint16_t max_tiles;         // 1024 (mode 0) or 0x4000 (modes 1, 2)
    uint16_t index_mask;        // 0x3FF or 0x3FFF
    uint16_t word_mask;         // 0xFFF or 0xFFFF
};

constexpr uint32_t TILE_SIDE = 16;
constexpr uint32_t TILE_BYTES = TILE_SIDE * TILE_SIDE;

// The Leaf archive plug-in's key under HKEY_CURRENT_USER, which holds its "ExpandMode" setting.
constexpr char EXPAND_MODE_KEY[] = "Software\\Tessaroon\\leafpak2-arc";

// The "ExpandMode" setting: 0, 1 or 2; every other registry state reads as 0.
void read_expand_mode(int* out);

void clear_tileset(tileset* set);
// Mode 0 gives the narrow word layout, any other mode the wide one.
void init_tileset(tileset* set, int mode, uint16_t count);

// The mode-0 map test: no bits above the word mask, and an index of at most tile_count (0 passes).
bool tile_word_valid(const tileset* set, uint16_t word);

// Draws columns x rows tile words (little-endian byte pairs, map rows one after the other) into an 8-bit
// bottom-up block. top_row is the block row of the top image row (the last row in memory), stride its row
// length. The caller guarantees what this does not check: stride >= 16 columns, 16 rows block rows at and
// below top_row, and 2 columns rows bytes of words. Tiles are drawn only when their index lies in
// 1..tile_count of a loaded set. Returns ERR_OK, or ERR_CANCELLED when the reporter is told to stop.
int blit_tiles(BYTE* top_row, int stride, const tileset* set, unsigned columns, unsigned rows, const BYTE* words,
               int first_step, progress_reporter* reporter);

// Asks the host for the file beside file_name with the given extension (".C16", ".CIP", ".MSK", ".HED", ".LST")
// and opens it on s, resolving a shortcut there too. ERR_NOT_SUPPORTED when there is no file_name or the host has
// no such file, ERR_OPEN when it cannot be opened (s is then closed) or its path cannot be asked for
// (companion_path_fits).
ERRCODE open_companion(bytestream& s, const char* file_name, const char* extension, _callbackinfo* cb);

// Whether the companion's path fits what the host's find_companion hands back, at most 259 bytes, and is formed
// from file_name whole: the path splitter keeps a folder of at most 255 bytes. On Linux an input's path or folder
// may be longer; such an input cannot be read with its companion, and is refused with ERR_OPEN before anything is
// read, so that a host can say the path is too long rather than that the format is unknown. True for a null
// file_name (no path, nothing too long).
bool companion_path_fits(const char* file_name, const char* extension);

// Tests an open .C16 companion and, with info, fills info's palette by the mode (all 256 entries zeroed
// first). Closes the companion. ERR_OK or ERR_NOT_SUPPORTED.
ERRCODE read_c16_palette(bytestream& c16, int mode, _pixelinfo* info);

// Tests an open .CIP companion: init_tileset with its count, which must be 1..limit and match the size. With
// load, reads the tiles into set->tiles. Closes the companion. ERR_OK, ERR_NOT_SUPPORTED or ERR_NO_MEMORY.
ERRCODE read_cip_tiles(bytestream& cip, int mode, uint32_t limit, tileset* set, bool load);

// Both companions of a tile map: the ".C16" palette into info (when given) and the ".CIP" tiles into set (loaded
// when info is given). The first code other than ERR_OK of the steps above.
ERRCODE read_tile_companions(const char* file_name, int mode, uint32_t tile_limit, _callbackinfo* cb, _pixelinfo* info,
                             tileset* set);
