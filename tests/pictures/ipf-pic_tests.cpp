// ipf-pic through the host: the chunk walk and header rules, the palette of present entries, the byte codes, and
// rows of 32767 pixels with long fills at their ends.
#include <functional>

#include "gf_family.h"
#include "ipf_writer.h"

namespace {

// Every one of the 256 palette entries is present; x and y keep the defaults of ipf_fields.
ipf_fields fields(uint16_t width, uint16_t height) {
    ipf_fields f;
    f.width = width;
    f.height = height;
    f.palette = present(test_colours(256));
    return f;
}

// left and top of -1 mean "take f.x and f.y", so a test can expect a position other than the
// header's, as the 0xFFFF test does.
void expect_ipf(plugin_runner& p, const ipf_fields& f, const bytes& code, const bytes& pixels, int32_t left = -1,
                int32_t top = -1) {
    vmx::picture pic;
    ASSERT_EQ(p.get_picture(ipf_file(f, code), &pic), ERR_OK);
    expect_picture(pic, picture8(f.width, f.height, pixels, rgbquads(f.palette), left < 0 ? f.x : left,
                                 top < 0 ? f.y : top));
}

TEST(ipf, pictures_decode_exactly) {
    plugin_runner p("ipf-pic");
    // Each size is width, height, x, y: an odd size off the origin, one pixel at the largest
    // position 0x7FFF, and a wide short picture.
    const uint16_t sizes[][4] = {{45, 17, 3, 300}, {1, 1, 0x7FFF, 0x7FFF}, {700, 5, 0, 0}};
    for (auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        ipf_fields f = fields(s[0], s[1]);
        f.x = s[2];
        f.y = s[3];
        bytes pixels = test_indices(s[0], s[1], 256, s[0]);
        // The file is checked by is_supported here, and expect_ipf then builds it again from the
        // same encoding to decode it.
        bytes file = ipf_file(f, ipf_encode(pixels));
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        expect_ipf(p, f, ipf_encode(pixels), pixels);
    }
}

TEST(ipf, chunk_walk_and_header_rules) {
    plugin_runner p("ipf-pic");
    // Four pixels of 1, enough for the 2 x 2 picture every rule uses.
    const bytes code = ipf_code().fill(4, 1).out;
    auto valid = [&] { return ipf_file(fields(2, 2), code); };
    // The format chunk's size field sits at 16, and its 4 bytes plus 8 bytes of data put the
    // palette chunk's id at 28, its size at 32 and its payload at 36.
    const size_t pal_at = 16 + 4 + 8;  // after 8 bytes of format data
    struct rule {
        const char* name;
        std::function<bytes()> make;
        ERRCODE want;
    };
    const rule rules[] = {
        {"valid", valid, ERR_OK},
        {"22 bytes between the format data and the palette", [&] {
             ipf_fields f = fields(2, 2);
             f.gap = bytes(22, 0x55);
             return ipf_file(f, code);
         }, ERR_OK},
        {"no format data", [&] {
             ipf_fields f = fields(2, 2);
             f.format_data.clear();
             return ipf_file(f, code);
         }, ERR_OK},
        {"a gap of 21 bytes", [&] {
             // A gap of 22 bytes is accepted, so this one byte less is the edge being tested.
             ipf_fields f = fields(2, 2);
             f.gap = bytes(21, 0x55);
             return ipf_file(f, code);
         }, ERR_NOT_SUPPORTED},
        {"RIFF length one short", [&] {
             bytes b = valid();
             // The RIFF length counts the bytes after the first 8, so size - 8 is right, size - 9
             // is one short and size - 7 is one long.
             set_u32(b, 4, (uint32_t)b.size() - 9);
             return b;
         }, ERR_NOT_SUPPORTED},
        {"RIFF length one long", [&] {
             bytes b = valid();
             set_u32(b, 4, (uint32_t)b.size() - 7);
             return b;
         }, ERR_NOT_SUPPORTED},
        {"RIFX", [&] {
             bytes b = valid();
             b[3] = 'X';
             return b;
         }, ERR_NOT_SUPPORTED},
        {"IPQ form", [&] {
             bytes b = valid();
             // Byte 10 is the third letter of the form type.
             b[10] = 'Q';
             return b;
         }, ERR_NOT_SUPPORTED},
        {"format data past the end", [&] {
             bytes b = valid();
             // A format size equal to the whole file carries that chunk past the end.
             set_u32(b, 16, (uint32_t)b.size());
             return b;
         }, ERR_NOT_SUPPORTED},
        {"format data size that wraps onto the palette chunk", [&] {
             // 20 + F is 2 in 32 bits, and 26 bytes on from there stands "pal ".
             bytes b = valid();
             set_u32(b, 16, 0xFFFFFFEEu);
             return b;
         }, ERR_NOT_SUPPORTED},
        {"palette chunk one byte past the end", [&] {
             bytes b = valid();
             // The bytes left after the palette chunk's 8-byte header, plus one.
             set_u32(b, pal_at + 4, (uint32_t)(b.size() - (pal_at + 8) + 1));
             return b;
         }, ERR_NOT_SUPPORTED},
        {"palette chunk size near 2^32", [&] {
             bytes b = valid();
             // 0xFFFFFFF8 plus the 8 header bytes wraps to 0 in 32 bits.
             set_u32(b, pal_at + 4, 0xFFFFFFF8u);
             return b;
         }, ERR_NOT_SUPPORTED},
        {"no bmp chunk after the palette", [&] {
             bytes b = valid();
             // This byte, code.size() + 32 from the end, is the first letter of the lowercase "bmp
             // " id, so an uppercase B spoils the id.
             b[b.size() - code.size() - 32] = 'B';
             return b;
         }, ERR_NOT_SUPPORTED},
        {"16 bytes", [&] {
             bytes b = valid();
             b.resize(16);
             // The RIFF length is set to 8 to agree with the 16 bytes, so the file's shortness is
             // what gets refused.
             set_u32(b, 4, 8);
             return b;
         }, ERR_NOT_SUPPORTED},
    };
    for (const rule& r : rules) EXPECT_EQ(p.is_supported(r.make()), r.want) << r.name;

    struct field_rule {
        uint16_t width, height, x, y;
        ERRCODE want;
    };
    // Width and height pass at 0x7FFF and fail at 0 and 0x8000. x and y fail at 0x8000, and 0xFFFF
    // passes only when both are 0xFFFF.
    const field_rule field_rules[] = {
        {0, 2, 0, 0, ERR_NOT_SUPPORTED},      {0x8000, 2, 0, 0, ERR_NOT_SUPPORTED},
        {2, 0, 0, 0, ERR_NOT_SUPPORTED},      {2, 0x8000, 0, 0, ERR_NOT_SUPPORTED},
        {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, ERR_OK},
        {2, 2, 0x8000, 0, ERR_NOT_SUPPORTED}, {2, 2, 0, 0x8000, ERR_NOT_SUPPORTED},
        {2, 2, 0xFFFF, 5, ERR_NOT_SUPPORTED}, {2, 2, 5, 0xFFFF, ERR_NOT_SUPPORTED},
        {2, 2, 0xFFFF, 0xFFFF, ERR_OK},
    };
    // The same four-pixel code serves every size, so each result turns on the header fields.
    for (const field_rule& r : field_rules) {
        ipf_fields f = fields(r.width, r.height);
        f.x = r.x;
        f.y = r.y;
        EXPECT_EQ(p.is_supported(ipf_file(f, code)), r.want) << r.width << "x" << r.height << " at " << r.x << ", " << r.y;
    }
}

TEST(ipf, position_0xffff_stands_for_the_origin) {
    plugin_runner p("ipf-pic");
    ipf_fields f = fields(3, 1);
    f.x = f.y = 0xFFFF;
    // The expected position is given as 0, 0 rather than taken from f.
    expect_ipf(p, f, ipf_code().bytes_of({5, 6, 7}).out, {5, 6, 7}, 0, 0);
}

TEST(ipf, palette_of_present_entries) {
    plugin_runner p("ipf-pic");
    std::vector<std::optional<uint32_t>> entries(256);
    entries[0] = 0x102030;
    entries[7] = 0xA0B0C0;
    entries[8] = 0x0000FF;
    entries[255] = 0xFFEEDD;
    ipf_fields f = fields(4, 1);
    f.palette = entries;
    expect_ipf(p, f, ipf_code().bytes_of({0, 7, 8, 255}).out, {0, 7, 8, 255});

    // A chunk cut inside the colours: the entries whose colour it lacks stay black.
    bytes file = ipf_file(f, ipf_code().bytes_of({0, 7, 8, 255}).out);
    // Offset of the palette chunk's size field, pal_at + 4.
    const size_t size_at = 16 + 4 + 8 + 4;
    std::vector<std::optional<uint32_t>> shown(256);
    // The payload has 4 bytes, then one presence byte per 8 entries, then 3 colour bytes from 36
    // for each present entry in index order. Cut 47 shows 0, 7 and 8 but not 255, whose colour
    // ends at 48. Cut 42 shows 0 and 7. Cuts 36, 20 and 0 show none.
    for (uint32_t cut : {36u + 3 * 4 - 1, 36u + 3 * 2, 36u, 20u, 0u}) {
        SCOPED_TRACE(cut);
        bytes pal = ipf_palette_payload(entries);
        pal.resize(cut);
        // The chunk is P bytes long; what follows it is the "bmp " chunk as before.
        bytes b(file.begin(), file.begin() + (long)size_at);
        put_u32le(b, cut);
        b.insert(b.end(), pal.begin(), pal.end());
        b.insert(b.end(), file.begin() + (long)(size_at + 4 + ipf_palette_payload(entries).size()), file.end());
        set_u32(b, 4, (uint32_t)b.size() - 8);
        for (int i : {0, 7, 8, 255}) {
            // Entries 0, 7, 8 and 255 are the first to fourth present entries, so their colours
            // end at 39, 42, 45 and 48.
            size_t colour_end = 36 + 3 * (size_t)(i == 0 ? 1 : i == 7 ? 2 : i == 8 ? 3 : 4);
            // An entry shows only if both its presence byte, 4 + i / 8, and its whole colour lie
            // inside the cut.
            shown[(size_t)i] = cut >= 4 + (size_t)i / 8 + 1 && cut >= colour_end ? entries[(size_t)i] : std::nullopt;
        }
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(b, &pic), ERR_OK);
        expect_picture(pic, picture8(4, 1, {0, 7, 8, 255}, rgbquads(shown)));
    }
}

