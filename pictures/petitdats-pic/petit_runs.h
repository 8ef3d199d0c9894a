// The two run codes of the CT, CF and CB pictures: 24-bit colour data and 8-bit indices or alpha.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "progress.h"

// Each fills `length` bytes at `output` (zero-filled beforehand) from the stream, `row_bytes` being the row
// length that row copies count in; before every code it reports base + span x done / length. ERR_OK, or
// ERR_CANCELLED when the host stops. Data that end early leave the rest of the output 0: *produced tells how far
// the codes reached, and everything after that is still 0.
ERRCODE decode_rle24(bytestream& s, BYTE* output, uint64_t length, uint32_t row_bytes, progress_reporter& reporter,
                     int base, int span, uint64_t* produced);
ERRCODE decode_rle8(bytestream& s, BYTE* output, uint64_t length, uint32_t row_bytes, progress_reporter& reporter,
                    int base, int span, uint64_t* produced);

// The most bytes either code can write from `code_bytes` bytes of data: no code writes more than 2048 bytes for
// each of its own (a row copy: 4096 from 2), and the one code that the end of the data cuts short may still
// write a whole run (at most a 16-byte pattern 2049 times). A large picture of little data is mostly never
// reached, so the blocks that only the code writes need be no larger.
inline uint64_t run_output_bound(uint64_t code_bytes) { return code_bytes * 2048 + 16 * 2049; }
