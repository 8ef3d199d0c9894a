// The inverted-LZSS row decoders: rows of 8-bit pixels, or of RGB555 words turned into 24-bit pixels.
//
// The code: a 4096-byte ring of zeros written from 4078 on; every code byte is stored complemented. Flag bytes
// give bits from bit 7 down, 1 = a literal byte, 0 = a reference: a u16 word R (little-endian), position R >> 4,
// length (R & 15) + 3, copied a byte at a time so a copy may repeat what it has just written. Rows follow each
// other without a gap and a token may run on into the next row. Past the end of the data the stream's zero
// bytes decode, complemented, as whatever they give, up to the end of the row in hand once nothing but literals
// is left to come; the rows after it stay zero.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "progress.h"

// Decodes `rows` rows of `width` bytes into block, whose stride is width rounded up to 4. top_down false: the
// first decoded row is the first block row and later rows go upwards; true: the first decoded row is the last
// block row. Before row i it reports first_step + i. 0, or 1 when the host cancelled.
int inverted_lzss_rows8(bytestream* s, progress_reporter* reporter, int first_step, unsigned width, unsigned rows,
                        BYTE* block, bool top_down);
// The same for rows of 2 x width bytes of u16 RGB555 words (blue in bits 0-4, bit 15 ignored), stored as
// blue, green, red into a block whose stride is 3 x width rounded up to 4.
int inverted_lzss_rows555(bytestream* s, progress_reporter* reporter, int first_step, unsigned width, unsigned rows,
                          BYTE* block, bool top_down);

// A whole picture of the size the _pixelinfo gives, from the stream's position, into a new block: 8-bit rows,
// or with rgb555 the RGB555 rows as 24-bit pixels. ERR_OK, ERR_NO_MEMORY or ERR_CANCELLED.
ERRCODE inverted_lzss_picture(bytestream& s, const _pixelinfo* info, bool rgb555, _callbackinfo* cb, BYTE** bits);
