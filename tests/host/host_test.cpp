// The host library on its own: information strings, patterns, picture conversion, PNG, companion lookup and
// the routing of callbacks to their session.
#include <gtest/gtest.h>

#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "portable.h"
#include "test_files.h"
#include "vmxhost.h"

namespace {

// The information string has five slash-separated fields: kind name, constant, number, short name
// and a semicolon-separated pattern list. As the checks below show, the kind name chooses
// plugin_kind, DEC5 giving picture, ARC5 archive and MDC3 multi.
TEST(host_info, information_strings_parse_or_are_refused) {
    vmx::plugin_info info;
    ASSERT_TRUE(vmx::parse_plugin_info("DEC5/NOUSEMACBIN/1/tcg/*.TCG", &info));
    EXPECT_EQ(info.kind, vmx::plugin_kind::picture);
    EXPECT_EQ(info.kind_name, "DEC5");
    EXPECT_EQ(info.constant, "NOUSEMACBIN");
    EXPECT_EQ(info.number, 1);
    EXPECT_EQ(info.short_name, "tcg");
    EXPECT_EQ(info.patterns, std::vector<std::string>{"*.TCG"});

    // "*;*.DAT" splits at the semicolon into two patterns, kept in their written order.
    ASSERT_TRUE(vmx::parse_plugin_info("ARC5/NOUSEMACBIN/5/doarc2/*;*.DAT", &info));
    EXPECT_EQ(info.kind, vmx::plugin_kind::archive);
    EXPECT_EQ(info.number, 5);
    EXPECT_EQ(info.patterns, (std::vector<std::string>{"*", "*.DAT"}));
    ASSERT_TRUE(vmx::parse_plugin_info("MDC3/NOUSEMACBIN/1/c24/*.C24", &info));
    EXPECT_EQ(info.kind, vmx::plugin_kind::multi);

    // Each refused text breaks one rule: too few or too many fields, a kind name that is not
    // accepted (lower case included), a number that is not digits or is empty, an empty short
    // name, or a pattern list that is empty or holds only empty patterns.
    const char* refused[] = {
        "",
        "DEC5/NOUSEMACBIN/1/tcg",
        "DEC5/NOUSEMACBIN/1/tcg/*.TCG/more",
        "DEC6/NOUSEMACBIN/1/tcg/*.TCG",
        "dec5/NOUSEMACBIN/1/tcg/*.TCG",
        "DEC5/NOUSEMACBIN/x/tcg/*.TCG",
        "DEC5/NOUSEMACBIN//tcg/*.TCG",
        "DEC5/NOUSEMACBIN/1//*.TCG",
        "DEC5/NOUSEMACBIN/1/tcg/",
        "DEC5/NOUSEMACBIN/1/tcg/;;",
    };
    for (const char* text : refused) EXPECT_FALSE(vmx::parse_plugin_info(text, &info)) << text;
}

// Only the last path component is matched: "/some/Dir.TCG/pic.tCg" matches through "pic.tCg",
// while "/x.tcg/pic" fails on "pic". The dot after the star is literal, so "TCG" alone fails. "?"
// takes exactly one character, so "*.G?4" refuses "x.g2".
TEST(host_info, patterns_match_the_file_name_case_insensitively) {
    struct row {
        const char* pattern;
        const char* path;
        bool match;
    } rows[] = {
        {"*", "anything", true},
        {"*", "/dir/no_extension", true},
        {"*.TCG", "PIC.TCG", true},
        {"*.TCG", "pic.tcg", true},
        {"*.TCG", "/some/Dir.TCG/pic.tCg", true},
        {"*.TCG", "pic.tcg.bak", false},
        {"*.TCG", "pic.tcgx", false},
        {"*.TCG", "TCG", false},
        {"*.TCG", "/x.tcg/pic", false},
        {"*.TCG", "a.b.tcg", true},
        {"*.DirectorDATs", "cast.directordats", true},
        {"*.G?4", "x.g24", true},
        {"*.G?4", "x.g2", false},
        // Only ASCII letters fold: the byte after a lead byte stays as it is.
        {"*.\x82" "a", "x.\x82" "a", true},
        {"*.\x82" "a", "x.\x82" "A", false},
        {"*.a\x82", "x.A\x82", true},
    };
    // patterns_match is true when any pattern of the list matches; an empty list matches nothing.
    for (const row& r : rows) EXPECT_EQ(vmx::pattern_matches(r.pattern, r.path), r.match) << r.pattern << " " << r.path;
    EXPECT_TRUE(vmx::patterns_match({"*.PD8", "*.E"}, "a.e"));
    EXPECT_FALSE(vmx::patterns_match({"*.PD8", "*.E"}, "a.ee"));
    EXPECT_FALSE(vmx::patterns_match({}, "a.e"));
    // names_equal_nocase folds by the same rule as the patterns, so the letter after the lead byte
    // keeps its case.
    EXPECT_TRUE(vmx::names_equal_nocase("Data-00001.bmp", "DATA-00001.BMP"));
    EXPECT_FALSE(vmx::names_equal_nocase("\x82" "a", "\x82" "A"));
}

// A code without a name is printed as "ERR_" and its number. The sentence loop leaves out 5 and
// 12, so sentences are asserted only for the codes listed.
TEST(host_info, error_codes_have_names_and_sentences) {
    EXPECT_EQ(vmx::errcode_name(ERR_OPEN), "ERR_OPEN");
    EXPECT_EQ(vmx::errcode_name(ERR_NO_MEMBER), "ERR_NO_MEMBER");
    EXPECT_EQ(vmx::errcode_name(ERR_BAD_SHORTCUT), "ERR_BAD_SHORTCUT");
    EXPECT_EQ(vmx::errcode_name(5), "ERR_5");
    for (int code : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14}) EXPECT_STRNE(vmx::errcode_sentence(code), "");
}

