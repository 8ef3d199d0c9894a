// C run-time multibyte string functions for the system code page 932 (Shift-JIS): lead bytes 0x81-0x9F and
// 0xE0-0xFC, each with the byte after it when that can be a second byte (cp932::char_length). Only ASCII letters
// are folded; a double-byte character is one unit.
#include <cstring>

#include "layer_internal.h"

using cp932::char_length;
using cp932::is_lead;

// _ismbblead: non-zero when the low byte of c is a CP932 lead byte (the run time looks only at that byte).
extern "C" int _ismbblead(unsigned int c) { return is_lead(static_cast<unsigned char>(c)) ? 1 : 0; }

// _ismbcprint: a character as _mbsnextc forms it. Every well-formed double-byte character counts as printable,
// as the old run time answers; single bytes are ASCII's printable range and the half-width katakana.
extern "C" int _ismbcprint(unsigned int c) {
    if (c > 0xFF) {
        const unsigned trail = c & 0xFF;
        return c <= 0xFFFF && is_lead(static_cast<unsigned char>(c >> 8)) && cp932::is_trail(trail);
    }
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
}

// Copies [from, from + n) into out (capacity cap, NUL included), cut at a character boundary when it does not
// fit, as the old run time's _splitpath cuts each part to _MAX_* - 1 bytes.
static void put_part(char* out, size_t cap, const char* from, size_t n) {
    if (!out) return;
    size_t limit = cap - 1, len = 0;
    while (len < n) {
        size_t step = len + 1 < n ? char_length(from + len) : 1;
        if (len + step > limit) break;
        len += step;
    }
    memcpy(out, from, len);
    out[len] = '\0';
}

// _splitpath: drive "X:" when the second byte is ':' and the first no lead byte; dir up to and including the
// last `\` or `/` that is not the second byte of a double-byte character (a '/' never is); fname up to the last
// '.' after it (never a second byte either); ext from that '.' (with the dot) to the end. Any output may be null;
// each is cut to _MAX_DRIVE/_MAX_DIR/_MAX_FNAME/_MAX_EXT - 1 bytes at a character boundary. A null path gives
// empty parts.
extern "C" void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    const char* p = path ? path : "";
    if (p[0] && !is_lead(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        put_part(drive, _MAX_DRIVE, p, 2);
        p += 2;
    } else {
        put_part(drive, _MAX_DRIVE, p, 0);
    }
    const char* last_sep = nullptr;  // last separator
    const char* last_dot = nullptr;  // last dot after it
    const char* q = p;
    while (*q) {
        if (char_length(q) == 2) {
            q += 2;
            continue;
        }
        if (*q == '\\' || *q == '/') {
            last_sep = q;
            last_dot = nullptr;
        } else if (*q == '.') {
            last_dot = q;
        }
        ++q;
    }
    const char* end = q;
    const char* name = last_sep ? last_sep + 1 : p;
    put_part(dir, _MAX_DIR, p, name - p);
    if (last_dot) {
        put_part(fname, _MAX_FNAME, name, last_dot - name);
        put_part(ext, _MAX_EXT, last_dot, end - last_dot);
    } else {
        put_part(fname, _MAX_FNAME, name, end - name);
        put_part(ext, _MAX_EXT, end, 0);
    }
}

// One character of s for a case-insensitive comparison, with at most `room` bytes left to compare (room >= 1):
// an ASCII letter folded to lower case, a double-byte character as (lead << 8) | trail. A lead byte followed by a
// byte that cannot be its second, the NUL among them, is a character of its own: a UTF-8 name such as "画像" ends
// in one (0x8F), and compares equal only to a name that ends in it too. So is a lead byte that is the last byte
// to compare, whatever follows it: the byte after it is not read, as a bounded comparison may be handed buffers
// of exactly that many bytes. Never reads past the NUL or the last byte to compare.
static unsigned next_char(const unsigned char*& s, size_t room) {
    unsigned c = *s;
    if (!c) return 0;
    // room is checked first: it is what makes s[1] a byte to compare.
    if (room >= 2 && char_length(reinterpret_cast<const char*>(s)) == 2) {
        c = (c << 8) | s[1];
        s += 2;
        return c;
    }
    s += 1;
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// _mbsicmp: compares character by character; < 0, 0 or > 0. _NLSCMPERROR for a null argument.
extern "C" int _mbsicmp(const unsigned char* a, const unsigned char* b) {
    if (!a || !b) return _NLSCMPERROR;
    for (;;) {
        unsigned ca = next_char(a, 2), cb = next_char(b, 2);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

// _mbsnbicmp: as _mbsicmp over at most n bytes of each string; a double-byte character counts two bytes, and of
// one that would straddle the n-byte limit only its lead byte is compared, as a character of its own.
extern "C" int _mbsnbicmp(const unsigned char* a, const unsigned char* b, size_t n) {
    if (n == 0) return 0;
    if (!a || !b) return _NLSCMPERROR;
    const unsigned char* start_a = a;
    for (;;) {
        size_t used = static_cast<size_t>(a - start_a);
        if (used >= n) return 0;
        size_t room = n - used;
        unsigned ca = next_char(a, room), cb = next_char(b, room);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}
