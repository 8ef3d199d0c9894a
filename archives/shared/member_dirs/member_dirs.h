// Stored member names that may hold directories, and the directories they need under the output folder.
#pragma once

#include "plugin_api.h"

// The rule of such names: not empty, no byte below 0x20 (0x80..0xFF allowed), no drive and a non-empty file name
// when split into parts; directory parts are allowed. Whether the name may be written under the output folder is
// member_output_path's separate check.
bool path_name_ok(const char* name);

// Creates the directory path, and its missing parents first when it cannot be created for want of them. False
// when a level cannot be made, or when the parents run out (a path with no folder part left).
bool create_directory_path(const char* path);

// Creates out_dir followed by member_name's directory part (without its final separator) unless it exists;
// nothing for a name without one. The name passes member_output_path first, so a ".." part, a drive or a leading
// separator creates nothing anywhere: ERR_WRITE, as does a directory that cannot be made.
ERRCODE create_member_directory(const char* out_dir, const char* member_name);
