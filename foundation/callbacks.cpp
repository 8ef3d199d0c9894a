// The only way plug-in code reaches the host's callbacks.
#include "plugin_api.h"

// Answers 0 without reaching the host when there is no callback block, no progress callback, or
// CB_NO_PROGRESS is set; otherwise passes the host's answer back.
int call_progress(int done, int total, const _callbackinfo* cb) {
    if (!cb || !cb->progress || (cb->flags & CB_NO_PROGRESS)) return 0;
    return cb->progress(done, total, cb);
}

// 0 when the host gave no finder, and found is then left as it was.
int call_find_companion(const char* wanted, char* found, const _callbackinfo* cb) {
    if (!cb || !cb->find_companion) return 0;
    return cb->find_companion(wanted, found, cb);
}

// 0 when the host has no shortcut reader; data and data_size stay untouched.
int call_shortcut_reader(const char* archive, int offset, int size, const char* tag, const void* tail, int tail_length,
                         const _callbackinfo* cb, void** data, int* data_size) {
    if (!cb || !cb->shortcut_reader) return 0;
    return cb->shortcut_reader(archive, offset, size, tag, tail, tail_length, cb, data, data_size);
}

// A null cb becomes one shared, zero-initialized block, so callers can read its fields without
// checking for null.
const _callbackinfo* callbackinfo_or_empty(const _callbackinfo* cb) {
    static const _callbackinfo empty = {};
    return cb ? cb : &empty;
}
