// Code page 932 string functions of the Win32 subset layer.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32_layer.h"

namespace {

struct parts {
    std::string drive, dir, fname, ext;
};

parts split(const std::string& path) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(path.c_str(), drive, dir, fname, ext);
    return {drive, dir, fname, ext};
}

const unsigned char* u(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

}  // namespace

TEST(platform_mbstring, lead_bytes) {
    EXPECT_FALSE(_ismbblead(0x80));
    EXPECT_TRUE(_ismbblead(0x81));
    EXPECT_TRUE(_ismbblead(0x9F));
    EXPECT_FALSE(_ismbblead(0xA0));
    EXPECT_FALSE(_ismbblead(0xDF));
    EXPECT_TRUE(_ismbblead(0xE0));
    EXPECT_TRUE(_ismbblead(0xFC));
    EXPECT_FALSE(_ismbblead(0xFD));
    EXPECT_FALSE(_ismbblead('A'));
    EXPECT_FALSE(_ismbblead('\\'));
}

TEST(platform_mbstring, printable_characters) {
    const struct {
        unsigned c;
        bool printable;
    } cases[] = {
        {0x1F, false}, {0x20, true}, {'A', true}, {0x7E, true}, {0x7F, false}, {0x80, false}, {0xA0, false},
        {0xA1, true}, {0xDF, true}, {0xE0, false}, {0xFF, false}, {0x81, false},  // a lone lead byte
        {0x8140, true}, {0x889F, true}, {0x9F7E, true}, {0xFCFC, true}, {0x813F, false}, {0x817F, false},
        {0x81FD, false}, {0xA040, false}, {0x4142, false}, {0x10000 | 0x8140, false},
    };
    for (const auto& c : cases) EXPECT_EQ(_ismbcprint(c.c) != 0, c.printable) << std::hex << c.c;
}

TEST(platform_mbstring, split_path) {
    parts p = split("C:\\dir\\sub\\name.ext");
    EXPECT_EQ(p.drive, "C:");
    EXPECT_EQ(p.dir, "\\dir\\sub\\");
    EXPECT_EQ(p.fname, "name");
    EXPECT_EQ(p.ext, ".ext");

    p = split("dir/sub\\file.tar.gz");
    EXPECT_EQ(p.drive, "");
    EXPECT_EQ(p.dir, "dir/sub\\");
    EXPECT_EQ(p.fname, "file.tar");
    EXPECT_EQ(p.ext, ".gz");

    p = split("dir.d\\name");
    EXPECT_EQ(p.dir, "dir.d\\");
    EXPECT_EQ(p.fname, "name");
    EXPECT_EQ(p.ext, "");

    p = split(".bashrc");
    EXPECT_EQ(p.fname, "");
    EXPECT_EQ(p.ext, ".bashrc");

    p = split("");
    EXPECT_EQ(p.drive + p.dir + p.fname + p.ext, "");

    // Null outputs are skipped.
    char fname[_MAX_FNAME];
    _splitpath("a\\b.c", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "b");
}

TEST(platform_mbstring, split_path_keeps_double_byte_characters_whole) {
    // "C:\<hyo>\<so>.bmp": both characters end with a 0x5C trail byte, which is no separator.
    parts p = split("C:\\\x95\x5C\\\x83\x5C.bmp");
    EXPECT_EQ(p.drive, "C:");
    EXPECT_EQ(p.dir, "\\\x95\x5C\\");
    EXPECT_EQ(p.fname, "\x83\x5C");
    EXPECT_EQ(p.ext, ".bmp");

    p = split("dir\\\x95\x5C");
    EXPECT_EQ(p.dir, "dir\\");
    EXPECT_EQ(p.fname, "\x95\x5C");
    EXPECT_EQ(p.ext, "");

    p = split("\x95\x5C\x83\x5C");
    EXPECT_EQ(p.dir, "");
    EXPECT_EQ(p.fname, "\x95\x5C\x83\x5C");
}

