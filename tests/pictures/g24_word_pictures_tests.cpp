// EGF, HBI, LM1 and CWD through the host: 16-bit words as they are (EGF also packed whole, CWD also inside
// SZDD), their colour layouts and their header rules.
#include "g24_family.h"
#include "szdd_writer.h"

namespace {

// Width and height size the picture; x and y are written only into EGF headers and seed the LM1
// scene, and are checked only in the EGF test.
struct size_case {
    uint16_t width, height, x, y;
};
// 32766 is one below the x and y of 32767 that header_rules refuses for EGF, so the third case
// puts a 45 x 13 picture at the highest position allowed.
const size_case sizes[] = {{1, 1, 0, 0}, {7, 3, 5, 9}, {45, 13, 32766, 32766}, {300, 2, 1, 0}};

TEST(egf, plain_and_packed_files_decode_exactly) {
    plugin_runner p("egf-pic");
    for (const size_case& c : sizes) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const words pixels = scene_words555(c.width, c.height, c.width);
        const bytes plain = egf_file(c.x, c.y, c.width, c.height, pixels);
        // The fifth argument is the depth the host is told: 15 for words read as 555, 16 for HBI's
        // 565 words below.
        const expected_picture want = picture24(c.width, c.height, bgr_of_555(pixels), 15, c.x, c.y);
        // A plain file is tried as packed first, refused as such and read from its start.
        expect_decodes(p, plain, want);
        // The packed form must give the same picture as the plain file, position included.
        expect_decodes(p, egf_packed(plain), want);
    }
}

TEST(hbi, pictures_decode_exactly) {
    plugin_runner p("hbi-pic");
    for (const size_case& c : sizes) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        words pixels = scene_words555(c.width, c.height, c.height);
        // Mapping each word through v*3+1 modulo 65536 spreads values over the top bit as well,
        // which the 565 layout reads as part of red.
        for (uint16_t& v : pixels) v = (uint16_t)(v * 3 + 1);  // every bit in use
        expect_decodes(p, hbi_file(c.width, c.height, pixels), picture24(c.width, c.height, bgr_of_565(pixels), 16));
    }
}

TEST(lm1, pictures_decode_exactly) {
    plugin_runner p("lm1-pic");
    for (const size_case& c : sizes) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        words pixels = scene_words555(c.width, c.height, c.x + 3);
        // Same spread for LM1, whose layout leaves bit 5 out of the colour (see channel_layouts).
        for (uint16_t& v : pixels) v = (uint16_t)(v * 5 + 7);
        expect_decodes(p, lm1_file(c.width, c.height, pixels), picture24(c.width, c.height, bgr_of_lm1(pixels), 15));
    }
}

TEST(cwd, plain_and_szdd_files_decode_exactly) {
    plugin_runner p("cwd-pic");
    for (const size_case& c : sizes) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        words pixels = scene_words555(c.width, c.height, 11);
        pixels[0] |= 0x8000;  // bit 15 is not a colour
        const bytes file = cwd_file(c.width, c.height, (uint8_t)(c.width % 7), pixels);
        // The expected colours come from the same words, bit 15 of the first one included, so a
        // match shows that bit changes no colour.
        const expected_picture want = picture24(c.width, c.height, bgr_of_555(pixels), 15);
        expect_decodes(p, file, want);
        // Wrapped in SZDD, the file must still give the same picture.
        expect_decodes(p, szdd_pack(file), want);
    }
}

// The stored sizes are negative: the sum wraps in 32 bits, as the format means it to.
TEST(cwd, stored_sizes_wrap_to_the_real_ones) {
    plugin_runner p("cwd-pic");
    // 0x7FFF sets all 15 colour bits of every word, so each of the 392 x 2 pixels must come out as
    // 255, 255, 255.
    const words pixels(392 * 2, 0x7FFF);
    bytes file = cwd_file(392, 2, 2, pixels);
    // Bytes 44 to 51 hold two little-endian 32-bit fields whose top bytes are 0xFF, so read as
    // signed values both are negative.
    EXPECT_EQ(bytes(file.begin() + 44, file.begin() + 53), (bytes{0xEC, 0xDB, 0xFF, 0xFF, 0x66, 0xDA, 0xFF, 0xFF, 2}));
    expect_decodes(p, file, picture24(392, 2, bytes(392 * 2 * 3, 255), 15));
}

