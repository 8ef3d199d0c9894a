// Column run-length strips: eight rows of a picture coded column by column.
//
// A strip is decoded column 0 first, each column from its lowest row up, eight pixels a column. The codes run on
// across columns: a u16 control word c; bit 15 set opens a run, one pixel value follows at once and the next
// c & 0x7FFF pixels take it; bit 15 clear opens a literal of c pixels, each read when it is placed. A count of 0
// places nothing. A code not used up when the strip is full is dropped; every strip starts with no code open.
//
// The codes end where the stream does: a code that the data left cannot hold ends the strip there, and the
// decoder answers false. Pixels not reached keep what the block held (zero in a fresh block), and the callers
// hand the picture out as decoded so far: a cut file shows what it holds.
#pragma once

#include <cstdint>

#include "bytestream.h"

// dest: the first pixel of the strip's lowest row; stride: bytes between rows. True when all 8 x width pixels
// were placed.
// One byte a pixel, a palette index.
bool decode_strip_rle8(bytestream& s, BYTE* dest, uint32_t stride, uint32_t width);
// Three bytes a pixel, blue, green, red.
bool decode_strip_rle24(bytestream& s, BYTE* dest, uint32_t stride, uint32_t width);
// One byte a pixel, a grey level placed as blue = green = red.
bool decode_strip_grey24(bytestream& s, BYTE* dest, uint32_t stride, uint32_t width);
