// WriteOneFile: the member writer of archives whose members are stored as they are.
#include <cstring>

#include "bytestream.h"
#include "checked.h"
#include "progress.h"
#include "shortcut.h"

constexpr uint32_t WRITE_CHUNK = 0x10000;

extern "C" VMX_EXPORT ERRCODE WriteOneFile(bytestream* src, int offset, int member_size, const char* out_path,
                                           const _callbackinfo* cb, bool with_progress, bool force_data) {
    cb = callbackinfo_or_empty(cb);
    // Offsets and sizes are unsigned so that members past 2 GiB keep their place.
    uint32_t member_offset = (uint32_t)offset, length = (uint32_t)member_size;
    if (!force_data && (cb->flags & CB_WRITE_SHORTCUTS))
        return write_member_shortcut(out_path, src->name(), (uint32_t)src->base_offset() + member_offset, length, cb,
                                     with_progress, nullptr, 0);

    HANDLE f = CreateFileA(out_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return ERR_WRITE;
    ERRCODE r = ERR_OK;
    BYTE* chunk = heap_alloc(WRITE_CHUNK);
    if (!chunk) {
        CloseHandle(f);
        return ERR_NO_MEMORY;
    }
    {
        progress_reporter reporter(100, 2, cb);
        uint32_t chunks = length / WRITE_CHUNK + (length % WRITE_CHUNK != 0);
        src->seek((int32_t)member_offset, SEEK_FROM_START);
        for (uint32_t k = 0, left = length; left > 0; k++) {
            if (with_progress && reporter.update((int)((uint64_t)k * 100 / chunks), false)) {
                r = ERR_CANCELLED;
                break;
            }
            uint32_t n = left < WRITE_CHUNK ? left : WRITE_CHUNK;
            uint32_t got = src->read(chunk, n);
            // An archive that ends inside the member yields zeros, never the previous chunk's bytes.
            if (got < n) memset(chunk + got, 0, n - got);
            DWORD written = 0;
            if (!WriteFile(f, chunk, n, &written, nullptr) || written != n) {
                r = ERR_WRITE;
                break;
            }
            left -= n;
        }
    }
    heap_free(chunk);
    CloseHandle(f);
    return r;
}
