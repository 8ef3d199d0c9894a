// gga-pic through the host: positioned pictures, references across rows, the header and trailing-byte rules, and
// cut or damaged files.
#include "ggd_writer.h"
#include "packed_pictures.h"

namespace {

TEST(gga_pic, positioned_pictures_exactly) {
    plugin_runner p("gga-pic");
    for (auto size : {std::make_pair(31, 17), std::make_pair(4, 1), std::make_pair(1, 5)}) {
        const uint16_t w = (uint16_t)size.first, h = (uint16_t)size.second;
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        bytes rows = pattern_bgr(w, h, 3);
        // y = 32766 - h places the picture as low as the header rules allow.
        bytes file = make_gga(100, 32766 - h, w, h, rows);
        EXPECT_EQ(p.is_supported(file), ERR_OK);
        vmx::picture got;
        ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
        expected_picture e;
        e.left = 100;
        e.top = 32766 - h;
        e.width = w;
        e.height = h;
        e.bit_count = 24;
        e.pixels = rows;
        expect_picture(got, e);
    }
}

TEST(gga_pic, a_reference_runs_into_the_next_row) {
    plugin_runner p("gga-pic");
    // One pixel a row: a literal "a", a reference of 4 from 0xFEE (a, a, a, a: two bytes into row 1), a literal "b".
    bytes file = {0, 0, 0, 0, 1, 0, 2, 0, 6, 0, 0, 0, 0x05, 'a', 0xEE, 0xF1, 'b'};
    vmx::picture got;
    ASSERT_EQ(p.get_picture(file, &got), ERR_OK);
    // The unpacked stream is a, a, a, a, a, b: row 0 is aaa and row 1 is aab. The bits hold rows
    // bottom-up, each 3-byte row padded to 4, so row 1 comes first.
    EXPECT_EQ(bytes(got.bits(), got.bits() + 8), (bytes{'a', 'a', 'b', 0, 'a', 'a', 'a', 0}));
}

TEST(gga_pic, refusals) {
    plugin_runner p("gga-pic");
    const bytes rows = pattern_bgr(6, 4, 1);
    const bytes valid = make_gga(1, 2, 6, 4, rows);
    ASSERT_EQ(p.is_supported(valid), ERR_OK);
    // Worked limit: x = 0x8000 - 6 with width 6 ends at 32768 and is refused, while the corner
    // file below, at x = 32761, ends at 32767 and is accepted. Likewise 255 spare bytes pass but
    // 256 do not.
    expect_refused(p, valid, {
        {"unpacked size one more", [](bytes& f) { set_u32(f, 8, 6 * 4 * 3 + 1); }},
        {"x 32767", [](bytes& f) { set_u16(f, 0, 32767); }},
        {"x + width 0x8000", [](bytes& f) { set_u16(f, 0, 0x8000 - 6); }},
        {"y + height 0x8000", [](bytes& f) { set_u16(f, 2, 0x8000 - 4); }},
        {"width 0", [](bytes& f) { set_u16(f, 4, 0); }},
        {"height 0x8000", [](bytes& f) { set_u16(f, 6, 0x8000); }},
        {"data a token short", [](bytes& f) { f.resize(f.size() - 1); }},
        {"256 spare bytes", [](bytes& f) { f.insert(f.end(), 256, 0); }},
        {"12 bytes", [](bytes& f) { f.resize(12); }},
    });
    bytes spare = valid;
    spare.insert(spare.end(), 255, 0x77);
    EXPECT_EQ(p.is_supported(spare), ERR_OK);
    bytes corner = make_gga(32766 - 5, 32766 - 3, 6, 4, rows);
    EXPECT_EQ(p.is_supported(corner), ERR_OK);
}

TEST(gga_pic, damaged_files_and_cancel) {
    plugin_runner p("gga-pic");
    // Damaged files may only be refused; none may decode or fail otherwise.
    sweep_damaged_inputs(p, make_gga(3, 4, 7, 5, pattern_bgr(7, 5, 2)), refusals_only());
    progress_recorder stop(1);
    vmx::picture got;
    // 64 rows leave reports after the point where the recorder answers cancel.
    EXPECT_EQ(p.get_picture(make_gga(0, 0, 8, 64, pattern_bgr(8, 64, 1)), &got), ERR_CANCELLED);
}

}  // namespace
