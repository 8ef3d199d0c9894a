// Reading back what an archive plug-in's shortcut names: the numbers of its tail (a letter and a LF, then
// decimal numbers, each ended by a LF or by the end of the tail) and its window into the archive.
#pragma once

#include <cstdint>

#include "plugin_api.h"

// Reads the number at *at: its digits up to a LF or the tail's end, and the LF after them. False for no digits,
// a byte other than a digit before the LF, or a value above 0xFFFFFFFF (the writers print them unsigned).
bool read_tail_number(const char* tail, uint32_t length, uint32_t* at, uint32_t* value);

// A tail of exactly one number after "<letter>\n" that is not 0, the tail longer than 3 bytes; its LF may be
// left out but nothing may follow it.
bool read_tail_single(const char* tail, int length, char letter, uint32_t* value);

// Opens s on the member window a shortcut names, its bytes as they are (a shortcut text there is data, not a
// link to follow). ERR_OPEN when the archive cannot be opened, ERR_CORRUPT when the window does not lie inside
// the archive file; s is closed on failure.
ERRCODE open_shortcut_window(bytestream& s, const char* archive_path, int offset, int member_size);
