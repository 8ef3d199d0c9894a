// The Ylz container stream: CHD files packed whole with a scrambled LZ77, unpacked when the stream is opened.
#pragma once

#include "unpack_stream.h"

// The scramble of the packed stream: every data byte is xored with the byte key, every flag word with the word
// key.
constexpr uint8_t YLZ_BYTE_KEY = 0xE6;    // the games' value
constexpr uint16_t YLZ_FLAG_KEY = 0xE6E6;  // the games' value

class ylz_bytestream : public unpack_bytestream {
public:
    explicit ylz_bytestream(_callbackinfo* cb) : unpack_bytestream(cb) {}

    bool open_handle_auto(const char* name, HANDLE handle, uint32_t offset) override;
    bool open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                           uint32_t size) override;

    bool unpack(const char* name) override;
};