// A '/' or '.' is never the second byte of a character: after a lead byte it separates or starts the extension,
// as it does in a UTF-8 name whose last byte lies in the lead range. A byte that can be a second byte, '\\'
// among them, stays part of its character.
TEST(platform_mbstring, split_path_at_every_slash_and_dot_after_a_lead_byte) {
    // The last bytes of "ß" (C3 9F), "я" (D1 8F), "像" (E5 83 8F) and "あ" (E3 81 82) are lead bytes.
    const struct {
        const char* path;
        parts want;
    } rows[] = {
        {"/home/u/Spaß/pictures.DAT", {"", "/home/u/Spaß/", "pictures", ".DAT"}},
        {"/home/u/Изображения/x.c16", {"", "/home/u/Изображения/", "x", ".c16"}},
        {"画像/DATA.HED", {"", "画像/", "DATA", ".HED"}},
        {"画像.DAT", {"", "", "画像", ".DAT"}},
        {"a.あ/X", {"", "a.あ/", "X", ""}},
        {"\x81/\x81.\x81", {"", "\x81/", "\x81", ".\x81"}},
        // 0x5C can be a second byte: no separator after a lead byte, here 0x8F of "像", as in code page 932.
        {"C:\\画像\\x.y", {"C:", "\\", "画像\\x", ".y"}},
        {"\x81\\\x81.", {"", "", "\x81\\\x81", "."}},
        {"\xE0\x7E\xE0\x80/\xE0\xFC\xE0\xFD.x", {"", "\xE0\x7E\xE0\x80/", "\xE0\xFC\xE0\xFD", ".x"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        const parts p = split(r.path);
        EXPECT_EQ(p.drive, r.want.drive);
        EXPECT_EQ(p.dir, r.want.dir);
        EXPECT_EQ(p.fname, r.want.fname);
        EXPECT_EQ(p.ext, r.want.ext);
    }
}

TEST(platform_mbstring, split_path_cuts_long_parts_safely) {
    // "ab" and 150 double-byte characters: 302 bytes; the name holds at most 255, cut before a character.
    std::string name = "ab";
    for (int i = 0; i < 150; ++i) name += "\x95\x5C";
    std::string ext = ".";
    ext += std::string(300, 'e');
    std::string path = "d\\" + name + ext;

    char fname[_MAX_FNAME + 16], ext_out[_MAX_EXT + 16];
    memset(fname, 0x7F, sizeof fname);
    memset(ext_out, 0x7F, sizeof ext_out);
    _splitpath(path.c_str(), nullptr, nullptr, fname, ext_out);
    EXPECT_EQ(strlen(fname), 254u);
    EXPECT_EQ(std::string(fname), name.substr(0, 254));
    EXPECT_EQ(strlen(ext_out), static_cast<size_t>(_MAX_EXT - 1));
    for (size_t i = _MAX_FNAME; i < sizeof fname; ++i) EXPECT_EQ(fname[i], 0x7F);
    for (size_t i = _MAX_EXT; i < sizeof ext_out; ++i) EXPECT_EQ(ext_out[i], 0x7F);

    std::string long_dir = std::string(400, 'x') + "\\f.e";
    char dir[_MAX_DIR + 16];
    memset(dir, 0x7F, sizeof dir);
    _splitpath(long_dir.c_str(), nullptr, dir, nullptr, nullptr);
    EXPECT_EQ(strlen(dir), static_cast<size_t>(_MAX_DIR - 1));
    for (size_t i = _MAX_DIR; i < sizeof dir; ++i) EXPECT_EQ(dir[i], 0x7F);
}

TEST(platform_mbstring, case_insensitive_compare) {
    EXPECT_EQ(_mbsicmp(u("ABC.txt"), u("abc.TXT")), 0);
    EXPECT_LT(_mbsicmp(u("abc"), u("abd")), 0);
    EXPECT_GT(_mbsicmp(u("abd"), u("ABC")), 0);
    EXPECT_LT(_mbsicmp(u("ab"), u("abc")), 0);
    EXPECT_GT(_mbsicmp(u("abc"), u("ab")), 0);
    // Letters fold to lower case, so '_' (0x5F) sorts before 'a'.
    EXPECT_LT(_mbsicmp(u("_"), u("A")), 0);

    // Double-byte characters compare whole: 0x83 0x41 and 0x83 0x61 differ though their trail bytes are 'A'
    // and 'a'; full-width letters are not folded.
    EXPECT_NE(_mbsicmp(u("\x83\x41"), u("\x83\x61")), 0);
    EXPECT_NE(_mbsicmp(u("\x82\x60"), u("\x82\x81")), 0);
    EXPECT_EQ(_mbsicmp(u("\x95\x5CX.PAK"), u("\x95\x5Cx.pak")), 0);
    EXPECT_EQ(_mbsicmp(u("画像.DAT"), u("画像.dat")), 0);
    // A double-byte character sorts after every single byte; half-width katakana are single bytes.
    EXPECT_LT(_mbsicmp(u("\xDF"), u("\x81\x40")), 0);
    EXPECT_EQ(_mbsicmp(u(""), u("")), 0);
    EXPECT_EQ(_mbsicmp(nullptr, u("a")), _NLSCMPERROR);
}

TEST(platform_mbstring, bounded_case_insensitive_compare) {
    EXPECT_EQ(_mbsnbicmp(u("ABCx"), u("abcy"), 3), 0);
    EXPECT_LT(_mbsnbicmp(u("ABCx"), u("abcy"), 4), 0);
    EXPECT_EQ(_mbsnbicmp(u("abc"), u("xyz"), 0), 0);
    // Strings shorter than n: the comparison stops at the NUL.
    EXPECT_EQ(_mbsnbicmp(u("ab"), u("AB"), 1000), 0);
    EXPECT_LT(_mbsnbicmp(u("ab"), u("abc"), 1000), 0);
    // A double-byte character counts two bytes and is not split: with n = 3 the character at bytes 2-3
    // straddles the limit, and only its lead byte is compared, as a character of its own.
    EXPECT_EQ(_mbsnbicmp(u("ab\x83\x41"), u("AB\x83\x61"), 3), 0);
    EXPECT_NE(_mbsnbicmp(u("ab\x83\x41"), u("AB\x83\x61"), 4), 0);
    EXPECT_GT(_mbsnbicmp(u("ab\x83\x41"), u("ABc"), 3), 0);
    EXPECT_NE(_mbsnbicmp(u("ab\x83\x41"), u("AB\x84\x41"), 3), 0);
    // Buffers of exactly n bytes without a NUL, each ending in a lead byte: the byte after the limit is not
    // read (the sanitizer build sees the heap block's end).
    for (const char* text : {"ab\x83", "\x95\x5C\x95", "\xE7\x94\xBB\xE5\x83\x8F"}) {
        const size_t n = strlen(text);
        std::vector<unsigned char> a(text, text + n), b(text, text + n);
        b[0] = (unsigned char)toupper(b[0]);
        EXPECT_EQ(_mbsnbicmp(a.data(), b.data(), n), 0) << text;
        b[n - 1]++;
        EXPECT_NE(_mbsnbicmp(a.data(), b.data(), n), 0) << text;
    }
    // A lead byte right before the NUL is a character of its own, as before a '-'; nothing past the NUL is read.
    char a[] = {'a', '\x83', '\0'};
    char b[] = {'a', '\0'};
    EXPECT_GT(_mbsnbicmp(u(a), u(b), 10), 0);
    EXPECT_GT(_mbsicmp(u(a), u(b)), 0);
    EXPECT_EQ(_mbsnbicmp(u("画像-00002"), u("画像"), 6), 0);
    EXPECT_NE(_mbsicmp(u("画像"), u("画\xE5\x83")), 0);
}