// ---------------------------------------------------------------------------------------------------------
// Picture conversion

_pixelinfo make_info(int width, int height, int depth) {
    // memset clears the whole record, padding included, before the fields are set. A flag byte of
    // 0xFF in transparent[3] means no transparent colour.
    _pixelinfo info;
    memset(&info, 0, sizeof info);
    info.transparent[3] = 0xFF;
    info.header.biSize = 40;
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = (WORD)depth;
    // Entry i is red 3i, green 5i + 1, blue 255 - i, each cut to a byte: index 100 gives red 300
    // mod 256 = 44 and green 501 mod 256 = 245.
    for (int i = 0; i < 256; i++) {
        info.palette[i].rgbRed = (BYTE)(i * 3);
        info.palette[i].rgbGreen = (BYTE)(i * 5 + 1);
        info.palette[i].rgbBlue = (BYTE)(255 - i);
    }
    return info;
}

// Repeats the palette formula of make_info, in the red, green, blue order the converted image
// uses.
std::vector<uint8_t> rgb_of_index(int i) { return {(uint8_t)(i * 3), (uint8_t)(i * 5 + 1), (uint8_t)(255 - i)}; }

// The expected RGB rows, top row first, from palette indices given top row first.
std::vector<uint8_t> rgb_rows(const std::vector<int>& indices) {
    std::vector<uint8_t> out;
    for (int i : indices) {
        std::vector<uint8_t> c = rgb_of_index(i);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// Rows are padded to a multiple of 4 bytes and stored bottom first; pixels come from the high bits
// of each byte first.
TEST(host_picture, palette_depths_unpack_from_the_high_bits_and_flip_rows) {
    struct row {
        int depth;
        int width;
        bytes block;  // bottom row first, stride 4
        std::vector<int> indices;  // top row first
    } rows[] = {
        // 1 bit: 10 pixels per row; rows: bottom 1011001110, top 0100000001.
        {1, 10, {0xB3, 0x80, 0, 0, 0x40, 0x40, 0, 0},
         {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0}},
        // 4 bits: 3 pixels per row.
        {4, 3, {0x12, 0x30, 0, 0, 0xAF, 0x50, 0, 0}, {10, 15, 5, 1, 2, 3}},
        // 8 bits: 5 pixels per row, stride 8.
        {8, 5, {1, 2, 3, 4, 5, 0, 0, 0, 200, 201, 202, 203, 255, 0, 0, 0}, {200, 201, 202, 203, 255, 1, 2, 3, 4, 5}},
    };
    // With 4 bits, the bottom row 0x12 0x30 gives indices 1 2 3 and the top row 0xAF 0x50 gives 10
    // 15 5. Read top first, that is 10 15 5 1 2 3. With 8 bits, 5 bytes of pixels are padded to a
    // stride of 8.
    for (const row& r : rows) {
        SCOPED_TRACE(r.depth);
        _pixelinfo info = make_info(r.width, 2, r.depth);
        vmx::image img;
        std::string error;
        ASSERT_TRUE(vmx::picture_to_image(info, r.block.data(), r.block.size(), &img, &error)) << error;
        EXPECT_EQ(img.width, (uint32_t)r.width);
        EXPECT_EQ(img.height, 2u);
        EXPECT_EQ(img.channels, 3u);
        EXPECT_EQ(img.pixels, rgb_rows(r.indices));
    }
}

// Two pixels of 3 bytes are padded to 8 per row. The second stored row, 10 20 30, is the top row
// and comes out first as red 30, green 20, blue 10.
TEST(host_picture, true_colour_is_blue_green_red_bottom_up) {
    _pixelinfo info = make_info(2, 2, 24);
    bytes block = {1, 2, 3, 4, 5, 6, 0, 0, 10, 20, 30, 40, 50, 60, 0, 0};
    vmx::image img;
    std::string error;
    ASSERT_TRUE(vmx::picture_to_image(info, block.data(), block.size(), &img, &error)) << error;
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{30, 20, 10, 60, 50, 40, 3, 2, 1, 6, 5, 4}));
}

