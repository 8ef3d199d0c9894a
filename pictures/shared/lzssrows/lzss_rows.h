// LZSS over a 4096-byte ring, unpacked a piece at a time: a picture asks for its rows one after the other.
//
// The code is the generic one of lzss.h: a flag byte gives eight items from bit 0 up (flags stored complemented
// when asked), a 1 bit is a literal byte, a 0 bit a two-byte reference in one of the three layouts (`mode`). The
// ring, the flag bits not yet used and the rest of a reference that did not fit in the last piece carry on to the
// next piece, so a reference may run across a row end, and a picture stops in the middle of one once its last row
// is full. Nothing is read past `packed_size` bytes: once the data has ended, pieces come up short and whatever
// was not produced is left as it was.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "lzss.h"

// A reference's ring source and length in one of the layouts (`mode` 0, 1 or 2; the caller has refused any
// other); pos is the ring position the copy will write first (layout 1 counts back from it).
struct lzss_reference {
    uint32_t source;
    uint32_t length;
};
lzss_reference lzss_decode_reference(int32_t mode, uint32_t b0, uint32_t b1, uint32_t pos);

class lzss_row_reader {
public:
    // Reads from where s stands, at most packed_size bytes, with the layout, first ring position, ring fill and
    // flag sense of p (its slacks are not used).
    lzss_row_reader(bytestream& s, const lzss_params& p, uint32_t packed_size);

    // Produces the next n unpacked bytes into dst, or only counts them when dst is null. Answers how many were
    // produced: fewer than n only when the packed data has ended.
    uint32_t read(BYTE* dst, uint32_t n);
    // Packed bytes not read yet.
    uint32_t packed_left() const { return have; }
    // A piece came up short: the data holds nothing more.
    bool ended() const { return at_end; }

private:
    bool next_item();

    bytestream& s;
    int32_t mode;
    bool invert_flags;
    uint32_t have;          // packed bytes not yet read
    uint32_t pos;           // next ring write position
    uint32_t flags = 0;     // flag bits not used yet, the next in bit 0
    int flags_left = 0;     // how many
    uint32_t copy_src = 0;  // the reference in progress: next ring source
    uint32_t copy_left = 0; // ... and the bytes it still gives
    bool at_end = false;
    BYTE ring[LZSS_RING_SIZE];
};

// Which way a picture's packed rows run.
enum class lzss_row_order { top_first, bottom_first };
// What the host's answer to the report made once the last row is in does: stop the decode (ERR_CANCELLED), or
// nothing, the picture being made.
enum class lzss_final_report { can_cancel, ignored };

// Unpacks a picture's rows from the LZSS data (settings p) between the stream's position and its end into a
// bottom-up block of `height` rows of `stride` bytes: row_length bytes a row, one row after the other in the given
// order, so that a reference may run on from one row into the next. Once the data has ended, the rows it did not
// reach stay as they are. Reports progress to cb by rows, every 16; ERR_CANCELLED when the host asks to stop.
ERRCODE unpack_lzss_rows(bytestream& s, const lzss_params& p, BYTE* bits, uint32_t stride, uint32_t height,
                         uint32_t row_length, lzss_row_order order, lzss_final_report final_report,
                         _callbackinfo* cb);
