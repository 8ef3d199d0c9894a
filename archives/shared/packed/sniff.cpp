// Naming nameless members by their content. A file of its own, so that only the plug-ins that sniff link the BMP
// reader.
#include <cstring>

#include "packed.h"

const char* sniff_bmp_or_wav(bytestream& member) {
    BITMAPDATA bmd;
    member.seek(0, SEEK_FROM_START);
    if (DIB_FormatCheck(member, bmd, true, nullptr, false)) return ".BMP";
    if (member.size() > 16) {
        char head[16];
        member.seek(0, SEEK_FROM_START);
        if (member.read(head, 16) == 16 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVEfmt ", 8) == 0)
            return ".WAV";
    }
    return "";
}
