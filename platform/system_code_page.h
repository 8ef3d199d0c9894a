// The characters of a path as the system's file functions read it: the one rule by which the foundation's output
// walk and the reference host split, join and fold the paths they hand to the system. Windows reads an ANSI path
// in its file code page, whatever that is (1252 on a Western system, where 0xE9 is the letter "é" and a '\' after
// it separates; 932 on a Japanese one, where 0x95 0x5C is one character); the layer reads it as code page 932.
#pragma once

#include <cstddef>

#include "code_page_932.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace system_code_page {

#if defined(_WIN32)
// The code page the file functions read ANSI paths in.
inline UINT file_code_page() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }
#endif

// The bytes of the path character at p, whose first byte is not the terminator: 2 for a lead byte of the file
// code page and the byte after it (never the terminator), else 1. On Linux, cp932::char_length.
inline size_t char_length(const char* p) {
#if defined(_WIN32)
    return IsDBCSLeadByteEx(file_code_page(), (unsigned char)p[0]) && p[1] ? 2 : 1;
#else
    return cp932::char_length(p);
#endif
}

}  // namespace system_code_page
