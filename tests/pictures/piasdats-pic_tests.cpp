// piasdats-pic through the host: pixel literals and copies from the 4096-pixel ring, and the record rules.
#include "g24_family.h"

namespace {

const uint16_t RED = 0x7C00, GREEN = 0x03E0, BLUE = 0x001F, WHITE = 0x7FFF;

TEST(piasdats, pictures_decode_exactly) {
    plugin_runner p("piasdats-pic");
    struct size_case {
        uint16_t width, height;
    };
    // 100 x 50 passes the ring's 4096 pixels.
    for (const size_case& c : {size_case{1, 1}, {7, 3}, {45, 13}, {100, 50}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const words pixels = scene_words555(c.width, c.height, c.width);
        expect_decodes(p, piasdats_picture(c.width, c.height, pixels),
                       picture24(c.width, c.height, bgr_of_555(pixels), 15));
    }
}

// Hand-made codes: a copy of ((c >> 12) & 7) + 2 pixels from (c & 0xFFF) back, running on into the next row.
TEST(piasdats, literals_and_copies) {
    plugin_runner p("piasdats-pic");
    words ramp;
    for (uint32_t i = 0; i < 4096; i++) ramp.push_back((uint16_t)(i * 8 % 0x8000));
    words after_ring = ramp;
    after_ring.push_back(0x8000);  // distance 0: the pixels made 4096 before
    words ramp_then_two = ramp;
    ramp_then_two.insert(ramp_then_two.end(), {ramp[0], ramp[1]});
    struct copy_case {
        const char* name;
        uint16_t width, height;
        words codes;
        words picture;
    };
    const copy_case cases[] = {
        {"0x8001 repeats the pixel before twice", 3, 1, {RED, 0x8001}, {RED, RED, RED}},
        {"0xF001 repeats it nine times", 10, 1, {GREEN, 0xF001}, words(10, GREEN)},
        {"a copy runs on into the next row", 2, 3, {RED, BLUE, 0xA002}, {RED, BLUE, RED, BLUE, RED, BLUE}},
        {"a copy of what it makes itself", 5, 1, {WHITE, RED, 0xB001}, {WHITE, RED, RED, RED, RED}},
        {"distance 0 at the start reads black", 2, 1, {0x8000}, {0, 0}},
        {"bit 15 only marks a copy", 1, 1, {0x7FFF}, {WHITE}},
        {"distance 0 after the ring is full", 4098, 1, after_ring, ramp_then_two},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_decodes(p, piasdats_record(c.width, c.height, c.codes),
                       picture24(c.width, c.height, bgr_of_555(c.picture), 15));
    }
}

TEST(piasdats, record_rules) {
    plugin_runner p("piasdats-pic");
    for (const piasdats_record_case& c : piasdats_record_cases()) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_EQ(p.is_supported(c.record), ERR_OK);
        } else {
            expect_refused(p, c.record);
        }
    }
    // The codes after the one that reached past the picture are not read.
    expect_decodes(p, piasdats_record(2, 1, {RED, 0xF001, 0x8001, 0x8001}), picture24(2, 1, bgr_of_555({RED, RED}), 15));
}

}  // namespace