// A flag byte of 0 turns transparent[0] into a palette index to key on. The image then gains a
// fourth channel, alpha 0 on that index and 255 elsewhere.
TEST(host_picture, transparent_colour_becomes_alpha_zero) {
    _pixelinfo info = make_info(3, 1, 8);
    info.transparent[0] = 7;
    info.transparent[3] = 0;
    bytes block = {7, 8, 7, 0};
    vmx::image img;
    std::string error;
    ASSERT_TRUE(vmx::picture_to_image(info, block.data(), block.size(), &img, &error)) << error;
    ASSERT_EQ(img.channels, 4u);
    std::vector<uint8_t> want;
    for (int i : {7, 8, 7}) {
        std::vector<uint8_t> c = rgb_of_index(i);
        want.insert(want.end(), c.begin(), c.end());
        want.push_back(i == 7 ? 0 : 255);
    }
    EXPECT_EQ(img.pixels, want);

    // At 24 bits, transparent[0..2] are compared with a pixel's stored blue, green and red. Only 1
    // 2 3 matches; 3 2 1 is reversed and 1 2 4 differs in red alone. Three pixels take 9 bytes,
    // padded to 12.
    _pixelinfo keyed = make_info(3, 1, 24);
    keyed.transparent[0] = 1;  // blue
    keyed.transparent[1] = 2;  // green
    keyed.transparent[2] = 3;  // red
    keyed.transparent[3] = 0;
    bytes colour = {1, 2, 3, 3, 2, 1, 1, 2, 4, 0, 0, 0};
    ASSERT_TRUE(vmx::picture_to_image(keyed, colour.data(), colour.size(), &img, &error)) << error;
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{3, 2, 1, 0, 1, 2, 3, 255, 4, 2, 1, 255}));

    // Any flag byte but 0 means no transparent colour.
    keyed.transparent[3] = 0x80;
    ASSERT_TRUE(vmx::picture_to_image(keyed, colour.data(), colour.size(), &img, &error)) << error;
    EXPECT_EQ(img.channels, 3u);
}

