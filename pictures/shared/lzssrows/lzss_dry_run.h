// A dry run of LZSS over a 4096-byte ring that keeps a map of the ring positions written so far, for pictures
// whose checks must know, before anything is allocated, that the data unpacks to exactly their rows.
//
// A literal marks its ring position; a reference goes byte by byte, reading its source before marking the
// position it writes. Reading a position nothing has written is refused below LZSS_DRY_TOLERATED_FROM: the
// packers of these formats leave the ring's last bytes before the first write position (4078) as the ring's
// zeros and do refer to them, while a reference further back into the never-written ring marks other data.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "lzss.h"

constexpr uint32_t LZSS_DRY_TOLERATED_FROM = 4060;

// Walks from where s stands through at most packed_size bytes with the layout, first ring position and flag
// sense of p (fill and slacks unused). True when the data produces exactly `total` bytes (a reference that would
// pass it is refused) and then at most `spare` packed bytes remain unread.
bool lzss_ring_dry_run(bytestream& s, const lzss_params& p, uint32_t packed_size, uint64_t total, uint32_t spare);
