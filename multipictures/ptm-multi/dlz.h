// The dlz container stream: PTM files packed whole, unpacked when the stream is opened.
#pragma once

#include "unpack_stream.h"

// dlz_unpack's results.
enum dlz_result : int { DLZ_OK = 0, DLZ_BAD_DATA = 2 };

class dlz_bytestream : public unpack_bytestream {
public:
    explicit dlz_bytestream(_callbackinfo* cb) : unpack_bytestream(cb) {}

    bool open_handle_auto(const char* name, HANDLE handle, uint32_t offset) override;
    bool open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                           uint32_t size) override;

    bool unpack(const char* name) override;
};

// Unpacks the packed bytes from where s stands to its end into exactly size bytes of output.
dlz_result dlz_unpack(bytestream& s, BYTE* output, uint32_t size);
