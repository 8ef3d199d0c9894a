// Shortcut tails and windows.
#include "shortcut_tail.h"

#include "bytestream.h"

// On success *at ends one past the LF, or at length when the tail ends without one; on failure
// neither *at nor *value is changed.
bool read_tail_number(const char* tail, uint32_t length, uint32_t* at, uint32_t* value) {
    uint64_t v = 0;
    uint32_t i = *at, digits = 0;
    for (; i < length && tail[i] != '\n'; i++, digits++) {
        if (tail[i] < '0' || tail[i] > '9') return false;
        v = v * 10 + (uint64_t)(tail[i] - '0');
        // Checking after each digit keeps v at most 10 × 0xFFFFFFFF + 9, so the 64-bit value never
        // wraps.
        if (v > 0xFFFFFFFFu) return false;
    }
    if (digits == 0) return false;
    *at = i < length ? i + 1 : i;
    *value = (uint32_t)v;
    return true;
}

bool read_tail_single(const char* tail, int length, char letter, uint32_t* value) {
    if (!tail || length <= 3 || tail[0] != letter || tail[1] != '\n') return false;
    uint32_t at = 2;
    // The number must end the tail: "C\n5\n" (length 4) leaves at at 4 and passes, while "C\n5\nX"
    // leaves at at 4 of 5 and fails.
    return read_tail_number(tail, (uint32_t)length, &at, value) && at == (uint32_t)length && *value != 0;
}

ERRCODE open_shortcut_window(bytestream& s, const char* archive_path, int offset, int member_size) {
    if (!s.open_file(archive_path, GENERIC_READ, OPEN_EXISTING, (uint32_t)offset, (uint32_t)member_size)) {
        s.close();
        return ERR_OPEN;
    }
    // The window ends where the file does: a shorter one names bytes the archive does not have.
    if (s.size() != (uint32_t)member_size) {
        // Both failure paths close s, so the caller never gets back a half-opened stream.
        s.close();
        return ERR_CORRUPT;
    }
    return ERR_OK;
}
