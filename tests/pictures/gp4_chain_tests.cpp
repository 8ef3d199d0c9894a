// hhp-pic and dcl-pic through the host: chains with every step, runs and skips of every form, the fills, the
// chain that starts at the plane's end, the checks' ending rules.
#include <cstring>

#include "chain_writer.h"
#include "picture_harness.h"

namespace {

constexpr uint32_t HHP_PLANE = 640 * 400;
constexpr uint32_t DCL_PLANE = 1920 * 480;

// The HHP fill over plane bytes in position order.
void hhp_fill(bytes& plane) {
    uint8_t f = 0;
    for (uint8_t& v : plane) {
        if (v == 0)
            v = f;
        else if (v == f)
            v = f = 0;
        else
            f = v;
    }
}

void dcl_fill(bytes& plane) {
    uint8_t current[3] = {0, 0, 0};
    for (size_t i = 0; i < plane.size(); i += 3) {
        if (plane[i] == 0xFF && plane[i + 1] == 0xFF && plane[i + 2] == 0xFF)
            memcpy(&plane[i], current, 3);
        else
            memcpy(current, &plane[i], 3);
    }
}

std::vector<uint32_t> hhp_palette() { return pattern_palette(256); }

expected_picture hhp_expected(const bytes& plane) {
    expected_picture e;
    e.width = 640;
    e.height = 400;
    e.bit_count = 8;
    e.palette = rgbquads(hhp_palette());
    e.block = plane;  // the plane is the bottom-up block
    return e;
}

expected_picture dcl_expected(const bytes& plane) {
    expected_picture e;
    e.width = 640;
    e.height = 480;
    e.bit_count = 24;
    e.block = plane;
    return e;
}

class hhp : public ::testing::Test {
protected:
    plugin_runner p{"hhp-pic"};

    void expect_decodes(const bytes& stream, const bytes& plane) {
        const bytes file = hhp_file(hhp_palette(), stream);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, hhp_expected(plane));
    }
};

class dcl : public ::testing::Test {
protected:
    plugin_runner p{"dcl-pic"};

    void expect_decodes(const bytes& file, const bytes& plane) {
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture pic;
        ASSERT_EQ(p.get_picture(file, &pic), ERR_OK);
        expect_picture(pic, dcl_expected(plane));
    }
};

TEST_F(hhp, pictures_reach_their_plane_through_the_fill) {
    bytes plane(HHP_PLANE, 0);
    for (uint32_t i = 0; i < HHP_PLANE; i++) {
        const uint32_t x = i % 640, r = i / 640;
        if ((x / 37 + r / 23) % 3 == 0) plane[i] = (uint8_t)(1 + (x / 37 * 7 + r / 23) % 255);
    }
    expect_decodes(hhp_encode(plane), plane);
}

TEST_F(hhp, a_chain_with_every_step) {
    // A chain at position 1000 (run 1001 from -1, a 20-bit run), colour 7, then steps 1, 2, 3, 4, 5, 6 (3 rows),
    // 7, 0; then a chain of colour 7 two positions on (a 4-bit run) on the same row, which ends the first
    // chain's span.
    bit_writer w = writer_for_bitstream();
    put_hhp_run(w, 1001);
    w.put_bits(8, 7);
    for (uint32_t code : {1u, 2u, 3u, 4u, 5u, 6u}) w.put_bits(3, code);
    put_hhp_run(w, 3);
    w.put_bits(3, 7);
    w.put_bits(3, 0);
    put_hhp_run(w, 2);
    w.put_bits(8, 7);
    w.put_bits(3, 0);
    put_hhp_run(w, 0);
    bytes plane(HHP_PLANE, 0);
    uint32_t q = 1000;
    plane[q] = 7;
    for (uint32_t step : {640u, 641u, 639u, 642u, 638u}) plane[q += step] = 7;
    q += 3 * 640;
    plane[q += 644] = 7;
    plane[1002] = 7;
    hhp_fill(plane);
    EXPECT_EQ(plane[999], 0);
    EXPECT_EQ(plane[1001], 7);
    EXPECT_EQ(plane[1002], 0);
    expect_decodes(w.finish(), plane);
}

