// Content checks that archives with unnamed members run to choose a member's extension. Each reads the member
// stream (opened on the member alone, e.g. by open_member_plain) from its start.
#pragma once

#include <cstring>

#include "bytestream.h"
#include "dib.h"
#include "le_loads.h"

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

// ".WAV": more than 16 bytes, "RIFF" at 0 and "WAVEfmt " at 8. With riff_length, the RIFF length (the u32 at 4:
// the bytes after the first 8) goes there.
inline bool member_is_wave(bytestream& member, uint32_t* riff_length = nullptr) {
    BYTE head[16];
    if (member.size() <= 16) return false;
    member.seek(0, SEEK_FROM_START);
    if (member.read(head, 16) != 16 || memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVEfmt ", 8) != 0)
        return false;
    if (riff_length) *riff_length = load_u32le(head + 4);
    return true;
}

// The extension the member's content asks for in an archive of bitmaps and sounds: ".BMP", ".WAV" or none.
inline const char* bitmap_or_wave_extension(bytestream& member) {
    if (member_is_bitmap(member)) return ".BMP";
    if (member_is_wave(member)) return ".WAV";
    return "";
}

// The same for the member that open(member) opens on a stream of its own. One that cannot be opened gets no
// extension, and *failure keeps ERR_OPEN for its writer to answer before it writes anything.
template <class Open>
const char* content_extension_of(bytestream& archive, Open open, ERRCODE* failure) {
    bytestream member(archive.callback_info());
    if (open(member) != ERR_OK) {
        *failure = ERR_OPEN;
        return "";
    }
    return bitmap_or_wave_extension(member);
}
