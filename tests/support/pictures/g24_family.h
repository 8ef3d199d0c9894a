// What the G24 family's tests share: the pictures the plug-ins must hand out for 16-bit words, 24-bit rows and
// palette indexes, and a memory stream over test bytes.
#pragma once

#include <string>

#include "bytestream.h"
#include "g24_family_writer.h"
#include "picture_harness.h"

// The colours a word stands for, worked out channel by channel: 5-bit fields as v * 255 / 31, 6-bit as
// v * 255 / 63. Blue, green, red triples, in the words' order.
bytes bgr_of_555(const words& w);
bytes bgr_of_565(const words& w);
bytes bgr_of_lm1(const words& w);  // green bits 6-10, bit 5 unused

// A 24-bit picture as a plug-in hands it out: no transparent colour, the given position and source depth.
expected_picture picture24(int32_t width, int32_t height, const bytes& bgr_top_first, int32_t source_depth,
                           int32_t left = 0, int32_t top = 0);

// Decodes through the plug-in and compares; the check must agree.
void expect_decodes(plugin_runner& p, const bytes& file, const expected_picture& want);

// A stream over bytes held by the caller.
struct memory_stream {
    explicit memory_stream(bytes data);
    ~memory_stream();
    bytes data;
    bytestream s{nullptr};
};

// A palette of 256 entries as GP8 stores it (blue, green, red, fourth byte) and as it is handed out.
bytes gp8_palette(uint8_t fourth);
std::vector<RGBQUAD> gp8_quads();

// The record rules piasdats-pic checks, and piasdat-arc on every record of an archive: a record and whether it
// is accepted.
struct piasdats_record_case {
    const char* name;
    bytes record;
    bool accepted;
};
std::vector<piasdats_record_case> piasdats_record_cases();
