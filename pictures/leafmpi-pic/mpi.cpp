// MPI tile maps: a grid of tile words drawn with the .CIP tiles and the .C16 palette beside the file.
//
//   u16 C       map width in tiles (>= 1)
//   u16 R       map height in tiles (>= 1)
//   u16 words   C x R tile words, map rows from the top; the file is exactly 4 + 2 C R bytes
//
// The picture is 16 C x 16 R pixels of 8 bits. Failures: a companion the host does not have, or any size,
// count or word test, ERR_NOT_SUPPORTED; a companion that cannot be opened, ERR_OPEN.
#include <cstring>

#include "frames.h"
#include "le_loads.h"
#include "leaf_tiles.h"

namespace {

constexpr uint32_t MPI_TILE_LIMIT = 1024;  // in every mode, unlike the sprite reader

struct mpi_header {
    BYTE* map = nullptr;  // the whole file; null until the map test passes
    uint32_t width = 0, height = 0;
    int mode = 0;
    tileset tiles = {};

    mpi_header() = default;
    mpi_header(const mpi_header&) = delete;
    mpi_header& operator=(const mpi_header&) = delete;
    ~mpi_header() {
        heap_free(map);
        heap_free(tiles.tiles);
    }
};

ERRCODE check_mpi_map(bytestream& s, mpi_header& header) {
    s.seek(0, SEEK_FROM_START);
    const uint32_t size = s.size();
    if (size <= 6) return ERR_NOT_SUPPORTED;
    const uint32_t columns = s.read_u16le();
    const uint32_t rows = s.read_u16le();
    if (columns == 0 || rows == 0) return ERR_NOT_SUPPORTED;
    // In 32 bits 2 C R + 4 wraps for large maps and would let a small file through.
    if ((uint64_t)size != 2 * (uint64_t)columns * rows + 4) return ERR_NOT_SUPPORTED;

    header.map = heap_alloc(size);
    if (!header.map) return ERR_NO_MEMORY;
    s.seek(0, SEEK_FROM_START);
    s.read(header.map, size);
    header.width = TILE_SIDE * columns;
    header.height = TILE_SIDE * rows;

    if (header.mode == 0) {
        const BYTE* words = header.map + 4;
        for (uint32_t i = 0; i < size - 4; i += 2)
            if (!tile_word_valid(&header.tiles, load_u16le(words + i))) return ERR_NOT_SUPPORTED;
    }
    return ERR_OK;
}

struct mpi_format {
    using header_type = mpi_header;

    static ERRCODE check_picture(bytestream& s, mpi_header& header, _pixelinfo* info) {
        clear_tileset(&header.tiles);
        read_expand_mode(&header.mode);
        ERRCODE r = read_tile_companions(s.input_path(), header.mode, MPI_TILE_LIMIT, s.callback_info(), info,
                                         &header.tiles);
        return r != ERR_OK ? r : check_mpi_map(s, header);
    }

    static void fill_pixelinfo(bytestream&, mpi_header& header, _pixelinfo* info) {
        info->transparent[3] = 0xFF;
        fill_picture_header(info, header.width, header.height, 8, 0);
    }

    static ERRCODE decode_picture(bytestream&, mpi_header& header, _pixelinfo*, _callbackinfo* cb, BYTE** pixels) {
        BYTE* block;
        uint32_t stride, block_size;
        ERRCODE r = alloc_pixel_block(header.width, header.height, 8, &block, &stride, &block_size);
        if (r != ERR_OK) return r;

        // The map test made the words exactly C x R, and the block is 16 R rows of stride 16 C.
        const unsigned columns = header.width / TILE_SIDE;
        const unsigned rows = header.height / TILE_SIDE;
        progress_reporter reporter((int)rows, 16, cb);
        if (blit_tiles(block + (size_t)block_size - stride, (int)stride, &header.tiles, columns, rows,
                       header.map + 4, 0, &reporter) != ERR_OK) {
            heap_free(block);
            return ERR_CANCELLED;
        }
        *pixels = block;
        return ERR_OK;
    }
};

}  // namespace

VMX_PICTURE_EXPORTS(mpi_format)
