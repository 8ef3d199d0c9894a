// The progress reporter: throttles reports to the host and closes every started run at total of total.
#include "progress.h"

progress_reporter::progress_reporter() : total(100), step(1), last(-1), cb(nullptr), first(true), done(false) {}

progress_reporter::progress_reporter(int total_, int step_, const _callbackinfo* cb_) {
    reset(total_, step_, cb_);
}

progress_reporter::~progress_reporter() {
    // A host that saw a run start always sees it end, also after a cancel.
    if (cb && !first && !done) call_progress(total, total, cb);
}

void progress_reporter::reset(int total_, int step_, const _callbackinfo* cb_) {
    total = total_;
    step = step_;
    // -step so that the first ordinary update already counts as a full step.
    last = static_cast<int32_t>(0u - static_cast<uint32_t>(step_));
    cb = cb_;
    first = true;
    done = false;
}

int progress_reporter::update(int current, bool force) {
    int answer = 0;
    if (!done && cb) {
        if (current >= total) {
            last = total;
            done = true;
            answer = call_progress(total, total, cb);
        } else if (first || force ||
                   static_cast<int64_t>(current) - static_cast<int64_t>(last) >= static_cast<int64_t>(step)) {
            last = current;
            answer = call_progress(current, total, cb);
        }
    }
    first = false;
    return answer;
}
