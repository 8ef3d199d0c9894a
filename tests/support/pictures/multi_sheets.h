// What the tests of the PTM, CHD, SPL, SP, ANM and MDD multi-pictures share: reading a file through a
// multi-picture plug-in and comparing every picture.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "expect_picture.h"
#include "plugin_runner.h"
#include "test_files.h"

// IsSupported answers ERR_OK and GetMultiPicture hands out exactly these pictures.
void expect_pictures(plugin_runner& p, const bytes& file, const std::vector<expected_picture>& want);
// The pictures a file gives, which must be handed out.
std::vector<vmx::picture> pictures_of(plugin_runner& p, const bytes& file);

// An expected picture of the given size and depth whose pixels are given top row first.
expected_picture picture(int32_t width, int32_t height, uint16_t bit_count, const bytes& pixels);

// Progress and cancelling go through the host session's observer; each test puts it back.
struct observer_guard {
    ~observer_guard() { test_host().progress_observer = nullptr; }
};
// A cancel at the n-th report (and at the first), freeing every picture made so far.
void expect_cancels(plugin_runner& p, const bytes& file);
