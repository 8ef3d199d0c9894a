// What the tests of the packed pictures (BP2, ZDF, FCG, KGB, GGD, InterHeart, PD7, PD8, GGA, GRP, CGR) and their
// neighbours share beyond the picture harness.
#pragma once

#include <functional>
#include <vector>

#include "picture_harness.h"

// Each change of a valid file must be refused by both exports with ERR_NOT_SUPPORTED.
struct damage {
    const char* name;
    std::function<void(bytes&)> change;
};
void expect_refused(plugin_runner& p, const bytes& valid, const std::vector<damage>& changes);

// What the damage sweeps of these plug-ins allow besides ERR_OK and ERR_OPEN: refusals; and, for formats whose
// header may announce any size, blocks that cannot be had and pictures larger than the host shows.
damage_sweep refusals_only();
damage_sweep any_size();

// A header of a 40-byte BITMAPINFOHEADER as stored in files.
bytes info_header(int32_t width, int32_t height, uint16_t bit_count, uint32_t size_image = 0,
                  uint32_t colours_used = 0, uint32_t colours_important = 0);
