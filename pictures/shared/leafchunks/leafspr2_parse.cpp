// LeafSPR2 sprite files: the chunk chain, the frame starts and the cell records, checked into two tables.
//
//   index chunk (L1 = 36 C + 2 F + 34 bytes):
//     0   20-byte header, u32 at 12 = L1
//     24  u16 F (frame-start entries), 26 u16 C (cells)
//     32  u16 frame starts[F], then u16 equal to C
//     34 + 2 F   C cell records of 36 bytes: s16 x at 8, s16 y at 10, u16 w at 16, u16 h at 18,
//                u32 pixel offset at 24 (relative to the pixel data)
//   pixel chunk at L1: 20-byte header (u32 at 12 = D + 36), 16 bytes, D = sum of 2 w h bytes of pixels
//   end chunk: the last 20 bytes of the file
//
// Frame starts: the first is 0; an equal start is ignored, a larger one starts a new frame, a smaller one or
// one beyond C refuses the file; the last frame runs to C and is dropped when empty.
#include <climits>
#include <cstring>

#include "checked.h"
#include "le_loads.h"
#include "leafchunks.h"

namespace {

// Builds the frames from the F starts; false when the starts break the rule above.
bool read_frames(bytestream* s, uint32_t starts, uint32_t cells, leafspr2_frame* frames, uint32_t* frame_count) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < starts; i++) {
        const int v = (int)s->read_u16le();
        if (i == 0) {
            if (v != 0) return false;
            frames[0].first_cell = 0;
            n = 1;
            continue;
        }
        leafspr2_frame& current = frames[n - 1];
        if (v > (int)cells || v < current.first_cell) return false;
        if (v == current.first_cell) continue;
        current.cell_count = v - current.first_cell;
        // n <= i < starts: every entry opens at most one frame.
        frames[n].first_cell = v;
        n++;
    }
    if (s->read_u16le() != cells || n == 0) return false;
    frames[n - 1].cell_count = (int)cells - frames[n - 1].first_cell;
    if (frames[n - 1].cell_count == 0) n--;
    *frame_count = n;
    return n != 0;
}

// Reads the cell records and sums their pixel bytes into *data_size; false for a size out of range.
bool read_cells(bytestream* s, uint32_t count, leafspr2_cell* cells, uint64_t* data_size) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; i++) {
        BYTE record[36] = {};
        s->read(record, sizeof(record));
        leafspr2_cell& c = cells[i];
        c.x = (int16_t)load_u16le(record + 8);
        c.y = (int16_t)load_u16le(record + 10);
        const uint32_t w = load_u16le(record + 16);
        const uint32_t h = load_u16le(record + 18);
        if (w < 1 || w > 0x7FFF || h < 1 || h > 0x7FFF) return false;
        c.w = (int)w;
        c.h = (int)h;
        // Relative until the pixel chunk is known.
        c.offset = load_u32le(record + 24);
        total += 2 * (uint64_t)w * h;
    }
    *data_size = total;
    return true;
}

}  // namespace

void free_leafspr2_info(leafspr2_info* info) {
    heap_free(info->cells);
    heap_free(info->frames);
    info->cells = nullptr;
    info->frames = nullptr;
}

ERRCODE parse_leafspr2(bytestream* s, leafspr2_info* info) {
    memset(info, 0, sizeof(*info));
    const uint64_t size = s->size();
    if (size <= 32) return ERR_NOT_SUPPORTED;
    BYTE head[32];
    s->seek(0, SEEK_FROM_START);
    s->read(head, sizeof(head));
    const uint32_t index_length = load_u32le(head + 12);
    if (index_length <= 32 || index_length > size) return ERR_NOT_SUPPORTED;
    const uint32_t starts = load_u16le(head + 24);
    const uint32_t cell_count = load_u16le(head + 26);
    if (index_length != 36 * (uint64_t)cell_count + 2 * (uint64_t)starts + 34) return ERR_NOT_SUPPORTED;

    auto* cells = (leafspr2_cell*)heap_alloc_array(cell_count, sizeof(leafspr2_cell));
    auto* frames = (leafspr2_frame*)heap_alloc_array(starts, sizeof(leafspr2_frame));
    if (!cells || !frames) {
        heap_free(cells);
        heap_free(frames);
        return ERR_NO_MEMORY;
    }
    info->cells = cells;
    info->frames = frames;

    uint32_t frame_count = 0;
    uint64_t data_size = 0;
    bool ok = read_frames(s, starts, cell_count, frames, &frame_count) && read_cells(s, cell_count, cells, &data_size);

    // The pixel chunk: its length names D exactly, and the end chunk takes what is left, exactly 20 bytes.
    const uint64_t rest = size - index_length;
    const uint64_t pixel_offset = (uint64_t)index_length + 36;
    if (ok && rest > data_size + 36) {
        BYTE chunk[36];
        s->seek(index_length, SEEK_FROM_START);
        s->read(chunk, sizeof(chunk));
        ok = load_u32le(chunk + 12) == data_size + 36 && rest - (data_size + 36) == 20;
    } else {
        ok = false;
    }

    // Each cell's 2 w h bytes lie inside D; then its offset becomes absolute (at most the file size).
    for (uint32_t i = 0; ok && i < cell_count; i++) {
        const uint64_t relative = cells[i].offset;
        ok = range_fits(relative, 2 * (uint64_t)cells[i].w * (uint64_t)cells[i].h, data_size);
        cells[i].offset = (uint32_t)(pixel_offset + relative);
    }

    // Frame extents: positions are signed, so they are moved to the frame's smallest x and y, and the extents
    // (up to 0xFFFF + 0x7FFF) are taken in full ints; a narrower type would wrap and give a block smaller than
    // the cells drawn into it.
    for (uint32_t f = 0; ok && f < frame_count; f++) {
        leafspr2_frame& frame = frames[f];
        leafspr2_cell* first = cells + frame.first_cell;
        int min_x = INT_MAX, min_y = INT_MAX;
        for (int i = 0; i < frame.cell_count; i++) {
            if (first[i].x < min_x) min_x = first[i].x;
            if (first[i].y < min_y) min_y = first[i].y;
        }
        int width = 0, height = 0;
        for (int i = 0; i < frame.cell_count; i++) {
            first[i].x -= min_x;
            first[i].y -= min_y;
            if (first[i].x + first[i].w > width) width = first[i].x + first[i].w;
            if (first[i].y + first[i].h > height) height = first[i].y + first[i].h;
        }
        frame.left = min_x >= 0 ? min_x : 0;
        frame.top = min_y >= 0 ? min_y : 0;
        frame.width = width;
        frame.height = height;
    }

    if (!ok) {
        free_leafspr2_info(info);
        return ERR_NOT_SUPPORTED;
    }
    info->frame_count = frame_count;
    info->pixel_offset = (uint32_t)pixel_offset;
    return ERR_OK;
}
