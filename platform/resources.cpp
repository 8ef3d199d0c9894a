// User32 stand-in for string resources: the module's strings come from platform_resource_string, which the
// CMake declaration of each plug-in generates (string 1024, the information string).
#include <cstring>

#include "win32_layer.h"

// Weak: a test or host that links the layer without a generated resource file still links; the function's
// address is then null and every string is missing.
extern "C" const char* platform_resource_string(UINT id) __attribute__((weak));

// LoadStringA: copies the string with at most buffer_size - 1 characters plus a NUL (a longer string is cut)
// and returns the number of characters copied. 0 for a missing string (the buffer then holds an empty
// string; last error ERROR_RESOURCE_NAME_NOT_FOUND), and 0 without touching anything for a null buffer or
// buffer_size <= 0. The instance is ignored: each plug-in's copy of the layer sees its own strings.
extern "C" int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_size) {
    if (!buffer || buffer_size <= 0) return 0;
    const char* text = platform_resource_string ? platform_resource_string(id) : nullptr;
    if (!text || !*text) {
        buffer[0] = '\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    size_t n = strlen(text);
    if (n > static_cast<size_t>(buffer_size - 1)) n = static_cast<size_t>(buffer_size - 1);
    memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
