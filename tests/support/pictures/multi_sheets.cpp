/*
 * Runs a multi-picture plug-in on an in-memory file through `plugin_runner` and checks what
 * `get_multi` hands out. `expect_pictures` compares the count and then each picture in order.
 * `pictures_of` just returns the pictures, and `picture` fills an `expected_picture`.
 * `expect_cancels` first counts the progress reports of a full run, then reruns the file once per
 * report index, cancelling there.
 */
#include "multi_sheets.h"

void expect_pictures(plugin_runner& p, const bytes& file, const std::vector<expected_picture>& want) {
    EXPECT_EQ(p.is_supported(file), ERR_OK);
    std::vector<vmx::picture> pics;
    ASSERT_EQ(p.get_multi(file, &pics), ERR_OK);
    // Asserted before the loop so that `pics[i]` stays in range for every `want[i]`.
    ASSERT_EQ(pics.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("picture " + std::to_string(i));
        expect_picture(pics[i], want[i]);
    }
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

void expect_cancels(plugin_runner& p, const bytes& file) {
    observer_guard guard;
    int reports = 0;
    // The first run only counts reports and never cancels; `observer_guard` clears the observer
    // when the function returns.
    test_host().progress_observer = [&](int, int) {
        reports++;
        return 0;
    };
    std::vector<vmx::picture> pics;
    ASSERT_EQ(p.get_multi(file, &pics), ERR_OK);
    // With more than two reports the loop below covers several cancel points. `at` runs from 1 to
    // reports - 1.
    ASSERT_GT(reports, 2);
    // Cancelled at each report in turn: nothing is handed out, and the sanitizer build sees any picture leak.
    for (int at = 1; at < reports; at++) {
        SCOPED_TRACE("cancelled at report " + std::to_string(at));
        int seen = 0;
        // Returns 1 from the `at`-th report on. For example, with at = 2 the first report gets 0
        // and the second gets 1.
        test_host().progress_observer = [&](int, int) { return ++seen >= at ? 1 : 0; };
        // Emptied so that pictures from the previous run cannot make the emptiness check pass or
        // fail.
        pics.clear();
        EXPECT_EQ(p.get_multi(file, &pics), ERR_CANCELLED);
        EXPECT_TRUE(pics.empty());
    }
}
