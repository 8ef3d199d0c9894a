// Running picture plug-ins through the reference host on temporary files, and what the tests of many families
// compare their pictures with.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect_picture.h"
#include "plugin_runner.h"
#include "test_files.h"
#include "vmxhost.h"

// Deterministic test pictures: a gradient with runs and a sprinkle of noise, so a coder finds copies as well as
// literals. Values are below `levels`.
bytes pattern_indices(uint32_t width, uint32_t height, uint32_t levels, uint32_t seed = 1);
// Blue, green, red triples of a smooth gradient with flat areas and noise.
bytes pattern_bgr(uint32_t width, uint32_t height, uint32_t seed = 1);
// 0xRRGGBB entries of a colourful palette.
std::vector<uint32_t> pattern_palette(size_t entries);
// The palette as the plug-ins hand it out.
std::vector<RGBQUAD> rgbquads(const std::vector<uint32_t>& palette);
// An 8-bit picture with a palette, its pixels top row first, as a plug-in hands it out.
expected_picture picture8(int32_t width, int32_t height, const bytes& indices_top_first,
                          std::vector<RGBQUAD> palette, int32_t left = 0, int32_t top = 0);

