// The archive IsSupported frame for directory readers with a fourth out-parameter: a value that belongs to the
// plug-in (the scramble key found, a table shift, the start of the data) and that this frame ignores.
//
//   ERRCODE read_index(bytestream&, Entry** entries, uint32_t* count, Extra* extra);
//
// The entries are one block from the process heap, freed here after ERR_OK. The answer is read_index's, or
// ERR_OPEN when the input cannot be opened.
#pragma once

#include <cstdint>

#include "bytestream.h"
#include "checked.h"
#include "frames.h"

template <class Entry, class Extra>
ERRCODE ais3_is_supported(const char* file_name, HANDLE file_handle, int offset, _callbackinfo* cb,
                          ERRCODE (*read_index)(bytestream&, Entry**, uint32_t*, Extra*)) {
    bytestream s(cb);
    if (!s.open_handle_resolve(file_name, file_handle, (uint32_t)offset, 0)) {
        s.close();
        return ERR_OPEN;
    }
    Entry* entries = nullptr;
    uint32_t count = 0;
    Extra extra{};
    ERRCODE r = read_index(s, &entries, &count, &extra);
    if (r == ERR_OK) heap_free(entries);
    s.close();
    return r;
}

// The IsSupported export over a read_index of the form above: one line per plug-in.
#define VMX_AIS3_IS_SUPPORTED(read_index)                                                                 \
    extern "C" VMX_EXPORT ERRCODE IsSupported(const char* file_name, HANDLE file_handle, int offset,      \
                                              _callbackinfo* cb) {                                     \
        return ais3_is_supported(file_name, file_handle, offset, cb, read_index);                      \
    }

// IsSupported through this frame, ExtractFiles and ExtractOneFile through the archive frames over F.
#define VMX_AIS3_ARCHIVE_EXPORTS(read_index, F) \
    VMX_AIS3_IS_SUPPORTED(read_index)           \
    VMX_ARCHIVE_EXTRACT_EXPORTS(F)