TEST(ipf, byte_codes) {
    plugin_runner p("ipf-pic");
    struct code_case {
        const char* name;
        uint16_t width;
        bytes code;
        bytes pixels;
    };
    // With distance 1, the copy reads positions 0 to 4 before writing any of them, so it gives 40
    // and then the window's zeros.
    const code_case cases[] = {
        {"code 14 is the byte 14, codes 32 to 255 the byte 16 less", 4, {14, 32, 255, 100}, {14, 16, 239, 84}},
        {"a fill of 1 and a fill of 3584", 3585, ipf_code().fill(1, 9).fill(3584, 200).out,
         [] {
             bytes b = {9};
             b.insert(b.end(), 3584, 200);
             return b;
         }()},
        {"a copy of distance 1 and length 5 moves the window's bytes as one block", 6,
         ipf_code().byte(40).copy(1, 5).out, {40, 40, 0, 0, 0, 0}},
        {"a copy of distance 5 and length 5 repeats", 10, ipf_code().bytes_of({1, 2, 3, 4, 5}).copy(5, 5).out,
         {1, 2, 3, 4, 5, 1, 2, 3, 4, 5}},
        {"a copy of the longest distance and length reads the zero window", 257,
         ipf_code().byte(3).copy(4096, 256).out, [] {
             bytes b = {3};
             b.resize(257, 0);
             return b;
         }()},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a single row exactly as wide as its pixels.
        expect_ipf(p, fields(c.width, 1), c.code, c.pixels);
    }
}

