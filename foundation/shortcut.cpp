// Bounded formatting, the output-path check every archive writer uses, and shortcut text writing.
#if defined(_WIN32)
#define __USE_MINGW_ANSI_STDIO 1  // the old run-time's _snprintf may leave a buffer unterminated
#endif
#include "shortcut.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bytestream.h"
#include "checked.h"
#include "progress.h"

bool format_bounded(char* buf, size_t size, const char* fmt, ...) {
    if (!buf || size == 0) return false;
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buf, size, fmt, args);
    va_end(args);
    if (n < 0 || (size_t)n >= size) {
        buf[0] = 0;
        return false;
    }
    return true;
}

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

#if defined(_WIN32)
// Windows opens a device for these names in any directory and with any extension.
bool is_device_name(const char* part, size_t n) {
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                          "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5",
                                          "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};
    size_t stem = 0;
    while (stem < n && part[stem] != '.') stem++;
    while (stem > 0 && part[stem - 1] == ' ') stem--;
    for (const char* d : devices) {
        size_t len = strlen(d), i = 0;
        if (len != stem) continue;
        while (i < len && (part[i] >= 'a' && part[i] <= 'z' ? part[i] - 32 : part[i]) == d[i]) i++;
        if (i == len) return true;
    }
    return false;
}
#endif

// ".." leaves the directory; on Windows a part of dots and spaces only is trimmed to it.
bool is_parent_part(const char* part, size_t n) {
#if defined(_WIN32)
    if (n < 2) return false;
    size_t dots = 0;
    for (size_t i = 0; i < n; i++) {
        if (part[i] == '.')
            dots++;
        else if (part[i] != ' ')
            return false;
    }
    return dots >= 2;
#else
    return n == 2 && part[0] == '.' && part[1] == '.';
#endif
}

}  // namespace

bool member_name_is_safe(const char* name) {
    if (!name || !name[0] || is_separator(name[0])) return false;
    if (name[1] == ':') return false;  // a drive
    const char* part = name;
    for (const char* p = name;; p++) {
        if (*p && is_lead_byte((unsigned char)*p) && p[1]) {
            p++;  // a double-byte character: its second byte is never a separator
            continue;
        }
        if (*p == 0 || is_separator(*p)) {
            size_t n = (size_t)(p - part);
            if (is_parent_part(part, n)) return false;
#if defined(_WIN32)
            if (is_device_name(part, n)) return false;
#endif
            if (*p == 0) break;
            part = p + 1;
        }
    }
    return true;
}

ERRCODE member_output_path(char* out, const char* out_dir, const char* member_name) {
    if (!member_name_is_safe(member_name) || !format_bounded(out, PATH_BUFFER, "%s%s", out_dir, member_name))
        return ERR_WRITE;
    return ERR_OK;
}

HANDLE create_member_file(const char* out_path) {
    return CreateFileA(out_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool format_shortcut_text(char* buf, size_t size, const char* archive, uint32_t offset, uint32_t member_size,
                          const char* tag) {
    return format_bounded(buf, size, "%s%s\n%u\n%u\n%s\n", SHORTCUT_MAGIC, archive, (unsigned)offset,
                          (unsigned)member_size, tag);
}

ERRCODE write_member_shortcut(const char* out_path, const char* archive, uint32_t offset, uint32_t member_size,
                              const _callbackinfo* cb, bool with_progress, const void* tail, uint32_t tail_length) {
    cb = callbackinfo_or_empty(cb);
    HANDLE f = create_member_file(out_path);
    if (f == INVALID_HANDLE_VALUE) return ERR_WRITE;
    progress_reporter reporter(100, 2, cb);
    char text[1024];
    char tag[PATH_BUFFER];
    // The tag is the host's text; it is used up to its terminator or the end of its field.
    memcpy(tag, cb->shortcut_tag, sizeof(tag) - 1);
    tag[sizeof(tag) - 1] = 0;
    ERRCODE r = ERR_OK;
    DWORD written = 0;
    if (!format_shortcut_text(text, sizeof(text), archive, offset, member_size, tag))
        r = ERR_WRITE;
    else if (with_progress && reporter.update(0, false))
        r = ERR_CANCELLED;
    else if (!WriteFile(f, text, (DWORD)strlen(text), &written, nullptr) || written != strlen(text))
        r = ERR_WRITE;
    else if (tail_length && (!WriteFile(f, tail, tail_length, &written, nullptr) || written != tail_length))
        r = ERR_WRITE;
    CloseHandle(f);
    return r;
}

ERRCODE write_member_data(bytestream& src, uint32_t offset, uint32_t length, const char* out_path,
                          const _callbackinfo* cb, bool with_progress) {
    HANDLE f = create_member_file(out_path);
    if (f == INVALID_HANDLE_VALUE) return ERR_WRITE;
    BYTE* chunk = heap_alloc(WRITE_CHUNK);
    if (!chunk) {
        CloseHandle(f);
        return ERR_NO_MEMORY;
    }
    ERRCODE r = ERR_OK;
    {
        progress_reporter reporter(100, 2, cb);
        uint32_t chunks = length / WRITE_CHUNK + (length % WRITE_CHUNK != 0);
        // seek takes signed 32-bit distances: an offset past 2 GiB is reached in two steps.
        if (offset > (uint32_t)INT32_MAX) {
            src.seek(INT32_MAX, SEEK_FROM_START);
            src.seek((int32_t)(offset - (uint32_t)INT32_MAX), SEEK_FROM_CURRENT);
        } else {
            src.seek((int32_t)offset, SEEK_FROM_START);
        }
        for (uint32_t k = 0, left = length; left > 0; k++) {
            if (with_progress && reporter.update((int)((uint64_t)k * 100 / chunks), false)) {
                r = ERR_CANCELLED;
                break;
            }
            uint32_t n = left < WRITE_CHUNK ? left : WRITE_CHUNK;
            uint32_t got = src.read(chunk, n);
            // A source that ends inside the member yields zeros, never the previous chunk's bytes.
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