// Every refusal must also leave a non-empty error. A width of 16 at 8 bits needs 16 bytes a row,
// so five rows need 80 bytes, more than the 64 given.
TEST(host_picture, unusable_records_are_refused_before_reading) {
    bytes block(64, 0);
    struct row {
        const char* fault;
        int width, height, depth;
        uint64_t block_size;
    } rows[] = {
        {"zero width", 0, 2, 8, 64},
        {"negative height", 4, -2, 8, 64},
        {"16 bits", 2, 2, 16, 64},
        {"32 bits", 2, 2, 32, 64},
        {"2 bits", 2, 2, 2, 64},
        {"block smaller than the header says", 16, 5, 8, 64},
        {"too wide", 1000001, 1, 1, 64},
        {"too large in all", 1000000, 1000000, 24, 64},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.fault);
        _pixelinfo info = make_info(r.width, r.height, r.depth);
        vmx::image img;
        std::string error;
        EXPECT_FALSE(vmx::picture_to_image(info, block.data(), r.block_size, &img, &error));
        EXPECT_FALSE(error.empty());
    }
    // A 2 x 2 8-bit picture needs a stride of 4 for two rows, 8 bytes: 8 is accepted and 7
    // refused. A null block is refused.
    _pixelinfo info = make_info(2, 2, 8);
    vmx::image img;
    std::string error;
    EXPECT_FALSE(vmx::picture_to_image(info, nullptr, 0, &img, &error));
    EXPECT_TRUE(vmx::picture_to_image(info, block.data(), 8, &img, &error)) << error;
    EXPECT_FALSE(vmx::picture_to_image(info, block.data(), 7, &img, &error));
}

TEST(host_picture, handed_out_block_smaller_than_its_header_is_refused) {
    // The picture takes both calloc blocks. Eight rows of 8 pixels at 8 bits need 64 bytes against
    // the 16 given. A default-constructed picture has no blocks and is refused as well.
    auto* info = static_cast<_pixelinfo*>(calloc(1, sizeof(_pixelinfo)));
    *info = make_info(8, 8, 8);
    auto* bits = static_cast<BYTE*>(calloc(1, 16));  // 64 needed
    vmx::picture pic(info, bits);
    vmx::image img;
    std::string error;
    EXPECT_FALSE(vmx::picture_to_image(pic, &img, &error));
    vmx::picture empty;
    EXPECT_FALSE(vmx::picture_to_image(empty, &img, &error));
}

// A picture as a plug-in hands it out: both blocks from the process heap, which the picture frees.
vmx::picture handed_out(const _pixelinfo& info, const bytes& block) {
    // The record and pixels are copied, so the caller's values stay with the caller while the
    // picture owns these copies.
    auto* i = static_cast<_pixelinfo*>(malloc(sizeof(_pixelinfo)));
    *i = info;
    auto* b = static_cast<BYTE*>(malloc(block.size()));
    memcpy(b, block.data(), block.size());
    return vmx::picture(i, b);
}

// The chunk of a PNG file with this type: its data, or nothing.
bytes png_chunk(const bytes& file, const char* type) {
    // After the 8-byte signature, each chunk is a 4-byte big-endian length, a 4-byte type, the
    // data and a 4-byte CRC, so the next chunk starts 12 + length further on. The walk stops when
    // fewer than 12 bytes remain.
    for (size_t at = 8; at + 12 <= file.size();) {
        const size_t length = (size_t)file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (memcmp(&file[at + 4], type, 4) == 0) return bytes(file.begin() + at + 8, file.begin() + at + 8 + length);
        at += 12 + length;
    }
    return {};
}

