// Helpers of the codec tests: a stream over a byte vector and a host progress callback that records calls.
#pragma once

#include <utility>
#include <vector>

#include "bytestream.h"
#include "plugin_api.h"
#include "test_files.h"

// Opens s over data (which must outlive it) as a plain memory window.
inline void open_bytes(bytestream& s, bytes& data) {
    s.open_memory("memory", data.data(), static_cast<uint32_t>(data.size()), false, 0);
}

// A _callbackinfo whose progress callback records every (done, total) and answers non-zero once `done`
// reaches cancel_at.
struct progress_log {
    _callbackinfo cb{};
    std::vector<std::pair<int, int>> calls;
    int cancel_at = -1;

    progress_log() {
        cb.progress = &progress_log::record;
        active() = this;
    }
    ~progress_log() { active() = nullptr; }
    progress_log(const progress_log&) = delete;
    progress_log& operator=(const progress_log&) = delete;

    static progress_log*& active() {
        static progress_log* log = nullptr;
        return log;
    }
    static int record(int done, int total, const _callbackinfo*) {
        progress_log* log = active();
        log->calls.emplace_back(done, total);
        return log->cancel_at >= 0 && done >= log->cancel_at ? 1 : 0;
    }
};