// Single words whose colours the layouts fix.
TEST(word_pictures, channel_layouts) {
    struct colour_case {
        const char* plugin;
        uint16_t word;
        uint8_t blue, green, red;
    };
    // These cases agree with channels scaled as value*255/max, rounded down. EGF's 0x0010 is blue
    // 16 of 31, and 16*255/31 = 131.6 gives 131. HBI's 0x0020 is green 1 of 63, giving 4. LM1's
    // 0x0040 is green 1 of 31 in bits 6 to 10, giving 8, while its bit 5 (0x0020) and EGF's bit 15
    // (0x8000) give black.
    const colour_case cases[] = {
        {"egf-pic", 0x7FFF, 255, 255, 255}, {"egf-pic", 0x0010, 131, 0, 0},   {"egf-pic", 0x8000, 0, 0, 0},
        {"cwd-pic", 0x7FFF, 255, 255, 255}, {"cwd-pic", 0x0010, 131, 0, 0},   {"cwd-pic", 0x03E0, 0, 255, 0},
        {"hbi-pic", 0xFFFF, 255, 255, 255}, {"hbi-pic", 0x07E0, 0, 255, 0},   {"hbi-pic", 0x0020, 0, 4, 0},
        {"hbi-pic", 0xF800, 0, 0, 255},     {"lm1-pic", 0x0020, 0, 0, 0},     {"lm1-pic", 0x07C0, 0, 255, 0},
        {"lm1-pic", 0xF81F, 255, 0, 255},   {"lm1-pic", 0x0040, 0, 8, 0},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + " word " + std::to_string(c.word));
        plugin_runner p(c.plugin);
        const words one = {c.word};
        bytes file;
        std::string plugin = c.plugin;
        if (plugin == "egf-pic") file = egf_file(0, 0, 1, 1, one);
        if (plugin == "cwd-pic") file = cwd_file(1, 1, 0, one);
        if (plugin == "hbi-pic") file = hbi_file(1, 1, one);
        if (plugin == "lm1-pic") file = lm1_file(1, 1, one);
        // HBI's 565 words report depth 16; the three 555-style formats report 15.
        const int32_t depth = plugin == "hbi-pic" ? 16 : 15;
        expect_decodes(p, file, picture24(1, 1, {c.blue, c.green, c.red}, depth));
    }
}

