// An archive opened by path, as the extraction exports open it (a window from the offset to the end, a shortcut
// followed), with its directory read into an index record whose `entries` block is freed, and the stream
// closed, when the record goes out of scope.
#pragma once

#include "bytestream.h"
#include "checked.h"

template <class Index>
struct opened_archive {
    bytestream s;
    Index index{};

    explicit opened_archive(const _callbackinfo* cb) : s(const_cast<_callbackinfo*>(cb)) {}
    ~opened_archive() {
        heap_free(index.entries);
        s.close();
    }
    opened_archive(const opened_archive&) = delete;
    opened_archive& operator=(const opened_archive&) = delete;

    // ERR_OPEN, or what read_index answers.
    ERRCODE open(const char* path, int offset, ERRCODE (*read_index)(bytestream&, Index&)) {
        if (!s.open_file_resolve(path, GENERIC_READ, OPEN_EXISTING, (uint32_t)offset, WHOLE_FILE)) return ERR_OPEN;
        return read_index(s, index);
    }
};
