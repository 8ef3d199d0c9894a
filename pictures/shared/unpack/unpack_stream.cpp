// The unpack-on-open mechanism shared by every stream that unpacks its container when opened.
#include "unpack_stream.h"

#include "checked.h"
#include "shortcut.h"

bool unpack_bytestream::unpack_open_override(const char* name, bool opened) {
    if (!opened) return false;
    // Data reached through this many levels of shortcuts or unpacking is read as it is.
    if (nesting >= MAX_SHORTCUT_DEPTH) return true;
    return unpack(name);
}

bool unpack_bytestream::unpack_no_memory() {
    close();
    last_error = ERR_NO_MEMORY;
    return false;
}

bool unpack_bytestream::finish_unpack(const char* name, BYTE* block, uint32_t size, lzss_result result) {
    if (result == LZSS_BAD_DATA) {
        heap_free(block);
        seek(0, SEEK_FROM_START);
        return true;
    }
    if (result != LZSS_OK) {
        heap_free(block);
        close();
        last_error = ERR_NO_MEMORY;
        return false;
    }
    nesting++;
    bool opened = reopen_on_block(block, size, name);
    nesting--;
    return opened;
}

bool unpack_bytestream::unpack_lzss(const char* name, uint32_t unpacked, const lzss_params& params) {
    const int64_t remaining = this->remaining();
    const uint32_t packed = remaining > 0 ? (uint32_t)remaining : 0;
    if (unpacked == 0 || unpacked > lzss_max_output(packed)) {
        seek(0, SEEK_FROM_START);
        return true;
    }
    BYTE* block = heap_alloc(unpacked);
    if (!block) return unpack_no_memory();
    return finish_unpack(name, block, unpacked, lzss_decode(this, &params, block, packed, unpacked));
}
