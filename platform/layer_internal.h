// Helpers shared by the sources of the layer; not part of the Win32 subset.
#pragma once

#include <string>

#include "win32_layer.h"

namespace vmx_layer {

// CP932 lead byte (0x81-0x9F, 0xE0-0xFC).
inline bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A Windows path as the file system wants it: every `\` becomes `/`, except a 0x5C that is the trail byte of
// a double-byte character. Names stay bytes; nothing else changes.
std::string posix_path(const char* path);

// The Win32 error code that a failed POSIX call with this errno gives; `path` (already converted, may be
// null) lets ENOENT tell a missing file (ERROR_FILE_NOT_FOUND) from a missing directory on the way
// (ERROR_PATH_NOT_FOUND), as Windows does.
DWORD error_from_errno(int err, const char* path);

}  // namespace vmx_layer
