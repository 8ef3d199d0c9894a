// The 256-colour row code: rows of width bytes, top row first, each row's codes adding up to exactly its width.
//
//   code        operands     bytes
//   0xF8-0xFB   b            b                        (escapes a byte that would be a code)
//   0xFC        n, b1, b2    b1, b2 repeated n + 3 times
//   0xFD        n, b         n + 4 bytes of b
//   0xFE        n            n + 3 bytes from the same columns two rows up
//   0xFF        n            n + 3 bytes from the same columns one row up
//   0x00-0xF7                the code byte itself
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "progress.h"

// The check's walk from the stream's position: every row adds up to exactly width bytes and every operand is
// there. The stream is left after the last row's codes.
bool vsp256_rows_valid(bytestream& s, uint32_t width, uint32_t height);

// Decodes height rows from the stream's position into a bottom-up block of the given stride (top row last).
// Runs stop at the end of their row; copies from above the first row read 0. ERR_CANCELLED from the reporter,
// updated with the row before each row.
ERRCODE decode_vsp256(bytestream& s, uint32_t width, uint32_t height, BYTE* bits, uint32_t stride,
                      progress_reporter& reporter);