TEST(ipf, rows_follow_each_other_in_the_window) {
    plugin_runner p("ipf-pic");
    // A fill runs on into the next rows; a copy reaches back into the row before.
    expect_ipf(p, fields(3, 4), ipf_code().fill(7, 1).bytes_of({2, 3}).copy(3, 3).out,
               {1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 2, 3});
}

TEST(ipf, code_15_ends_the_picture_and_the_rest_stays_zero) {
    plugin_runner p("ipf-pic");
    // The fill after the end code is never applied.
    expect_ipf(p, fields(3, 3), ipf_code().bytes_of({1, 2, 3, 4}).end().fill(9, 5).out,
               {1, 2, 3, 0, 0, 0, 0, 0, 0});
    // Code that ends early reads as fills of one 0.
    expect_ipf(p, fields(3, 3), ipf_code().bytes_of({1, 2, 3, 4}).out, {1, 2, 3, 4, 0, 0, 0, 0, 0});
    // A fill whose operands are cut reads them as 0.
    bytes cut = {5};
    // On its own, code 5 is a fill with no operands.
    expect_ipf(p, fields(3, 3), cut, bytes(9, 0));
}

TEST(ipf, rows_of_32767_pixels_with_a_long_fill_at_their_end) {
    plugin_runner p("ipf-pic");
    // Row 0 is one byte, nine fills of 3584 and a fill of 509, which brings it to 32766. The
    // closing fill of 3584 gives the last pixel and spills 3583 into row 1, which then needs eight
    // fills and a fill of 510.
    const uint16_t width = 32767;
    ipf_code code;
    bytes pixels;
    for (int row = 0; row < 3; row++) {
        // width - 1 bytes, then a fill of 3584 that runs 3583 bytes into the next row (the last row's past the
        // picture).
        uint32_t have = row == 0 ? 0 : 3583;
        bytes r(have, (uint8_t)(0x40 + row - 1));
        code.byte((uint8_t)(0x20 + row));
        r.push_back((uint8_t)(0x20 + row));
        have++;
        // have never passes width - 1, so this unsigned difference stays small and does not wrap.
        while (width - 1 - have >= 3584) {
            code.fill(3584, (uint8_t)(0x30 + row));
            r.insert(r.end(), 3584, (uint8_t)(0x30 + row));
            have += 3584;
        }
        code.fill(width - 1 - have, (uint8_t)(0x30 + row));
        r.insert(r.end(), width - 1 - have, (uint8_t)(0x30 + row));
        // Only one pixel of this fill belongs to this row; the other 3583 start the next row,
        // which is why later rows open with that many bytes of 0x40 + row - 1.
        code.fill(3584, (uint8_t)(0x40 + row));
        r.push_back((uint8_t)(0x40 + row));
        pixels.insert(pixels.end(), r.begin(), r.end());
    }
    expect_ipf(p, fields(width, 3), code.out, pixels);
}

}  // namespace
