#include "harness.h"

void expect_pictures(plugin_runner& p, const bytes& file, const std::vector<expected_picture>& want) {
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    std::vector<vmx::picture> pics;
    ASSERT_EQ(p.get_multi(file, &pics), ERR_OK);
    ASSERT_EQ(pics.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("picture " + std::to_string(i));
        expect_picture(pics[i], want[i]);
    }
}

void expect_refused(plugin_runner& p, const bytes& file, ERRCODE code) {
    EXPECT_EQ(p.is_supported(file), code);
    std::vector<vmx::picture> pics;
    EXPECT_EQ(p.get_multi(file, &pics), code);
    EXPECT_TRUE(pics.empty());
}

std::vector<vmx::picture> pictures_of(plugin_runner& p, const bytes& file) {
    std::vector<vmx::picture> pics;
    EXPECT_EQ(p.get_multi(file, &pics), ERR_OK);
    return pics;
}

expected_picture picture(int32_t width, int32_t height, uint16_t bit_count, const bytes& pixels) {
    expected_picture e;
    e.width = width;
    e.height = height;
    e.bit_count = bit_count;
    e.pixels = pixels;
    return e;
}

void patch_u16(bytes& b, size_t at, uint32_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

void patch_u32(bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

void expect_cancels(plugin_runner& p, const bytes& file) {
    observer_guard guard;
    int reports = 0;
    test_host().progress_observer = [&](int, int) {
        reports++;
        return 0;
    };
    std::vector<vmx::picture> pics;
    ASSERT_EQ(p.get_multi(file, &pics), ERR_OK);
    ASSERT_GT(reports, 2);
    // Cancelled at each report in turn: nothing is handed out, and the sanitizer build sees any picture leak.
    for (int at = 1; at < reports; at++) {
        SCOPED_TRACE("cancelled at report " + std::to_string(at));
        int seen = 0;
        test_host().progress_observer = [&](int, int) { return ++seen >= at ? 1 : 0; };
        pics.clear();
        EXPECT_EQ(p.get_multi(file, &pics), ERR_CANCELLED);
        EXPECT_TRUE(pics.empty());
    }
}