// Each row gives the PNG colour type and bit depth expected in the header, and how many PLTE and
// tRNS entries. The palette is cut after the highest index used or the transparent index,
// whichever is larger: 230 gives 231 entries. A 4-bit picture keeps its 16 entries even for index
// 200.
TEST(host_picture, png_takes_the_nearest_form_and_reads_back_to_the_same_pixels) {
    temp_dir tmp;
    struct row {
        const char* form;
        int depth;
        int transparent;  // -1: none
        int colour_type, bit_depth;
        size_t palette_entries, alpha_entries;
    } rows[] = {
        {"1-bit palette", 1, -1, 3, 1, 2, 0},
        {"4-bit palette", 4, -1, 3, 4, 16, 0},
        {"8-bit palette up to the highest index used", 8, -1, 3, 8, 200, 0},
        {"8-bit with a transparent index", 8, 5, 3, 8, 200, 200},
        {"8-bit with a transparent index above those used", 8, 230, 3, 8, 231, 231},
        {"4-bit with a transparent index beyond its palette", 4, 200, 3, 4, 16, 16},
        {"24-bit", 24, -1, 2, 8, 0, 0},
        {"24-bit with a transparent colour", 24, 0x0A, 6, 8, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.form);
        const int width = 13, height = 7;
        _pixelinfo info = make_info(width, height, r.depth);
        // The stride rounds the row's bytes up to a multiple of 4. With 13 pixels, 1 bit gives 2
        // bytes and a stride of 4, 4 bits give 7 and 8, and 24 bits give 39 and 40.
        const size_t stride = ((width * r.depth + 7) / 8 + 3) & ~3;
        bytes block(stride * height);
        // Every byte stays below 200, so 8-bit indices use at most 0 to 199. At lower depths the
        // same bytes supply the bits.
        for (size_t i = 0; i < block.size(); i++) block[i] = (uint8_t)(i * 37 % 200);  // indices 0-199
        if (r.transparent >= 0) {
            info.transparent[3] = 0;
            info.transparent[0] = info.transparent[1] = info.transparent[2] = (BYTE)r.transparent;
            // At 24 bits the first pixel is made equal to the key, so at least one pixel is
            // transparent.
            if (r.depth == 24) block[0] = block[1] = block[2] = (BYTE)r.transparent;
        }
        vmx::picture pic = handed_out(info, block);
        std::string error;
        ASSERT_TRUE(vmx::write_png(tmp.file("x.png"), pic, &error)) << error;

        bytes file = read_file(tmp.file("x.png"));
        ASSERT_GE(file.size(), 33u);
        EXPECT_EQ(memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        // IHDR data starts after the signature and the chunk's length and type, 16 bytes in. Width
        // and height take 8 bytes, so the bit depth is at 24 and the colour type at 25.
        EXPECT_EQ(file[24], r.bit_depth);
        EXPECT_EQ(file[25], r.colour_type);
        EXPECT_EQ(png_chunk(file, "PLTE").size(), 3 * r.palette_entries);
        bytes alpha = png_chunk(file, "tRNS");
        EXPECT_EQ(alpha.size(), r.alpha_entries);
        // The alpha entry is checked only when the transparent index lies inside tRNS.
        if (r.transparent >= 0 && (size_t)r.transparent < alpha.size()) {
            EXPECT_EQ(alpha[r.transparent], 0);
        }

        // The PNG read back must equal the direct conversion of the same picture: size, channel
        // count and every pixel.
        vmx::image back, want;
        ASSERT_TRUE(vmx::read_png(tmp.file("x.png"), &back, &error)) << error;
        ASSERT_TRUE(vmx::picture_to_image(pic, &want, &error)) << error;
        EXPECT_EQ(back.width, want.width);
        EXPECT_EQ(back.height, want.height);
        EXPECT_EQ(back.channels, want.channels);
        EXPECT_TRUE(back.pixels == want.pixels);
    }
}

// A sink that refuses every write, so encoding has to stop and report failure.
bool refuse_output(void*, const uint8_t*, size_t) { return false; }

TEST(host_picture, png_and_raw_writing_fail_cleanly) {
    temp_dir tmp;
    bytes block(8, 1);
    vmx::picture pic = handed_out(make_info(2, 2, 8), block);
    std::string error;
    EXPECT_FALSE(vmx::write_png(tmp.file("no/such/dir.png"), pic, &error));
    // The error carries the system's message for the missing directory.
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(vmx::encode_png(*pic.info(), pic.bits(), 8, vmx::PNG_PALETTE_SETTINGS, refuse_output, nullptr, &error));
    EXPECT_FALSE(error.empty());

    // A picture the host cannot read leaves no file behind.
    vmx::picture too_short = handed_out(make_info(8, 8, 8), bytes(16, 0));
    vmx::picture empty;
    // Both the too-short picture and the empty one must fail before a file is created. The empty
    // listing afterwards shows that neither bad.png nor bad.raw was left.
    for (const vmx::picture* bad : {&too_short, &empty}) {
        EXPECT_FALSE(vmx::write_png(tmp.file("bad.png"), *bad, &error));
        EXPECT_FALSE(vmx::write_raw(tmp.file("bad.raw"), *bad, &error));
    }
    EXPECT_TRUE(list_files(tmp.path()).empty());

    vmx::image img;
    // A file cut inside the PNG signature, and a file that does not exist, are both refused by
    // read_png.
    write_file(tmp.file("bad.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
    EXPECT_FALSE(vmx::read_png(tmp.file("bad.png"), &img, &error));
    EXPECT_FALSE(vmx::read_png(tmp.file("absent.png"), &img, &error));
}

// ---------------------------------------------------------------------------------------------------------
// Companion lookup and sessions

TEST(host_session, companion_lookup_prefers_the_exact_name_then_any_case) {
    // With no file there, the result is empty. The exact name wins over all others. Otherwise the
    // same name in any case is taken, in byte order, where 'P' (0x50) sorts before 'p' (0x70).
    temp_dir tmp;
    EXPECT_EQ(vmx::host::find_companion_path(tmp.file("PIC.C16")), "");
    write_file(tmp.file("pic.c16"), {1});
    EXPECT_EQ(vmx::host::find_companion_path(tmp.file("PIC.C16")), tmp.file("pic.c16"));
    write_file(tmp.file("Pic.C16"), {2});
    EXPECT_EQ(vmx::host::find_companion_path(tmp.file("PIC.C16")), tmp.file("Pic.C16"));  // sorted first
    write_file(tmp.file("PIC.C16"), {3});
    EXPECT_EQ(vmx::host::find_companion_path(tmp.file("PIC.C16")), tmp.file("PIC.C16"));
    // A directory of that name is no companion.
    mkdir(tmp.file("MASK.CIP").c_str(), 0755);
    EXPECT_EQ(vmx::host::find_companion_path(tmp.file("mask.cip")), "");
    // A backslash separator of the plug-in's path is a directory separator here.
    EXPECT_EQ(vmx::host::find_companion_path(tmp.path() + "\\pic.c16"), tmp.file("pic.c16"));
    // A path ending in a separator has no name to look for and finds nothing.
    EXPECT_EQ(vmx::host::find_companion_path(tmp.path() + "/"), "");

    vmx::host h({});
    char found[260];
    memset(found, 'z', sizeof found);
    // Through the callback, 0 means not found and the caller's buffer keeps its 'z' bytes. On 1
    // the full path is written into it.
    EXPECT_EQ(h.cb()->find_companion(tmp.file("none.c16").c_str(), found, h.cb()), 0);
    EXPECT_EQ(found[0], 'z');
    ASSERT_EQ(h.cb()->find_companion(tmp.file("pic.C16").c_str(), found, h.cb()), 1);
    EXPECT_EQ(std::string(found), tmp.file("PIC.C16"));  // "PIC" sorts before "Pic" and "pic"
}

TEST(host_session, companion_path_that_does_not_fit_is_not_found) {
    temp_dir tmp;
    std::string dir = tmp.path();
    // Each step adds 21 characters, so the loop ends with at least 250. With "/companion.pal" the
    // path is then more than 259 characters, too long for the 260-byte buffer with its terminator.
    while (dir.size() < 250) {
        dir += "/dddddddddddddddddddd";
        mkdir(dir.c_str(), 0755);
    }
    write_file(dir + "/companion.pal", {1});
    char found[260] = "untouched";
    ASSERT_GT((dir + "/companion.pal").size(), 259u);
    // This call passes a null callback record. The failed lookup must leave the buffer's text as
    // it was.
    EXPECT_EQ(vmx::host::find_companion_callback((dir + "/COMPANION.PAL").c_str(), found, nullptr), 0);
    EXPECT_STREQ(found, "untouched");
}

// Each host answers progress through its own record. The observer's return value goes back to the
// plug-in, so b's 1 at 9 of 10 asks for cancelling.
TEST(host_session, each_record_reaches_its_own_session) {
    vmx::host a({}), b({});
    std::vector<int> seen_a, seen_b;
    a.progress_observer = [&](int done, int) { return seen_a.push_back(done), 0; };
    b.progress_observer = [&](int done, int) { return seen_b.push_back(done), done == 9 ? 1 : 0; };
    EXPECT_EQ(a.cb()->progress(1, 10, a.cb()), 0);
    EXPECT_EQ(b.cb()->progress(9, 10, b.cb()), 1);
    EXPECT_EQ(seen_a, std::vector<int>{1});
    EXPECT_EQ(seen_b, std::vector<int>{9});
    // A copy of a's record at another address reaches no observer: it returns 0 and seen_a does
    // not grow.
    _callbackinfo copy = *a.cb();
    EXPECT_EQ(copy.progress(2, 10, &copy), 0);
    EXPECT_EQ(seen_a, std::vector<int>{1});
    vmx::host c({});
    EXPECT_EQ(c.cb()->progress(1, 1, c.cb()), 0);  // no observer: never cancels
}

// The modules mapped into this process whose path starts with dir.
std::vector<std::string> modules_from(const std::string& dir) {
    // dl_iterate_phdr calls the callback once per loaded object. The callback is a captureless
    // lambda, so its state travels through the data pointer.
    std::pair<std::string, std::vector<std::string>> wanted_and_found(dir, {});
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* f = static_cast<std::pair<std::string, std::vector<std::string>>*>(data);
            // rfind at position 0 is a starts-with test. Returning 0 keeps the walk going over all
            // objects.
            if (info->dlpi_name && std::string(info->dlpi_name).rfind(f->first, 0) == 0)
                f->second.push_back(info->dlpi_name);
            return 0;
        },
        &wanted_and_found);
    return wanted_and_found.second;
}

TEST(host_session, plugins_are_known_from_their_files_and_loaded_one_at_a_time) {
    temp_dir tmp;
    for (const char* name : {"tarc-test", "tpic-test", "tnum-test"})
        write_file(tmp.file(std::string(name) + ".vmx"), read_file(std::string(VMX_TEST_PLUGIN_DIR) + "/" + name + ".vmx"));
    // A plug-in without the string resource (here: its note renamed) is learnt by loading it.
    bytes tnum = read_file(tmp.file("tnum-test.vmx"));
    // Changing the first byte of the note name leaves tnum-test without a readable information
    // string, so the host must load it to learn it.
    const std::string note_name = "Vexilmora";
    auto at = std::search(tnum.begin(), tnum.end(), note_name.begin(), note_name.end());
    ASSERT_NE(at, tnum.end());
    *at = 'X';
    write_file(tmp.file("tnum-test.vmx"), tnum);

    std::string text;
    // The information string is read under id 1024 only; 1025 gives nothing. The test executable
    // and a file that does not exist give nothing either.
    EXPECT_TRUE(vmx::sys::read_module_string(tmp.file("tpic-test.vmx"), 1024, &text));
    EXPECT_EQ(text, "DEC5/NOUSEMACBIN/1/tpic/*.TPIC");
    EXPECT_FALSE(vmx::sys::read_module_string(tmp.file("tpic-test.vmx"), 1025, &text));
    EXPECT_FALSE(vmx::sys::read_module_string(tmp.file("tnum-test.vmx"), 1024, &text));
    EXPECT_FALSE(vmx::sys::read_module_string("/proc/self/exe", 1024, &text));
    EXPECT_FALSE(vmx::sys::read_module_string(tmp.file("absent.vmx"), 1024, &text));
    // The note lies near the start: a file cut before its end gives no string, and nothing is read past the
    // end of what is there; cut after it, the string is still found.
    bytes whole = read_file(tmp.file("tpic-test.vmx"));
    // Cuts of 0 to 600 bytes must give no string and leave text empty. The 20000-byte cut keeps
    // the note whole and finds it.
    for (size_t cut : {0, 16, 64, 600, 20000}) {
        write_file(tmp.file("cut.so"), bytes(whole.begin(), whole.begin() + cut));
        text.clear();
        EXPECT_EQ(vmx::sys::read_module_string(tmp.file("cut.so"), 1024, &text), cut == 20000) << cut;
        EXPECT_EQ(text, cut == 20000 ? "DEC5/NOUSEMACBIN/1/tpic/*.TPIC" : "") << cut;
    }

    // The catalogue is sorted by file name and every entry is known. Only tnum-test had to be
    // loaded to learn its string, so it is the one module mapped.
    vmx::host h({tmp.path()});
    std::vector<std::string> names, infos;
    for (const vmx::plugin_file& f : h.catalogue()) {
        EXPECT_TRUE(f.known) << f.path;
        names.push_back(f.name);
        infos.push_back(f.info.text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"tarc-test", "tnum-test", "tpic-test"}));
    EXPECT_EQ(infos[2], "DEC5/NOUSEMACBIN/1/tpic/*.TPIC");
    EXPECT_EQ(infos[1], "ARC5/NOUSEMACBIN/3/tnum/*.TNUM;*.NUM");
    EXPECT_EQ(modules_from(tmp.path()), std::vector<std::string>{tmp.file("tnum-test.vmx")});

    // find by the short name "tpic" loads tpic-test. find by the file name "tarc-test" then loads
    // the third, one module per request.
    vmx::plugin* p = h.find("tpic");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name(), "tpic-test");
    EXPECT_EQ(modules_from(tmp.path()), (std::vector<std::string>{tmp.file("tnum-test.vmx"), tmp.file("tpic-test.vmx")}));
    EXPECT_EQ(h.find("tarc-test")->name(), "tarc-test");
    EXPECT_EQ(modules_from(tmp.path()).size(), 3u);
}

// Only regular files ending in ".vmx" are listed: readme.txt and the directory dir.vmx are
// skipped, and a directory that does not exist lists nothing.
TEST(host_session, files_that_are_not_plugins_are_refused_with_a_reason) {
    temp_dir tmp;
    const std::string junk = "not an ELF file";
    write_file(tmp.file("junk.vmx"), bytes(junk.begin(), junk.end()));
    write_file(tmp.file("readme.txt"), {1});
    mkdir(tmp.file("dir.vmx").c_str(), 0755);
    EXPECT_EQ(vmx::find_plugin_files(tmp.path()), std::vector<std::string>{tmp.file("junk.vmx")});
    EXPECT_TRUE(vmx::find_plugin_files(tmp.file("absent")).empty());
    vmx::host h({tmp.path()});
    std::vector<std::string> errors;
    // load_all returns no plug-ins. Its single error names junk.vmx, and find then gives null for
    // that name.
    EXPECT_TRUE(h.load_all(&errors).empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("junk.vmx"), std::string::npos);
    EXPECT_EQ(h.find("junk"), nullptr);
}

}  // namespace
