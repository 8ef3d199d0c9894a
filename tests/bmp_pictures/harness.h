// Running this directory's plug-ins through the reference host on inputs written to temporary files, and
// comparing what they hand out field by field.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "test_files.h"
#include "vmxhost.h"

// One host session for the whole run: its record carries the callbacks a test may replace.
vmx::host& test_host();

// A plug-in of the build, loaded once, with a directory for the inputs handed to it.
class plugin_runner {
public:
    explicit plugin_runner(const std::string& deliverable);
    vmx::plugin* get() const { return plugin_; }
    std::string info_string() const;

    std::string write(const bytes& data, const std::string& name = "");
    ERRCODE is_supported(const bytes& data, _callbackinfo* cb = test_host().cb());
    ERRCODE get_picture(const bytes& data, vmx::picture* out, _callbackinfo* cb = test_host().cb());
    ERRCODE get_multi(const bytes& data, std::vector<vmx::picture>* out, _callbackinfo* cb = test_host().cb());

private:
    vmx::plugin* plugin_ = nullptr;
    temp_dir dir_;
    int files_ = 0;
};

// What a handed-out picture must hold, every field of _pixelinfo and the whole pixel block.
struct expected_picture {
    int32_t left = 0;
    int32_t top = 0;
    int32_t source_depth = 0;
    uint8_t transparent[4] = {0, 0, 0, 0xFF};
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> palette;  // entries past these stay zero
    bytes bits;                    // the whole block, bottom row first
};

void expect_picture(const vmx::picture& pic, const expected_picture& want);

// What the BMP reader makes of a bitmap built from img: the header as the file stores it (with the fields the
// reader sets: positive height, compression 0, pels 1 and 1), the palette and the padded bottom-up rows.
// header_at is where the 40-byte info header starts in file.
expected_picture expected_bitmap(const bmp_image& img, const bytes& file, size_t header_at);

// A picture a few dozen pixels wide with every palette entry or channel in use: bit_count 1, 4, 8 or 24.
bmp_image pattern_image(int32_t width, int32_t height, uint16_t bit_count);

// Every shorter cut of the input (every `step` bytes) and every byte inverted: each must give one of `allowed`,
// and any picture handed out must be one the host can convert (its block as large as its header says).
void sweep_picture(plugin_runner& p, const bytes& valid, std::initializer_list<ERRCODE> allowed, size_t step = 1);
void sweep_multi(plugin_runner& p, const bytes& valid, std::initializer_list<ERRCODE> allowed, size_t step = 1);
