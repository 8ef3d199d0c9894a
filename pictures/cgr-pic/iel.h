// The "IEL1" container stream: LZSS-packed files, unpacked when opened.
#pragma once

#include "unpack_stream.h"

class iel_bytestream : public unpack_bytestream {
public:
    explicit iel_bytestream(_callbackinfo* cb) : unpack_bytestream(cb) {}

    // Both opens go through bytestream's own open, skipping any SZDD handling, and pass its result
    // with the name to unpack_open_override.
    bool open_handle_auto(const char* name, HANDLE handle, uint32_t offset) override;
    bool open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                           uint32_t size) override;

    // A window of 8 bytes or less, or no "IEL1", returns true with the stream rewound. Otherwise
    // it LZSS-unpacks the announced size from a ring of spaces.
    bool unpack(const char* name) override;
};
