// The inverted-LZSS row decoders.
#include "leafrows.h"

#include "checked.h"
#include "lzss.h"
#include "pixelinfo.h"

namespace {

constexpr uint32_t ring_size = 4096;

// The decoded bytes one at a time. Each byte goes to the caller's row as it is produced and into the ring as
// history, so a row longer than the ring comes out whole.
class inverted_lzss_source {
public:
    explicit inverted_lzss_source(bytestream* s_) : s(s_) {}

    BYTE next() {
        if (copy_left == 0) {
            if (flag_bits == 0) {
                flags = (BYTE)~s->read_byte();
                flag_bits = 8;
            }
            bool literal = (flags & 0x80) != 0;
            flags = (BYTE)(flags << 1);
            flag_bits--;
            if (literal) return store((BYTE)~s->read_byte());
            uint32_t r = (uint16_t)~s->read_u16le();
            copy_from = r >> 4;
            copy_left = (r & 15) + 3;
        }
        BYTE v = ring[copy_from];
        copy_from = (copy_from + 1) & (ring_size - 1);
        copy_left--;
        return store(v);
    }

    // The data has ended between tokens and the flag bits still to use are literals: from here on every code byte
    // reads as 0, so every flag is a literal and every byte would decode to 0xFF, made from nothing.
    bool ended() const {
        const bool literal_flags = (BYTE)(flags | (0xFF >> flag_bits)) == 0xFF;
        return copy_left == 0 && literal_flags && s->remaining() <= 0;
    }

private:
    BYTE store(BYTE v) {
        ring[w] = v;
        w = (w + 1) & (ring_size - 1);
        return v;
    }

    bytestream* s;
    BYTE ring[ring_size] = {};
    uint32_t w = LZSS_RING_START;
    BYTE flags = 0;
    int flag_bits = 0;
    uint32_t copy_from = 0;
    uint32_t copy_left = 0;
};

uint32_t stride_of(uint64_t width, uint32_t bits) {
    uint64_t row, stride;
    row_sizes(width, bits, &row, &stride);
    return (uint32_t)stride;
}

BYTE widen5(uint32_t v) { return (BYTE)((v & 31) * 255 / 31); }

template <class Row>
int decode_rows(bytestream* s, progress_reporter* reporter, int first_step, unsigned rows, BYTE* block,
                uint32_t stride, bool top_down, Row row_out) {
    inverted_lzss_source src(s);
    // A few bytes may announce a large picture. Once the data has ended, the decode stops after the row in
    // hand and the rows still to come stay as the zeroed block has them, so the work and the memory written
    // follow the data.
    for (unsigned i = 0; i < rows; i++) {
        if (reporter->update(first_step + (int)i, false)) return 1;
        row_out(src, top_down ? bottom_up_row(block, stride, rows, i) : block + (size_t)i * stride);
        if (src.ended()) break;
    }
    return 0;
}

}  // namespace

int inverted_lzss_rows8(bytestream* s, progress_reporter* reporter, int first_step, unsigned width, unsigned rows,
                        BYTE* block, bool top_down) {
    return decode_rows(s, reporter, first_step, rows, block, stride_of(width, 8), top_down,
                       [width](inverted_lzss_source& src, BYTE* row) {
                           for (unsigned x = 0; x < width; x++) row[x] = src.next();
                       });
}

int inverted_lzss_rows555(bytestream* s, progress_reporter* reporter, int first_step, unsigned width, unsigned rows,
                          BYTE* block, bool top_down) {
    return decode_rows(s, reporter, first_step, rows, block, stride_of(width, 24), top_down,
                       [width](inverted_lzss_source& src, BYTE* row) {
                           for (unsigned x = 0; x < width; x++) {
                               uint32_t low = src.next();
                               uint32_t word = low | (uint32_t)src.next() << 8;
                               row[3 * x] = widen5(word);
                               row[3 * x + 1] = widen5(word >> 5);
                               row[3 * x + 2] = widen5(word >> 10);
                           }
                       });
}

ERRCODE inverted_lzss_picture(bytestream& s, const _pixelinfo* info, bool rgb555, _callbackinfo* cb, BYTE** bits) {
    uint32_t width = (uint32_t)info->header.biWidth;
    uint32_t height = (uint32_t)info->header.biHeight;
    BYTE* block;
    ERRCODE r = alloc_pixel_block(width, height, rgb555 ? 24 : 8, &block);
    if (r != ERR_OK) return r;
    progress_reporter reporter((int)height, 16, cb);
    int cancelled = rgb555 ? inverted_lzss_rows555(&s, &reporter, 0, width, height, block, false)
                           : inverted_lzss_rows8(&s, &reporter, 0, width, height, block, false);
    if (cancelled) {
        heap_free(block);
        return ERR_CANCELLED;
    }
    *bits = block;
    return ERR_OK;
}