// Every header rule, one field changed at a time from a good 3 x 2 picture.
TEST(word_pictures, header_rules) {
    const words pixels = scene_words555(3, 2);
    struct rule_case {
        const char* name;
        const char* plugin;
        bytes file;
    };
    // b arrives by value, so each case changes its own copy and the shared good file stays intact.
    auto with = [](bytes b, size_t at, std::initializer_list<uint8_t> v) {
        std::copy(v.begin(), v.end(), b.begin() + at);
        return b;
    };
    auto grown = [](bytes b) {
        b.push_back(0);
        return b;
    };
    auto cut = [](bytes b) {
        b.pop_back();
        return b;
    };
    const bytes egf = egf_file(1, 2, 3, 2, pixels), hbi = hbi_file(3, 2, pixels), lm1 = lm1_file(3, 2, pixels),
                cwd = cwd_file(3, 2, 4, pixels);
    // The offsets come from the cases. EGF's magic covers byte 3, and its 16-bit width, height, x
    // and y sit at 4, 6, 8 and 10 in a 12-byte header. HBI keeps 32-bit width and height at 0 and
    // 4. LM1 has magic, version, depth and width at 0, 2, 4 and 8 in 16 bytes. CWD's header is 56
    // bytes, with text at byte 27.
    const rule_case cases[] = {
        {"EGF magic", "egf-pic", with(egf, 3, {'2'})},
        {"EGF width 0", "egf-pic", with(egf, 4, {0, 0})},
        {"EGF height 0x8000", "egf-pic", with(egf, 6, {0, 0x80})},
        {"EGF x 32767", "egf-pic", with(egf, 8, {0xFF, 0x7F})},
        {"EGF y 32767", "egf-pic", with(egf, 10, {0xFF, 0x7F})},
        {"EGF a byte more", "egf-pic", grown(egf)},
        {"EGF a byte less", "egf-pic", cut(egf)},
        {"EGF header only", "egf-pic", bytes(egf.begin(), egf.begin() + 12)},
        {"HBI width 0x8000", "hbi-pic", with(hbi, 0, {0, 0x80, 0, 0})},
        {"HBI height 0x10002", "hbi-pic", with(hbi, 4, {2, 0, 1, 0})},
        {"HBI a byte more", "hbi-pic", grown(hbi)},
        {"HBI a byte less", "hbi-pic", cut(hbi)},
        {"LM1 magic", "lm1-pic", with(lm1, 0, {'M', 'L'})},
        {"LM1 version 2", "lm1-pic", with(lm1, 2, {2})},
        {"LM1 depth 15", "lm1-pic", with(lm1, 4, {15})},
        {"LM1 width 0", "lm1-pic", with(lm1, 8, {0})},
        {"LM1 a byte more", "lm1-pic", grown(lm1)},
        {"LM1 header only", "lm1-pic", bytes(lm1.begin(), lm1.begin() + 16)},
        {"CWD text", "cwd-pic", with(cwd, 27, {'.'})},
        {"CWD a byte more", "cwd-pic", grown(cwd)},
        {"CWD a byte less", "cwd-pic", cut(cwd)},
        {"CWD width 0", "cwd-pic", cwd_file(0, 1, 0, words(4))},
        {"CWD width 0x8000", "cwd-pic", cwd_file(0x8000, 1, 0, words(0x8000))},
        {"CWD header only", "cwd-pic", bytes(cwd.begin(), cwd.begin() + 56)},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh runner per case, so no refusal depends on an earlier one.
        plugin_runner p(c.plugin);
        expect_refused(p, c.file);
    }
}

// The size prefix of a packed EGF must be what the data makes: otherwise the file is read as it is (and then is
// no EGF). Data packed twice is unpacked once.
TEST(egf, packed_form_must_make_its_announced_size) {
    plugin_runner p("egf-pic");
    const words pixels = scene_words555(5, 4);
    const bytes plain = egf_file(0, 0, 5, 4, pixels);
    bytes packed = egf_packed(plain);
    // Moving byte 0 of the size prefix one either way means the unpacked data no longer makes the
    // announced size. The file is then read as it is, and its bytes fail the EGF header.
    for (int32_t delta : {-1, 1}) {
        bytes wrong = packed;
        wrong[0] = (uint8_t)(wrong[0] + delta);
        expect_refused(p, wrong);
    }
    // Unpacking once leaves the inner packed bytes, which are no plain EGF, so the doubly packed
    // file is refused.
    expect_refused(p, egf_packed(packed));
    // A reference to a ring byte nothing wrote, far from the start position, is not packed data.
    bytes bad = {0x80, 0, 0, 0, 0x00, 0x00, 0x00, 0x41, 0x42, 0x43};
    expect_refused(p, bad);
}

TEST(word_pictures, decodes_can_be_cancelled) {
    for (const char* plugin : {"egf-pic", "hbi-pic", "lm1-pic", "cwd-pic"}) {
        SCOPED_TRACE(plugin);
        plugin_runner p(plugin);
        // 64 rows give the decode room to report progress before it finishes, so the cancel can
        // take effect mid-picture.
        const words pixels = scene_words555(4, 64);
        const std::string name = plugin;
        const bytes file = name == "egf-pic"   ? egf_file(0, 0, 4, 64, pixels)
                           : name == "hbi-pic" ? hbi_file(4, 64, pixels)
                           : name == "lm1-pic" ? lm1_file(4, 64, pixels)
                                               : cwd_file(4, 64, 0, pixels);
        progress_recorder host(1);
        vmx::picture pic;
        EXPECT_EQ(p.get_picture(file, &pic, test_host().cb()), ERR_CANCELLED);
        // After a cancel the picture has no info, so no partial picture reaches the caller.
        EXPECT_EQ(pic.info(), nullptr);
    }
}

}  // namespace
