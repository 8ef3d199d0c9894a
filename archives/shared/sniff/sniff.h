// Content checks that archives with unnamed members run to choose a member's extension. Each reads the member
// stream (opened on the member alone, e.g. by open_member_plain) from its start.
#pragma once

#include <cstring>

#include "bytestream.h"
#include "dib.h"

// ".BMP": the BMP reader accepts it as a file with a 14-byte header whose first two bytes need not be "BM".
inline bool member_is_bitmap(bytestream& member) {
    BITMAPDATA bmd;
    member.seek(0, SEEK_FROM_START);
    return DIB_FormatCheck(member, bmd, true, nullptr, false);
}

// The member's first n bytes are `magic`.
inline bool member_starts_with(bytestream& member, const char* magic, uint32_t n) {
    char head[16];
    if (n > sizeof head || member.size() < n) return false;
    member.seek(0, SEEK_FROM_START);
    return member.read(head, n) == n && memcmp(head, magic, n) == 0;
}

// ".WAV": more than 16 bytes, "RIFF" at 0 and "WAVEfmt " at 8.
inline bool member_is_wave(bytestream& member) {
    char head[16];
    if (member.size() <= 16) return false;
    member.seek(0, SEEK_FROM_START);
    return member.read(head, 16) == 16 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVEfmt ", 8) == 0;
}
