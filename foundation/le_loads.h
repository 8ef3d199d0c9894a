// Little-endian fields read from bytes already in memory, whatever the host's byte order and at any alignment.
// Each byte is widened before its shift: a top byte of 0x80 or more never reaches the sign bit of an int.
#pragma once

#include <cstdint>

#include "win.h"

inline uint16_t load_u16le(const BYTE* p) { return (uint16_t)((uint32_t)p[0] | (uint32_t)p[1] << 8); }

inline uint32_t load_u24le(const BYTE* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16; }

inline uint32_t load_u32le(const BYTE* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
