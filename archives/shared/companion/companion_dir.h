// Archives that hold only member data, their directory in a companion file beside them (same drive, directory
// and base name, a fixed extension), found through the host's find_companion callback.
//
// Their IsSupported is the archive frame of frames.h, whose read_index finds, opens and parses the companion,
// the archive itself supplying only its size. The companion is looked for beside the input as the host named it
// (input_path), which is the path IsSupported and the extraction exports were given. Without the callback, or
// when the host finds nothing or the file cannot be opened, the archive is not supported.
#pragma once

#include "frames.h"
#include "leaf_tiles.h"

// Opens companion on the file beside archive's input path with the given extension (".LST", ".HED"). The path
// the host hands back is taken as at most 259 bytes and terminated (open_companion).
inline bool open_directory_companion(bytestream& archive, const char* extension, bytestream& companion) {
    return open_companion(companion, archive.input_path(), extension, archive.callback_info()) == ERR_OK;
}
