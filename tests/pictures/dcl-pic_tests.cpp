// dcl-pic through the host: chains with every step and every skip form, the fill, the check and its ending
// rules.
#include <cstring>

#include "chain_writer.h"
#include "picture_harness.h"

namespace {

// Bytes in a 640 x 480 plane of 3-byte pixels: each row is 640 * 3 = 1920 bytes.
constexpr uint32_t DCL_PLANE = 1920 * 480;

// Builds the plane the decoder should show from one whose undrawn pixels are FF FF FF. Walking
// 3-byte pixels in order, each white pixel takes the last non-white colour before it, or black if
// none came before. For example, white, 10 20 30, white, white becomes 00 00 00 followed by three
// pixels of 10 20 30. A chain drawn in pure white is therefore filled over like an undrawn pixel.
void dcl_fill(bytes& plane) {
    uint8_t current[3] = {0, 0, 0};
    for (size_t i = 0; i < plane.size(); i += 3) {
        if (plane[i] == 0xFF && plane[i + 1] == 0xFF && plane[i + 2] == 0xFF)
            memcpy(&plane[i], current, 3);
        else
            memcpy(current, &plane[i], 3);
    }
}

// The whole plane is compared as a single 24-bit block of 640 x 480.
expected_picture dcl_expected(const bytes& plane) {
    expected_picture e;
    e.width = 640;
    e.height = 480;
    e.bit_count = 24;
    e.block = plane;
    return e;
}

class dcl : public ::testing::Test {
protected:
    plugin_runner p{"dcl-pic"};

    // Both entry points must agree: the check accepts the file, and the decode matches the plane.
    void expect_decodes(const bytes& file, const bytes& plane) {
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, dcl_expected(plane));
    }
};

TEST_F(dcl, pictures_reach_their_plane_through_the_fill) {
    // No channel exceeds 240 (15 * 16) or 200, so no pixel is FF FF FF and dcl_fill would leave
    // this plane unchanged. Colours change every 40 columns and every 30 rows, and the third
    // channel forms a checkerboard.
    bytes plane(DCL_PLANE);
    for (uint32_t i = 0; i < DCL_PLANE; i += 3) {
        const uint32_t x = i / 3 % 640, r = i / 1920;
        plane[i] = (uint8_t)(x / 40 * 16);
        plane[i + 1] = (uint8_t)(r / 30 * 16);
        plane[i + 2] = (uint8_t)((x / 40 + r / 30) % 2 * 200);
    }
    expect_decodes(dcl_encode(plane), plane);
}

TEST_F(dcl, chains_with_every_step_and_every_skip_form) {
    // Chains at pixel 1 (skip 1), then skip 4 (2 + 2 bits), skip 100 (the long form), each counting from the pixel
    // after the last chain's start. The first has steps 0 0 1 1 (two right), 0 0 1 0 (two left), 1, 2, 3, 0 0 0.
    // The first pixel is never drawn: black. The third chain is pure white: the fill treats it as undrawn.
    bit_writer w = writer_for_bitstream();
    put_dcl_skip(w, 1);
    w.put_bits(24, 0x102030);
    // A 1 bit is followed by step codes; the two later chains write 0 and carry none.
    w.put_bit(1);
    put_code(w, "0011" "0010" "01" "10" "11" "000");
    put_dcl_skip(w, 4);
    w.put_bits(24, 0x405060);
    w.put_bit(0);
    put_dcl_skip(w, 100);
    w.put_bits(24, 0xFFFFFF);
    w.put_bit(0);
    put_dcl_end(w);
    // Undrawn pixels start white so that dcl_fill can spread the drawn colours over them.
    bytes plane(DCL_PLANE, 0xFF);
    auto put = [&](uint32_t at, uint32_t colour) {
        plane[at] = (uint8_t)(colour >> 16);
        plane[at + 1] = (uint8_t)(colour >> 8);
        plane[at + 2] = (uint8_t)colour;
    };
    // Pixel 1 starts at byte 3. The steps add 1926, 1914, 1917, 1920 and 1923 bytes: one row
    // (1920) plus 2, minus 2, minus 1, 0 and plus 1 pixels, for the codes 0011, 0010, 01, 10 and
    // 11 in turn.
    uint32_t q = 3;
    put(q, 0x102030);
    for (int step : {1926, 1914, 1917, 1920, 1923}) put(q += (uint32_t)step, 0x102030);
    // The second chain lands on pixel 2 (the one after the first chain's start) plus the skip of
    // 4, which is pixel 6, byte 18. The third lands on pixel 107 and is white, so it stays
    // undrawn.
    put(6 + 12, 0x405060);
    dcl_fill(plane);
    // Pixel 0 comes before every chain, so the fill gives it the starting black.
    EXPECT_EQ(plane[0], 0);
    expect_decodes(w.finish(), plane);
}

