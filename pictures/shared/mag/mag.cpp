// The MAG decoder, the "MAKI02" stream reader and the fill and decode hooks of the MAG plug-ins.
#include "mag.h"

#include <cstring>

#include "checked.h"
#include "progress.h"
#include "pixelinfo.h"

namespace {

// The 16 copy vectors: units to the left and lines up for each flag code (code 0 takes pixel data).
constexpr int32_t VECTOR_DX[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr int32_t VECTOR_DY[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};

constexpr int RING_LINES = 17;

// The next byte at p, or 0 once the loaded data is used up (p then stays where it is).
uint8_t next_byte(const uint8_t*& p, const uint8_t* end) {
    if (p >= end) return 0;
    return *p++;
}

}  // namespace

extern "C" VMX_EXPORT void magdata_init(magdata* m) {
    memset(m, 0, sizeof(*m));
    memcpy(m->vector_dx, VECTOR_DX, sizeof(VECTOR_DX));
    memcpy(m->vector_dy, VECTOR_DY, sizeof(VECTOR_DY));
}

extern "C" VMX_EXPORT void mag_lineexpand(magdata* m) {
    // The ring turns by pointers: the oldest buffer becomes the new line.
    uint8_t* recycled = m->lines[RING_LINES - 1];
    for (int k = RING_LINES - 1; k > 0; k--) m->lines[k] = m->lines[k - 1];
    m->lines[0] = recycled;

    int32_t flags = m->depth == 4 ? (m->width + 7) / 8 : (m->width + 3) / 4;
    // Every reader makes the width a whole number of unit groups, so 4 bytes per flag byte fit a line buffer;
    // the clamp only keeps a record made otherwise inside its buffers.
    if (flags > m->width / 4) flags = m->width / 4;

    for (int32_t i = 0; i < flags; i++) {
        if (m->flag_a_bits == 0) {
            m->flag_a_byte = next_byte(m->flag_a, m->data_end);
            m->flag_a_bits = 8;
        }
        if (m->flag_a_byte & 0x80) m->flag_line[i] ^= next_byte(m->flag_b, m->data_end);
        m->flag_a_byte = (uint8_t)(m->flag_a_byte << 1);
        m->flag_a_bits--;
    }

    uint8_t* line = m->lines[0];
    for (int32_t u = 0; u < 2 * flags; u++) {
        uint8_t f = m->flag_line[u / 2];
        int code = (u & 1) ? (f & 0x0F) : (f >> 4);
        uint8_t* dst = line + 2 * u;
        if (code == 0) {
            if (m->pixels < m->data_end && m->data_end - m->pixels >= 2) {
                dst[0] = m->pixels[0];
                dst[1] = m->pixels[1];
                m->pixels += 2;
            } else {
                dst[0] = dst[1] = 0;
            }
            continue;
        }
        int32_t from = u - m->vector_dx[code];
        if (from < 0) {
            // Left of the line's first unit: nothing to copy.
            dst[0] = dst[1] = 0;
            continue;
        }
        const uint8_t* src = m->lines[m->vector_dy[code]] + 2 * from;
        dst[0] = src[0];
        dst[1] = src[1];
    }
}

bool mag_alloc_lines(magdata& m) {
    m.line_block = heap_alloc_array(18, (uint64_t)(uint32_t)m.width);
    return m.line_block != nullptr;
}

void mag_free(magdata& m) {
    heap_free(m.data);
    heap_free(m.line_block);
    m.data = nullptr;
    m.line_block = nullptr;
    m.data_end = nullptr;
}

bool mag_load_data(bytestream& s, magdata& m, uint32_t header_start) {
    uint32_t total = s.size();
    m.data = heap_alloc(total);
    if (!m.data || !m.line_block) {
        mag_free(m);
        return false;
    }
    s.seek(header_start, SEEK_FROM_START);
    uint32_t loaded = header_start < total ? s.read(m.data, total - header_start) : 0;
    m.data_end = m.data + loaded;

    // Line k of the ring starts k widths in; the width is even in every reader.
    uint32_t pitch = (uint32_t)m.width & ~1u;
    for (int k = 0; k < RING_LINES; k++) m.lines[k] = m.line_block + (size_t)k * pitch;
    m.flag_line = m.lines[RING_LINES - 1] + m.width;
    memset(m.flag_line, 0, (size_t)m.width);
    m.flag_a_bits = 0;
    m.flag_a_byte = 0;
    return true;
}

bool read_mag_stream(bytestream& s, magdata& m, bool load, mag_end_order order, uint32_t screen_width,
                     uint32_t screen_height) {
    uint32_t total = s.size();
    magdata_init(&m);

    char signature[6];
    if (s.read(signature, 6) != 6 || memcmp(signature, "MAKI02", 6) != 0) return false;
    // Machine name, user name and comment run up to the first 0x1A.
    for (;;) {
        int16_t c = s.get_char();
        if (c < 0) return false;
        if (c == 0x1A) break;
    }
    uint32_t header = (uint32_t)s.tell();
    uint32_t rest = total - header;

    s.seek(3, SEEK_FROM_CURRENT);
    uint8_t mode = s.read_byte();
    m.depth = (mode & 0x80) ? 8 : 4;
    m.double_lines = mode & 1;
    uint32_t group = m.depth == 4 ? 8 : 4;

    uint32_t x_start = s.read_u16le();
    uint32_t y_start = s.read_u16le();
    uint32_t first_end = s.read_u16le();
    uint32_t second_end = s.read_u16le();
    uint32_t x_end = order == MAG_END_X_FIRST ? first_end : second_end;
    uint32_t y_end = order == MAG_END_X_FIRST ? second_end : first_end;

    uint32_t x0 = x_start / group * group;
    uint32_t x1 = x_end / group * group + group - 1;
    if (x0 > x1 || y_start > y_end) return false;
    m.x0 = (int32_t)x0;
    m.y0 = (int32_t)y_start;
    m.width = (int32_t)(x1 - x0 + 1);
    m.height = (int32_t)(y_end - y_start + 1);
    if (m.width == 0 || m.height == 0) return false;
    if (screen_width && x1 + 1 > screen_width) return false;
    if (screen_height && y_end + 1 > screen_height) return false;

    if (load && !mag_alloc_lines(m)) return false;

    uint32_t flag_a = s.read_u32le();
    uint32_t flag_b = s.read_u32le();
    s.read_u32le();  // flag B size
    uint32_t pixels = s.read_u32le();
    s.read_u32le();  // pixel data size
    uint32_t palette = (uint32_t)s.tell() - header;

    if (flag_a >= rest || flag_b >= rest || pixels >= rest) {
        mag_free(m);
        return false;
    }
    if (load) {
        if (!mag_load_data(s, m, header)) return false;
        m.flag_a = m.data + flag_a;
        m.flag_b = m.data + flag_b;
        m.pixels = m.data + pixels;
        m.palette = m.data + palette;
    }
    return true;
}

bool read_mag_header(bytestream& s, magdata& m, bool load) {
    return read_mag_stream(s, m, load, MAG_END_X_FIRST, 0, 0);
}

void mag_fill_pixelinfo(const magdata& m, _pixelinfo* info) {
    info->left = m.x0;
    info->top = m.y0;
    info->transparent[3] = 0xFF;
    fill_picture_header(info, m.width, m.double_lines ? m.height * 2 : m.height, m.depth, 0);

    // The palette lies inside the loaded data only as far as the file holds it; bytes it lacks read as 0.
    size_t avail = m.palette && m.palette < m.data_end ? (size_t)(m.data_end - m.palette) : 0;
    uint32_t entries = 1u << m.depth;
    for (uint32_t j = 0; j < entries; j++) {
        uint8_t grb[3];
        for (uint32_t c = 0; c < 3; c++) grb[c] = 3 * j + c < avail ? m.palette[3 * j + c] : 0;
        if (m.depth == 4)
            for (uint8_t& c : grb) c = (uint8_t)((c >> 4) * 0x11);
        info->palette[j].rgbGreen = grb[0];
        info->palette[j].rgbRed = grb[1];
        info->palette[j].rgbBlue = grb[2];
        info->palette[j].rgbReserved = 0;
    }
}

ERRCODE mag_decode_picture(magdata& m, const _pixelinfo* info, const _callbackinfo* cb, BYTE** bits,
                           bool first_line_at_bottom) {
    int32_t rows = info->header.biHeight;
    uint32_t row = 0, stride = 0;
    BYTE* block = nullptr;
    if (!row_bytes((uint32_t)m.width, (uint32_t)m.depth, &row, &stride)) return ERR_NO_MEMORY;
    ERRCODE r = alloc_pixel_block(m.width, rows, (uint32_t)m.depth, &block);
    if (r != ERR_OK) return r;

    progress_reporter reporter(m.height, 16, cb);
    int32_t copies = m.double_lines ? 2 : 1;
    int32_t out = 0;  // picture rows written so far
    for (int32_t i = 0; i < m.height; i++) {
        if (reporter.update(i, false)) {
            heap_free(block);
            return ERR_CANCELLED;
        }
        // Every line takes flag A bits. Once none are left the data has ended, and the lines still to come
        // would be made from zero bytes alone: the decode stops and they stay colour 0. This keeps the work
        // in proportion to the data, whatever size the header announces.
        if (m.flag_a_bits == 0 && m.flag_a >= m.data_end) break;
        mag_lineexpand(&m);
        for (int32_t c = 0; c < copies && out < rows; c++, out++) {
            BYTE* line = first_line_at_bottom ? block + (size_t)out * stride
                                              : bottom_up_row(block, stride, (uint32_t)rows, (uint32_t)out);
            memcpy(line, m.lines[0], row);
        }
    }
    *bits = block;
    return ERR_OK;
}
