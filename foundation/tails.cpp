// Shortcut tails: their numbers, and the member window a shortcut names.
#include "frames.h"

// Reads decimal digits from *at up to a line feed or the end; false on any other byte or a value
// above 32 bits, and no digits read as 0. An allowed minus wraps modulo 2^32, so "-1" gives
// 0xFFFFFFFF. *at is left past the line feed.
bool read_tail_number(const char* tail, uint32_t length, uint32_t* at, uint32_t* value, tail_number_form form) {
    uint32_t i = *at;
    const bool minus = form == TAIL_NUMBER_MAY_BE_NEGATIVE && i < length && tail[i] == '-';
    if (minus) i++;
    uint64_t v = 0;
    for (; i < length && tail[i] != '\n'; i++) {
        if (tail[i] < '0' || tail[i] > '9') return false;
        v = v * 10 + (uint64_t)(tail[i] - '0');
        if (v > 0xFFFFFFFFu) return false;
    }
    *at = i < length ? i + 1 : i;  // past the LF
    *value = minus ? 0u - (uint32_t)v : (uint32_t)v;
    return true;
}

bool read_size_tail(const char* tail, uint32_t length, char letter, uint32_t* value) {
    if (!tail || length <= 3 || tail[0] != letter || tail[1] != '\n') return false;
    uint32_t at = 2, v = 0;
    // The number must end the tail and not be zero: "S\n42" (length 4) gives 42, since at stops at
    // 4, equal to length.
    if (!read_tail_number(tail, length, &at, &v) || at != length || v == 0) return false;
    *value = v;
    return true;
}

ERRCODE open_member_window(bytestream& s, const char* archive_path, uint32_t offset, uint32_t size) {
    if (!s.open_file(archive_path, GENERIC_READ, OPEN_EXISTING, offset, size)) return ERR_OPEN;
    // The stream's window ends where the file does.
    return s.size() == size ? ERR_OK : ERR_CORRUPT;
}

// Reads the whole window into a heap_alloc block that the caller then owns and frees with
// heap_free; a short read frees it and reports ERR_CORRUPT.
ERRCODE read_whole_window(bytestream& s, BYTE** block, uint32_t* length) {
    const uint32_t size = s.size();
    BYTE* data = heap_alloc(size);
    if (!data) return ERR_NO_MEMORY;
    if (s.read(data, size) != size) {
        heap_free(data);
        return ERR_CORRUPT;
    }
    *block = data;
    *length = size;
    return ERR_OK;
}