TEST_F(dcl, the_check_and_its_ending_rules) {
    auto one_chain = [](bit_writer& w) {
        put_dcl_skip(w, 0);
        w.put_bits(24, 0x010203);
        w.put_bit(0);
    };
    bit_writer ended = writer_for_bitstream();
    one_chain(ended);
    put_dcl_end(ended);
    const bytes valid = ended.finish();
    bit_writer inside_ones = writer_for_bitstream();
    one_chain(inside_ones);
    // Two 1 bits, then 1 bits up to a byte boundary, so the data ends inside a run of 1 bits
    // instead of at an end marker.
    inside_ones.put_bits(2, 3);
    while (inside_ones.size() % 8) inside_ones.put_bit(1);
    const bytes short_truncated = inside_ones.finish();  // its last three bytes hold the chain's colour
    bytes truncated = short_truncated;
    truncated.insert(truncated.end(), {0xFF, 0xFF, 0xFF});
    bit_writer outside = writer_for_bitstream();
    // The chain starts on the first pixel of the last row, so the step code 10 (one row down)
    // leaves the plane.
    put_dcl_skip(outside, 640 * 479);
    outside.put_bits(24, 0x010203);
    outside.put_bit(1);
    outside.put_bits(2, 2);
    bit_writer no_chain = writer_for_bitstream();
    put_dcl_end(no_chain);
    bit_writer short_code = writer_for_bitstream();
    one_chain(short_code);
    short_code.put_bits(2, 2);  // a skip whose 2 bits are missing
    struct {
        const char* name;
        bytes file;
        ERRCODE want;
    } cases[] = {
        {"an end marker", valid, ERR_OK},
        {"7 bytes after it", [&] { bytes b = valid; b.resize(b.size() + 7, 0xAA); return b; }(), ERR_OK},
        {"8 bytes after it", [&] { bytes b = valid; b.resize(b.size() + 8, 0xAA); return b; }(), ERR_NOT_SUPPORTED},
        {"ending inside the 1 bits, last bytes FF FF FF", truncated, ERR_OK},
        {"ending inside the 1 bits, other last bytes", short_truncated, ERR_NOT_SUPPORTED},
        {"a step past the last row", outside.finish(), ERR_NOT_SUPPORTED},
        {"no chain", no_chain.finish(), ERR_NOT_SUPPORTED},
        {"a read past the end elsewhere", short_code.finish(), ERR_NOT_SUPPORTED},
    };
    // Only the check runs on these cases; SCOPED_TRACE names the case that fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.is_supported(c.file), c.want);
    }
    // The accepted truncated file draws its one chain.
    bytes plane(DCL_PLANE, 0xFF);
    // The one chain colours pixel 0 with 01 02 03, and the fill carries that colour over every
    // later pixel, since nothing else is drawn.
    plane[0] = 1;
    plane[1] = 2;
    plane[2] = 3;
    dcl_fill(plane);
    expect_decodes(truncated, plane);
}

TEST_F(dcl, damaged_files_give_a_code_or_a_picture) {
    bit_writer w = writer_for_bitstream();
    for (uint32_t k = 0; k < 3; k++) {
        // Skips of 3, 703 and 1403 with colours 20 30 40, 40 60 80 and 60 90 C0; each chain steps
        // down, two right, down-right, then ends.
        put_dcl_skip(w, 700 * k + 3);
        w.put_bits(24, 0x203040 * (k + 1));
        w.put_bit(1);
        put_code(w, "10" "0011" "11" "000");
    }
    put_dcl_end(w);
    // Every damaged variant must either decode or be refused with ERR_NOT_SUPPORTED.
    sweep_damaged_inputs(p, w.finish(), {.allowed = {ERR_NOT_SUPPORTED}});
}

}  // namespace
