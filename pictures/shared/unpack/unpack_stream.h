// The unpack-on-open mechanism: streams that replace a packed container by its unpacked data whenever opened.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "lzss.h"

// Base of every unpack-on-open stream. A subclass replaces the resolving opens of its container with
//     return unpack_open_override(name, bytestream::open_xxx(...));
// and supplies unpack(), which keeps one contract:
//   - not its container (too short, wrong magic, size 0, a size the packed data cannot reach): seek to 0 and
//     answer true; the data is read unchanged;
//   - the output block cannot be had: unpack_no_memory();
//   - otherwise finish_unpack() with the decoder's result.
// Unpacked data is offered to the replaced opens again (data packed twice comes out whole), but only as deep
// as the stream's nesting allows, so data that unpacks to itself cannot loop.
class unpack_bytestream : public bytestream {
public:
    explicit unpack_bytestream(_callbackinfo* cb) : bytestream(cb) {}

    // Run after every replaced open: looks at the freshly opened data and replaces it by its unpacked form when it
    // is the container.
    virtual bool unpack(const char* name) = 0;

protected:
    // What every replaced open does once the plain open (already run, its result in `opened`) is done.
    bool unpack_open_override(const char* name, bool opened);
    // The open fails for want of memory: the stream is closed and its error is ERR_NO_MEMORY.
    bool unpack_no_memory();
    // Ends unpack() after decoding into block (size bytes, taken over): LZSS_OK reopens the stream on the
    // block; LZSS_BAD_DATA (the data does not decode to the announced size) frees it and reads the input
    // unchanged; LZSS_NO_MEMORY frees it and fails the open with ERR_NO_MEMORY.
    bool finish_unpack(const char* name, BYTE* block, uint32_t size, lzss_result result);
    // The whole of unpack() for an LZSS container: the packed bytes from the stream's position to its end must
    // give exactly `unpacked` bytes. A size those bytes cannot reach is never allocated: the data is read
    // unchanged, as for any size the decode does not meet.
    bool unpack_lzss(const char* name, uint32_t unpacked, const lzss_params& params);
};
