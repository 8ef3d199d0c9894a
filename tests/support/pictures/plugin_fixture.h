// Helpers of the MAG and JPEG plug-in tests: the plug-ins loaded through the reference host, pictures read
// back as top-down rows, and the progress observer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_runner.h"
#include "test_files.h"
#include "vmxhost.h"


inline vmx::plugin* load_plugin(const std::string& name) {
    std::string error;
    vmx::plugin* p = test_host().load(std::string(VMX_PLUGIN_DIR) + "/" + name + ".vmx", &error);
    EXPECT_NE(p, nullptr) << name << ": " << error;
    return p;
}

// A test of one plug-in of the build, loaded through the host, with a temporary directory for its inputs.
class plugin_test : public ::testing::Test {
protected:
    explicit plugin_test(const char* deliverable) : deliverable_(deliverable) {}
    void SetUp() override {
        p = load_plugin(deliverable_);
        ASSERT_NE(p, nullptr);
    }
    vmx::plugin* p = nullptr;
    temp_dir dir;

private:
    const char* deliverable_;
};

// The outcome of IsSupported and GetPicture on one input file.
struct decoded {
    ERRCODE supported = ERR_INTERNAL;
    ERRCODE result = ERR_INTERNAL;
    vmx::picture pic;
};

inline decoded decode_file(const vmx::plugin& p, const std::string& path, _callbackinfo* cb = nullptr,
                           int offset = 0) {
    decoded d;
    d.supported = p.is_supported(path, offset, cb);
    d.result = p.get_picture(path, offset, cb, &d.pic);
    return d;
}

// Writes data under name into a fresh temporary directory (kept by the caller) and decodes it.
inline decoded decode_bytes(const vmx::plugin& p, const temp_dir& dir, const std::string& name, const bytes& data,
                            _callbackinfo* cb = nullptr) {
    return decode_file(p, dir.write(name, data), cb);
}

// The picture's rows top row first, each the row's bytes without padding.
inline std::vector<bytes> top_down_rows(const vmx::picture& pic) {
    const BITMAPINFOHEADER& h = pic.info()->header;
    uint32_t row = ((uint32_t)h.biWidth * h.biBitCount + 7) / 8;
    uint32_t stride = (row + 3) & ~3u;
    std::vector<bytes> rows;
    for (int32_t y = h.biHeight - 1; y >= 0; y--) {
        const BYTE* p = pic.bits() + (size_t)y * stride;
        rows.emplace_back(p, p + row);
    }
    return rows;
}

// Palette entries as 0xRRGGBB, the first n.
inline std::vector<uint32_t> palette_of(const vmx::picture& pic, uint32_t n) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; i++) {
        const RGBQUAD& q = pic.info()->palette[i];
        out.push_back((uint32_t)q.rgbRed << 16 | (uint32_t)q.rgbGreen << 8 | q.rgbBlue);
    }
    return out;
}

// Pad bytes at row ends are zero.
inline bool row_padding_is_zero(const vmx::picture& pic) {
    const BITMAPINFOHEADER& h = pic.info()->header;
    uint32_t row = ((uint32_t)h.biWidth * h.biBitCount + 7) / 8;
    uint32_t stride = (row + 3) & ~3u;
    for (int32_t y = 0; y < h.biHeight; y++)
        for (uint32_t x = row; x < stride; x++)
            if (pic.bits()[(size_t)y * stride + x] != 0) return false;
    return true;
}

// The sweeps of these plug-ins: three changes of every byte, without a callback record.
inline damage_sweep mag_sweep(std::vector<ERRCODE> allowed, size_t step = 1) {
    return {std::move(allowed), step, {0xFF, 0x01, 0x80}, nullptr};
}
