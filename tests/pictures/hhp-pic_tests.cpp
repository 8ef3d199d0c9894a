// hhp-pic through the host: chains with every step, runs and skips of every form, the fill, the chain that
// starts at the plane's end, the check's ending rules.
#include "chain_writer.h"
#include "picture_harness.h"

namespace {

constexpr uint32_t HHP_PLANE = 640 * 400;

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

}  // namespace
