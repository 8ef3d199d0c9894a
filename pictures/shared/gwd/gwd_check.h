// Recognising a GWD picture, bare or in its container (an optional 8-bit alpha picture and trailing records).
// The picture reader decodes what this check accepts; the chained-record archives name such members ".GWD".
#pragma once

#include <cstdint>

#include "bytestream.h"

enum : uint32_t {
    GWD_BARE = 0,         // the whole stream is one 24-bit picture
    GWD_CONTAINER_8 = 1,  // container whose trailing records have 8-byte parts
    GWD_CONTAINER_12 = 2, // container whose trailing records have 12-byte parts
};

struct gwd_info {
    uint32_t variant = GWD_BARE;
    bool alpha = false;   // the container holds an 8-bit alpha picture after the colour picture
    uint32_t colour_length = 0;  // L1 of a container
};

// A GWD header of a picture `length` bytes long at the stream's position: "GWD", width and height 1..0x7FFF
// (big-endian), depth 8 or 24.
bool check_gwd_header(bytestream& s, uint64_t length, uint32_t* width, uint32_t* height, uint32_t* depth);

// The whole stream from its start as a bare 24-bit picture or as a container. On success with info, biWidth and
// biHeight are the colour picture's.
bool check_gwd(bytestream& s, gwd_info& gwd, _pixelinfo* info);
