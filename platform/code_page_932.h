// Code page 932 (Shift-JIS) characters in paths and names: the one rule by which the Linux layer, the foundation and
// the host keep a double-byte character whole when they split a path at its separators and dots or fold its
// letters. Both targets include it; it needs nothing of either system.
#pragma once

#include <cstddef>

namespace cp932 {

// A byte that starts a double-byte character.
constexpr bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A byte that can be the second of a double-byte character. No NUL, '/', '.' or ':' is one.
constexpr bool is_trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The bytes of the character at p, whose first byte is not the terminator: 2 for a lead byte and the byte after it,
// which is never a separator, a dot or a letter to fold; else 1.
// - Linux: the lead byte takes the next byte only when that can be its second (a '\' can: it stays part of its
//   character, where the layer otherwise takes it for a separator). Linux names are mostly UTF-8, whose characters
//   often end in a byte of the lead range ("ß" is C3 9F, "像" E5 83 8F): a '/' or '.' after one separates or starts
//   an extension there, as the kernel and every Linux program read it, and no character of code page 932 ends in
//   one either.
// - Windows: the lead byte takes whatever byte follows it but the terminator, as the system's run time splits the
//   names it hands out.
inline size_t char_length(const char* p) {
    const unsigned char lead = (unsigned char)p[0], next = (unsigned char)p[1];
#if defined(_WIN32)
    return is_lead(lead) && next ? 2 : 1;
#else
    return is_lead(lead) && is_trail(next) ? 2 : 1;
#endif
}

}  // namespace cp932