TEST_F(hhp, the_check_ends_where_the_chains_end) {
    auto chain = [](bit_writer& w, uint32_t run, uint8_t colour, std::initializer_list<uint32_t> steps) {
        put_hhp_run(w, run);
        w.put_bits(8, colour);
        for (uint32_t s : steps) w.put_bits(3, s);
        w.put_bits(3, 0);
    };
    struct {
        const char* name;
        void (*build)(bit_writer& w, decltype(chain)& chain);
        size_t extra_bytes;
        ERRCODE want;
    } cases[] = {
        {"a chain on the last row", [](bit_writer& w, decltype(chain)& c) { c(w, HHP_PLANE - 10, 3, {}); put_hhp_run(w, 0); }, 1, ERR_OK},
        {"two bytes after the end", [](bit_writer& w, decltype(chain)& c) { c(w, 5, 3, {}); put_hhp_run(w, 0); }, 2, ERR_NOT_SUPPORTED},
        {"a step to plane row 400", [](bit_writer& w, decltype(chain)& c) { c(w, HHP_PLANE - 700, 3, {1, 1}); put_hhp_run(w, 0); }, 0, ERR_NOT_SUPPORTED},
        {"a skip of rows past the end", [](bit_writer& w, decltype(chain)& c) {
             put_hhp_run(w, 1);
             w.put_bits(8, 3);
             w.put_bits(3, 6);
             put_hhp_run(w, 400);
             w.put_bits(3, 0);
             put_hhp_run(w, 0);
             (void)c;
         }, 0, ERR_NOT_SUPPORTED},
        {"a chain past the plane's end", [](bit_writer& w, decltype(chain)& c) { c(w, HHP_PLANE + 2, 3, {}); put_hhp_run(w, 0); }, 0, ERR_NOT_SUPPORTED},
        {"no end run", [](bit_writer& w, decltype(chain)& c) { c(w, 100, 3, {1}); }, 0, ERR_NOT_SUPPORTED},  // 24 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bit_writer w = writer_for_bitstream();
        c.build(w, chain);
        bytes stream = w.finish();
        stream.resize(stream.size() + c.extra_bytes, 0);
        EXPECT_EQ(p.is_supported(hhp_file(hhp_palette(), stream)), c.want);
    }
    EXPECT_EQ(p.is_supported(hhp_file(hhp_palette(), {})), ERR_NOT_SUPPORTED);  // 768 bytes
    EXPECT_EQ(p.is_supported({}), ERR_NOT_SUPPORTED);
}

TEST_F(hhp, a_chain_at_the_plane_end_ends_the_chains_undrawn) {
    // A chain of colour 9 at position 10, then one whose run reaches exactly the plane's end (its first step
    // the end code), then a byte the check lets through: its bits are no further chains, nothing is drawn.
    bit_writer w = writer_for_bitstream();
    put_hhp_run(w, 11);
    w.put_bits(8, 9);
    w.put_bits(3, 0);
    put_hhp_run(w, HHP_PLANE - 10);
    w.put_bits(8, 4);
    w.put_bits(3, 0);
    bytes stream = w.finish();
    stream.push_back(0x5F);
    bytes plane(HHP_PLANE, 0);
    plane[10] = 9;
    hhp_fill(plane);
    expect_decodes(stream, plane);
}

TEST_F(hhp, damaged_files_give_a_code_or_a_picture) {
    bit_writer w = writer_for_bitstream();
    for (uint32_t k = 0; k < 4; k++) {
        put_hhp_run(w, 300 + 50 * k);
        w.put_bits(8, 20 + k);
        w.put_bits(3, 2);
        w.put_bits(3, 6);
        put_hhp_run(w, 2);
        w.put_bits(3, 5);
        w.put_bits(3, 0);
    }
    put_hhp_run(w, 0);
    sweep_damaged_inputs(p, hhp_file(hhp_palette(), w.finish()), {.allowed = {ERR_NOT_SUPPORTED}, .step = 5});
}

TEST_F(dcl, pictures_reach_their_plane_through_the_fill) {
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
    w.put_bit(1);
    put_code(w, "0011" "0010" "01" "10" "11" "000");
    put_dcl_skip(w, 4);
    w.put_bits(24, 0x405060);
    w.put_bit(0);
    put_dcl_skip(w, 100);
    w.put_bits(24, 0xFFFFFF);
    w.put_bit(0);
    put_dcl_end(w);
    bytes plane(DCL_PLANE, 0xFF);
    auto put = [&](uint32_t at, uint32_t colour) {
        plane[at] = (uint8_t)(colour >> 16);
        plane[at + 1] = (uint8_t)(colour >> 8);
        plane[at + 2] = (uint8_t)colour;
    };
    uint32_t q = 3;
    put(q, 0x102030);
    for (int step : {1926, 1914, 1917, 1920, 1923}) put(q += (uint32_t)step, 0x102030);
    put(6 + 12, 0x405060);
    dcl_fill(plane);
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
    inside_ones.put_bits(2, 3);
    while (inside_ones.size() % 8) inside_ones.put_bit(1);
    const bytes short_truncated = inside_ones.finish();  // its last three bytes hold the chain's colour
    bytes truncated = short_truncated;
    truncated.insert(truncated.end(), {0xFF, 0xFF, 0xFF});
    bit_writer outside = writer_for_bitstream();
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.is_supported(c.file), c.want);
    }
    // The accepted truncated file draws its one chain.
    bytes plane(DCL_PLANE, 0xFF);
    plane[0] = 1;
    plane[1] = 2;
    plane[2] = 3;
    dcl_fill(plane);
    expect_decodes(truncated, plane);
}

TEST_F(dcl, damaged_files_give_a_code_or_a_picture) {
    bit_writer w = writer_for_bitstream();
    for (uint32_t k = 0; k < 3; k++) {
        put_dcl_skip(w, 700 * k + 3);
        w.put_bits(24, 0x203040 * (k + 1));
        w.put_bit(1);
        put_code(w, "10" "0011" "11" "000");
    }
    put_dcl_end(w);
    sweep_damaged_inputs(p, w.finish(), {.allowed = {ERR_NOT_SUPPORTED}});
}

}  // namespace
