// The stream's protected opens and mode, for the tests of the stream itself: plug-ins reach them only through
// open_handle_auto and the resolving opens.
#pragma once

#include "bytestream.h"

struct stream_test_access {
    static bool open_mapped(bytestream& s, const char* name, HANDLE handle, uint32_t offset) {
        return s.open_mapped(name, handle, offset);
    }
    static bool open_handle(bytestream& s, const char* name, HANDLE handle, uint32_t offset, uint32_t size) {
        return s.open_handle(name, handle, offset, size);
    }
    static bool is_memory(bytestream& s) { return s.is_memory(); }
};
