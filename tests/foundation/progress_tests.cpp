// The progress reporter: which updates reach the host, the closing report, cancellation and the ways reporting
// is switched off.
#include <gtest/gtest.h>

#include "codec_test_util.h"
#include "progress.h"

namespace {

using calls = std::vector<std::pair<int, int>>;

TEST(progress, reports_every_step_and_the_total_once) {
    progress_log log;
    {
        progress_reporter p(100, 2, &log.cb);
        for (int i = 0; i <= 4; i++) EXPECT_EQ(p.update(i, false), 0);
        EXPECT_EQ(log.calls, (calls{{0, 100}, {2, 100}, {4, 100}}));
        EXPECT_EQ(p.update(100, false), 0);
        EXPECT_EQ(p.update(50, false), 0);
        EXPECT_EQ(p.update(100, true), 0);
    }
    EXPECT_EQ(log.calls, (calls{{0, 100}, {2, 100}, {4, 100}, {100, 100}}));
}

TEST(progress, steps_count_from_the_last_report) {
    progress_log log;
    {
        progress_reporter p(1000, 16, &log.cb);
        for (int i : {5, 6, 20, 21, 37, 52, 53, 999}) p.update(i, false);
    }
    // 5 first; 21 is the first 16 past 5; 37 16 past 21; 53 16 past 37; then the closing report.
    EXPECT_EQ(log.calls, (calls{{5, 1000}, {21, 1000}, {37, 1000}, {53, 1000}, {999, 1000}, {1000, 1000}}));
}

TEST(progress, cancel_then_the_destructor_closes) {
    progress_log log;
    log.cancel_at = 40;
    {
        progress_reporter p(100, 2, &log.cb);
        EXPECT_EQ(p.update(0, false), 0);
        EXPECT_EQ(p.update(20, false), 0);
        EXPECT_NE(p.update(40, false), 0);
    }
    EXPECT_EQ(log.calls, (calls{{0, 100}, {20, 100}, {40, 100}, {100, 100}}));
}

TEST(progress, cancel_on_the_final_report) {
    progress_log log;
    log.cancel_at = 100;
    {
        progress_reporter p(100, 2, &log.cb);
        EXPECT_NE(p.update(150, false), 0);
    }
    EXPECT_EQ(log.calls, (calls{{100, 100}}));
}

TEST(progress, force_reports_without_a_step) {
    progress_log log;
    {
        progress_reporter p(100, 10, &log.cb);
        p.update(0, false);
        p.update(1, false);
        p.update(2, true);
        p.update(3, false);
        p.update(12, false);
    }
    EXPECT_EQ(log.calls, (calls{{0, 100}, {2, 100}, {12, 100}, {100, 100}}));
}

TEST(progress, silent_cases) {
    // Never updated: nothing, also from the destructor.
    {
        progress_log log;
        { progress_reporter p(100, 2, &log.cb); }
        EXPECT_TRUE(log.calls.empty());
    }
    // No host record: every update answers 0.
    {
        progress_reporter p(100, 2, nullptr);
        EXPECT_EQ(p.update(0, false), 0);
        EXPECT_EQ(p.update(100, true), 0);
    }
    // CB_NO_PROGRESS: the callback is set but never called, and a run is never stopped.
    {
        progress_log log;
        log.cancel_at = 0;
        log.cb.flags = CB_NO_PROGRESS;
        {
            progress_reporter p(100, 2, &log.cb);
            EXPECT_EQ(p.update(0, false), 0);
            EXPECT_EQ(p.update(50, true), 0);
        }
        EXPECT_TRUE(log.calls.empty());
    }
    // A record without a progress function.
    {
        _callbackinfo cb{};
        progress_reporter p(100, 2, &cb);
        EXPECT_EQ(p.update(0, false), 0);
    }
}

TEST(progress, default_and_reset) {
    progress_log log;
    {
        progress_reporter p;
        EXPECT_EQ(p.update(0, false), 0);  // no host record yet
        p.reset(10, 3, &log.cb);
        p.update(0, false);
        p.update(2, false);
        p.update(3, false);
        p.update(10, false);
        // A second run after reset starts afresh.
        p.reset(50, 1, &log.cb);
        p.update(7, false);
    }
    EXPECT_EQ(log.calls, (calls{{0, 10}, {3, 10}, {10, 10}, {7, 50}, {50, 50}}));
}

}  // namespace
