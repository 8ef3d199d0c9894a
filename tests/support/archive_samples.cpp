// The sample members of archive tests and sample archives.
#include "archive_samples.h"

#include <cstring>

#include "bmp_writer.h"

bytes sample_bitmap_8bit() {
    bmp_image img;
    img.width = 16;
    img.height = 12;
    img.bit_count = 8;
    for (uint32_t i = 0; i < 256; i++) img.palette.push_back((i << 16) | ((255 - i) << 8) | (i / 2));
    for (int y = 0; y < img.height; y++) {
        bytes row;
        for (int x = 0; x < img.width; x++) row.push_back((uint8_t)(y * 16 + x));
        img.rows.push_back(row);
    }
    return make_bmp(img);
}

bytes sample_bitmap_24bit() {
    bmp_image img;
    img.width = 12;
    img.height = 9;
    img.bit_count = 24;
    for (int y = 0; y < img.height; y++) {
        bytes row;
        for (int x = 0; x < img.width; x++) {
            row.push_back((uint8_t)(x * 20));        // blue
            row.push_back((uint8_t)(y * 28));        // green
            row.push_back((uint8_t)(x < 6 ? 200 : 40));  // red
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
