// Sample Altair archive: a 256-colour AltairDATs picture, a short wave file and a text member.
#include <algorithm>

#include "altairdats_writer.h"
#include "bitcoded_scenes.h"
#include "samples.h"

namespace {

// Literals, and a copy of the whole row above where a row repeats it.
bytes sunset_picture(uint16_t w, uint16_t h) {
    altairdats_fields f;
    f.x = 8, f.y = 4, f.width = w, f.height = h;
    for (uint32_t c : sunset_palette(256))
        f.colours.push_back((uint16_t)((c >> 19 & 31) | (c >> 11 & 31) << 5 | (c >> 3 & 31) << 10));
    const bytes idx = sunset_indices(w, h, 256);
    altair_bits code;
    for (uint32_t y = 0; y < h; y++) {
        const uint8_t* row = &idx[y * w];
        if (y > 0 && std::equal(row, row + w, row - w)) {
            code.copy_row_above(0, w);
            continue;
        }
        for (uint32_t x = 0; x < w; x++) code.literal8(row[x]);
    }
    return make_altairdats(f, code.data);
}

// A mono 8-bit wave of a few samples of a square wave.
bytes short_wave() {
    bytes data;
    for (int i = 0; i < 64; i++) data.push_back(i % 16 < 8 ? 0x40 : 0xC0);
    bytes b;
    auto text = [&b](const char* s) { b.insert(b.end(), s, s + 4); };
    text("RIFF");
    put_u32le(b, (uint32_t)(36 + data.size()));
    text("WAVE");
    text("fmt ");
    put_u32le(b, 16);
    put_u16le(b, 1), put_u16le(b, 1), put_u32le(b, 8000), put_u32le(b, 8000), put_u16le(b, 1), put_u16le(b, 8);
    text("data");
    put_u32le(b, (uint32_t)data.size());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace

VMX_SAMPLES(altairdat_arc, "altairdat-arc") {
    const std::string note = "a text member after the sound";
    return {{"SCENE.DAT", make_altair_dat({sunset_picture(48, 30), short_wave(), bytes(note.begin(), note.end())})}};
}
