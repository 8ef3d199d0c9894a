// What the tests of the GF, VRS, IPF, PT1 and IPQ plug-ins share.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "expect_picture.h"
#include "picture_harness.h"
#include "plugin_runner.h"
#include "test_files.h"

// Pixels below `levels` with runs, repeats of earlier rows and a little noise, top row first.
bytes test_indices(uint32_t width, uint32_t height, uint32_t levels, uint32_t seed = 1);
// 0xRRGGBB entries, every one different.
std::vector<uint32_t> test_colours(size_t entries);
// The entries as a plug-in hands them out (0xRRGGBB; absent entries black).
std::vector<RGBQUAD> rgbquads(const std::vector<std::optional<uint32_t>>& colours);
// All of the colours present.
std::vector<std::optional<uint32_t>> present(const std::vector<uint32_t>& colours);
