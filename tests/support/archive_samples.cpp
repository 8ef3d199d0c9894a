// The sample members of archive tests and sample archives.
#include "archive_samples.h"

#include <cstring>

#include "bmp_writer.h"

bytes sample_bitmap_8bit() {
    // A sunset: a sky of 128 shades from orange to violet, a sun, and a sea of 64 shades of blue.
    bmp_image img;
    img.width = 32;
    img.height = 24;
    img.bit_count = 8;
    img.palette.assign(256, 0);
    for (uint32_t i = 0; i < 128; i++) img.palette[i] = ((255 - i) << 16) | ((150 - i) << 8) | (60 + i);
    for (uint32_t i = 0; i < 64; i++) img.palette[128 + i] = ((20 + i) << 8) | (120 + 2 * i);
    img.palette[255] = 0xFFE040;
    for (int y = 0; y < img.height; y++) {
        bytes row;
        for (int x = 0; x < img.width; x++) {
            const int dx = x - 21, dy = y - 11;
            if (y >= 15)
                row.push_back((uint8_t)(128 + (y - 15) * 7 + (x % 4)));
            else if (dx * dx + dy * dy <= 16)
                row.push_back(255);
            else
                row.push_back((uint8_t)(y * 8));
        }
        img.rows.push_back(row);
    }
    return make_bmp(img);
}

bytes sample_bitmap_24bit() {
    // Leaves: diagonal bands of greens with a brown stem.
    bmp_image img;
    img.width = 24;
    img.height = 16;
    img.bit_count = 24;
    for (int y = 0; y < img.height; y++) {
        bytes row;
        for (int x = 0; x < img.width; x++) {
            const bool stem = x == 12;
            const int band = (x + y) / 4 % 3;
            row.push_back(stem ? 20 : (uint8_t)(30 + 20 * band));     // blue
            row.push_back(stem ? 60 : (uint8_t)(120 + 50 * band));    // green
            row.push_back(stem ? 110 : (uint8_t)(40 + 10 * band));    // red
        }
        img.rows.push_back(row);
    }
    return make_bmp(img);
}

bytes sample_text() {
    const char* text =
        "Two small pictures travel in this archive.\n"
        "Extract them and decode them with a picture plug-in.\n";
    return bytes(text, text + strlen(text));
}

bytes sample_wave() {
    bytes data;
    for (int i = 0; i < 64; i++) data.push_back((uint8_t)(128 + ((i % 16) < 8 ? 40 : -40)));
    bytes out;
    put_str(out, "RIFF");
    put_u32le(out, 36 + (uint32_t)data.size());
    put_str(out, "WAVEfmt ");
    put_u32le(out, 16);
    put_u16le(out, 1);      // PCM
    put_u16le(out, 1);      // mono
    put_u32le(out, 8000);   // samples per second
    put_u32le(out, 8000);   // bytes per second
    put_u16le(out, 1);      // block align
    put_u16le(out, 8);      // bits per sample
    put_str(out, "data");
    put_u32le(out, (uint32_t)data.size());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

archive_members sample_members() {
    return {{"SUNSET.BMP", sample_bitmap_8bit()}, {"LEAVES.BMP", sample_bitmap_24bit()}, {"README.TXT", sample_text()}};
}
