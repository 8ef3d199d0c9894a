// Helpers shared by the sources of the layer; not part of the Win32 subset.
#pragma once

#include <string>

#include "code_page_932.h"
#include "win32_layer.h"

namespace vmx_layer {

using cp932::is_lead;

// A Windows path as the file system wants it: every `\` becomes `/`, except a 0x5C that is the second byte of
// a double-byte character (cp932::char_length). Names stay bytes; nothing else changes.
std::string posix_path(const char* path);

// The Win32 error code that a failed POSIX call with this errno gives; `path` (already converted, may be
// null) lets ENOENT tell a missing file (ERROR_FILE_NOT_FOUND) from a missing directory on the way
// (ERROR_PATH_NOT_FOUND), as Windows does.
DWORD error_from_errno(int err, const char* path);

}  // namespace vmx_layer
