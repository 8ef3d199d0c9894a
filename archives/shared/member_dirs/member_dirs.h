// Stored member names that may hold directories, and the directories they need under the output folder.
#pragma once

#include "plugin_api.h"

// The rule of such names: not empty, no byte below 0x20 (0x80..0xFF allowed), no drive and a non-empty file name
// when split into parts; directory parts are allowed. Whether the name may be written under the output folder is
// member_output_path's separate check.
bool path_name_ok(const char* name);

// Creates the directory parts of member_name under out_dir that do not exist, through walk_member_path: a name
// that is not safe (a ".." part, a drive, a leading separator), a part that is a link and a part that cannot be
// made give ERR_WRITE, and nothing is made anywhere through a link.
ERRCODE create_member_directory(const char* out_dir, const char* member_name);
