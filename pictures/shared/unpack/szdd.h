// The SZDD container stream: files packed by the DOS and Windows file compressor, unpacked when opened.
#pragma once

#include "unpack_stream.h"

class szdd_bytestream : public unpack_bytestream {
public:
    explicit szdd_bytestream(_callbackinfo* cb) : unpack_bytestream(cb) {}

    bool open_handle_auto(const char* name, HANDLE handle, uint32_t offset) override;
    bool open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                           uint32_t size) override;
    bool open_memory_resolve(const char* name, BYTE* block, uint32_t block_size, bool owns,
                             uint32_t offset) override;
    bool open_handle_resolve(const char* name, HANDLE handle, uint32_t offset, uint32_t size) override;

    bool unpack(const char* name) override;
};
