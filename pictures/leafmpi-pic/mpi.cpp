// MPI tile maps: a grid of tile words drawn with the .CIP tiles and the .C16 palette beside the file.
//
//   u16 C       map width in tiles (>= 1)
//   u16 R       map height in tiles (>= 1)
//   u16 words   C x R tile words, map rows from the top; the file is exactly 4 + 2 C R bytes
//
// The picture is 16 C x 16 R pixels of 8 bits. Failures: a companion the host does not have, or any size,
// count or word test, ERR_NOT_SUPPORTED; a companion that cannot be opened, ERR_OPEN.
#include <cstring>

#include "checked.h"
#include "leaf_tiles.h"
#include "pixelinfo.h"

namespace {

constexpr uint32_t MPI_TILE_LIMIT = 1024;  // in every mode, unlike the sprite reader

struct mpi_header {
    BYTE* map;  // the whole file; null until the map test passes
    uint32_t width, height;
    int mode;
    tileset tiles;
};

void free_mpi_header(mpi_header* header) {
    heap_free(header->map);
    heap_free(header->tiles.tiles);
    header->map = nullptr;
    header->tiles.tiles = nullptr;
}

ERRCODE check_mpi_map(bytestream& s, mpi_header* header) {
    s.seek(0, SEEK_FROM_START);
    const uint32_t size = s.size();
    if (size <= 6) return ERR_NOT_SUPPORTED;
    const uint32_t columns = s.read_u16le();
    const uint32_t rows = s.read_u16le();
    if (columns == 0 || rows == 0) return ERR_NOT_SUPPORTED;
    // In 32 bits 2 C R + 4 wraps for large maps and would let a small file through.
    if ((uint64_t)size != 2 * (uint64_t)columns * rows + 4) return ERR_NOT_SUPPORTED;

    header->map = heap_alloc(size);
    if (!header->map) return ERR_NO_MEMORY;
    s.seek(0, SEEK_FROM_START);
    s.read(header->map, size);
    header->width = TILE_SIDE * columns;
    header->height = TILE_SIDE * rows;

    if (header->mode == 0) {
        const BYTE* words = header->map + 4;
        for (uint32_t i = 0; i < size - 4; i += 2) {
            if (!tile_word_valid(&header->tiles, (uint16_t)(words[i] | words[i + 1] << 8))) {
                heap_free(header->map);
                header->map = nullptr;
                return ERR_NOT_SUPPORTED;
            }
        }
    }
    return ERR_OK;
}

ERRCODE check_picture(bytestream& s, mpi_header* header, const char* file_name, _callbackinfo* cb,
                      _pixelinfo* info) {
    header->map = nullptr;
    header->tiles.tiles = nullptr;

    ERRCODE r = read_tile_companions(file_name, header->mode, MPI_TILE_LIMIT, cb, info, &header->tiles);
    return r != ERR_OK ? r : check_mpi_map(s, header);
}

ERRCODE decode_picture(bytestream& s, mpi_header* header, _pixelinfo* info, _callbackinfo* cb, BYTE** pixels) {
    info->left = 0;
    info->top = 0;
    info->source_depth = 0;
    info->reserved = 0;
    info->transparent[3] = 0xFF;
    set_bitmap_header(info, header->width, header->height, 8);

    BYTE* block;
    uint32_t stride, block_size;
    ERRCODE r = alloc_pixel_block(header->width, header->height, 8, &block, &stride, &block_size);
    if (r != ERR_OK) return r;

    // The map test made the words exactly C x R, and the block is 16 R rows of stride 16 C.
    const unsigned columns = header->width / TILE_SIDE;
    const unsigned rows = header->height / TILE_SIDE;
    progress_reporter reporter((int)rows, 16, cb);
    if (blit_tiles(block + (size_t)block_size - stride, (int)stride, &header->tiles, columns, rows,
                   header->map + 4, 0, &reporter) != ERR_OK) {
        heap_free(block);
        return ERR_CANCELLED;
    }
    *pixels = block;
    return ERR_OK;
}

}  // namespace

extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb) {
    mpi_header header = {};
    clear_tileset(&header.tiles);
    read_expand_mode(&header.mode);
    bytestream s(cb);
    ERRCODE r = ERR_OPEN;
    if (s.open_handle_auto(file_name, file_handle, (uint32_t)offset))
        r = check_picture(s, &header, file_name, cb, nullptr);
    s.close();
    free_mpi_header(&header);
    return r;
}

extern "C" VMX_EXPORT ERRCODE GetPicture(const char* file_name, HANDLE file_handle, int offset, _pixelinfo** info,
                                         BYTE** bits, _callbackinfo* cb) {
    mpi_header header = {};
    clear_tileset(&header.tiles);
    read_expand_mode(&header.mode);
    bytestream s(cb);
    if (!s.open_handle_auto(file_name, file_handle, (uint32_t)offset)) {
        s.close();
        return ERR_OPEN;
    }
    auto* pixelinfo = (_pixelinfo*)heap_alloc(sizeof(_pixelinfo));
    if (!pixelinfo) {
        s.close();
        return ERR_NO_MEMORY;
    }
    BYTE* pixels = nullptr;
    ERRCODE r = check_picture(s, &header, file_name, cb, pixelinfo);
    if (r == ERR_OK) r = decode_picture(s, &header, pixelinfo, cb, &pixels);
    s.close();
    free_mpi_header(&header);
    if (r != ERR_OK) {
        heap_free(pixelinfo);
        return r;
    }
    *info = pixelinfo;
    *bits = pixels;
    return ERR_OK;
}
