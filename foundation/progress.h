// Throttled progress reports to the host, ending every started run with one report of total of total.
#pragma once

#include "plugin_api.h"

class progress_reporter {
public:
    progress_reporter();
    progress_reporter(int total, int step, const _callbackinfo* cb);
    ~progress_reporter();
    progress_reporter(const progress_reporter&) = delete;
    progress_reporter& operator=(const progress_reporter&) = delete;

    void reset(int total, int step, const _callbackinfo* cb);
    // Non-zero: the host asked to stop.
    int update(int current, bool force);

private:
    int32_t total;
    int32_t step;
    int32_t last;
    const _callbackinfo* cb;
    bool first;
    bool done;
};
