// ipq-multi through the host: the chunk walk and frame rules, frames sharing one window, frames ended early, and
// frames of 32767 pixels a row.
#include <functional>

#include "gf_family.h"
#include "ipf_writer.h"

namespace {

// Uses 256 test colours with entries 3 and 200 absent. expect_frames builds the expected palette
// from the same optional list, so the absent entries are checked too.
std::vector<std::optional<uint32_t>> test_palette() {
    auto p = present(test_colours(256));
    p[3] = p[200] = std::nullopt;
    return p;
}

// Builds one file from the test palette and frames, and requires ERR_OK and exactly one picture a
// frame. Each picture is an 8-bit picture with the file's palette, placed at the frame's x and y.
void expect_frames(plugin_runner& p, const std::vector<ipq_frame>& frames, const std::vector<bytes>& pixels) {
    auto palette = test_palette();
    std::vector<vmx::picture> pics;
    ASSERT_EQ(p.get_multi(ipq_file(palette, frames), &pics), ERR_OK);
    ASSERT_EQ(pics.size(), frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
        SCOPED_TRACE(i);
        expect_picture(pics[i], picture8(frames[i].width, frames[i].height, pixels[i], rgbquads(palette),
                                         frames[i].x, frames[i].y));
    }
}

// x and y default to 0, which is the placement picture8 expects when none is given.
ipq_frame frame(uint16_t width, uint16_t height, const bytes& code, uint16_t x = 0, uint16_t y = 0) {
    return ipq_frame{width, height, x, y, code};
}

// Each row is width, height, x and y. The 1 x 1 frame sits at 0x7FFF, 0x7FFF, the largest position
// accepted; x 0x8000 is refused in chunk_walk_and_frame_rules.
TEST(ipq, frames_decode_exactly) {
    plugin_runner p("ipq-multi");
    // Each frame is coded with the frames before it in the window, so its copies may reach them.
    const uint16_t sizes[][4] = {{13, 7, 5, 6}, {1, 1, 0x7FFF, 0x7FFF}, {40, 3, 0, 0}, {13, 7, 9, 9}};
    std::vector<ipq_frame> frames;
    std::vector<bytes> pixels;
    bytes history;
    for (auto& s : sizes) {
        bytes px = test_indices(s[0], s[1], 250, 7);
        // Each frame is coded against history, which grows by each frame's pixels in turn.
        frames.push_back(frame(s[0], s[1], ipf_encode(px, history), s[2], s[3]));
        pixels.push_back(px);
        history.insert(history.end(), px.begin(), px.end());
    }
    EXPECT_EQ(p.is_supported(ipq_file(test_palette(), frames)), ERR_OK);
    expect_frames(p, frames, pixels);
}

TEST(ipq, chunk_walk_and_frame_rules) {
    plugin_runner p("ipq-multi");
    const std::vector<ipq_frame> frames = {frame(2, 2, ipf_code().fill(4, 1).out),
                                           frame(3, 1, ipf_code().fill(3, 2).out)};
    const bytes valid = ipq_file(test_palette(), frames);
    const size_t palette_size = ipf_palette_payload(test_palette()).size();
    // The palette chunk's id sits at 28, its size at 32 and its data from 36. The anim chunk then
    // holds its id, its size at +4, the frame count at +8 and a table of two 32-bit frame offsets
    // from +12.
    const size_t anim_at = 36 + palette_size, table_at = anim_at + 12;
    const size_t table_end = table_at + 8;
    // The second frame's chunk has its size at +4, width at +8, height at +10, x at +16 and y at
    // +18, as frame_field uses them.
    const size_t second_frame = table_end + 32 + 3;  // the first frame's chunk holds 24 bytes and a 3-byte code
    // Returns a maker rather than bytes, so each rule starts from its own copy of valid.
    auto edited = [&](size_t at, uint32_t v) {
        return [=] {
            bytes b = valid;
            set_u32(b, at, v);
            return b;
        };
    };
    // Writes v low byte first into the second frame's 16-bit field.
    auto frame_field = [&](size_t field, uint16_t v) {
        return [=] {
            bytes b = valid;
            b[second_frame + field] = (uint8_t)v;
            b[second_frame + field + 1] = (uint8_t)(v >> 8);
            return b;
        };
    };
    struct rule {
        const char* name;
        std::function<bytes()> make;
        ERRCODE want;
    };
    const rule rules[] = {
        {"valid", [&] { return valid; }, ERR_OK},
        {"RIFF length one short", edited(4, (uint32_t)valid.size() - 9), ERR_NOT_SUPPORTED},
        {"IPF form", [&] {
             bytes b = valid;
             b[10] = 'F';
             return b;
         }, ERR_NOT_SUPPORTED},
        {"no palette chunk after the format data", edited(16, 9), ERR_NOT_SUPPORTED},
        {"palette chunk past the end", edited(32, (uint32_t)(valid.size() - 36 + 1)), ERR_NOT_SUPPORTED},
        {"palette chunk size near 2^32", edited(32, 0xFFFFFFF0u), ERR_NOT_SUPPORTED},
        {"no anim chunk", [&] {
             bytes b = valid;
             b[anim_at] = 'A';
             return b;
         }, ERR_NOT_SUPPORTED},
        {"anim size 4N + 8", edited(anim_at + 4, 16), ERR_NOT_SUPPORTED},
        {"anim size 0", edited(anim_at + 4, 0), ERR_NOT_SUPPORTED},
        {"anim size not a multiple of 4", edited(anim_at + 4, 13), ERR_NOT_SUPPORTED},
        {"no frames", [&] {
             bytes b = valid;
             set_u32(b, anim_at + 4, 4);
             set_u32(b, anim_at + 8, 0);
             return b;
         }, ERR_NOT_SUPPORTED},
        {"one frame of two", [&] {
             bytes b = valid;
             set_u32(b, anim_at + 4, 8);
             set_u32(b, anim_at + 8, 1);
             return b;
         }, ERR_OK},
        {"0x40000000 frames, whose anim size wraps to 4", [&] {
             bytes b = valid;
             set_u32(b, anim_at + 4, 4);
             set_u32(b, anim_at + 8, 0x40000000);
             return b;
         }, ERR_NOT_SUPPORTED},
        {"a table longer than the file", [&] {
             bytes b = valid;
             uint32_t n = (uint32_t)(valid.size() - table_at) / 4 + 1;
             set_u32(b, anim_at + 4, 4 * n + 4);
             set_u32(b, anim_at + 8, n);
             return b;
         }, ERR_NOT_SUPPORTED},
        {"a frame offset into the table", edited(table_at + 4, (uint32_t)table_end - 4), ERR_NOT_SUPPORTED},
        {"a frame offset at the end of the file", edited(table_at + 4, (uint32_t)valid.size()), ERR_NOT_SUPPORTED},
        {"a frame offset near the end of the file", edited(table_at + 4, (uint32_t)valid.size() - 2),
         ERR_NOT_SUPPORTED},
        {"a frame chunk one byte past the end", edited(second_frame + 4, 24 + 3 + 1), ERR_NOT_SUPPORTED},
        {"a frame chunk size near 2^32", edited(second_frame + 4, 0xFFFFFFFFu), ERR_NOT_SUPPORTED},
        {"a frame chunk that ends early", edited(second_frame + 4, 24), ERR_OK},
        {"no bmp chunk", [&] {
             bytes b = valid;
             b[second_frame + 3] = '_';
             return b;
         }, ERR_NOT_SUPPORTED},
        {"width 0", frame_field(8, 0), ERR_NOT_SUPPORTED},
        {"width 0x8000", frame_field(8, 0x8000), ERR_NOT_SUPPORTED},
        {"height 0", frame_field(10, 0), ERR_NOT_SUPPORTED},
        {"height 0x8000", frame_field(10, 0x8000), ERR_NOT_SUPPORTED},
        {"x 0x7FFF", frame_field(16, 0x7FFF), ERR_OK},
        {"x 0x8000", frame_field(16, 0x8000), ERR_NOT_SUPPORTED},
        {"y 0x8000", frame_field(18, 0x8000), ERR_NOT_SUPPORTED},
        {"x and y 0xFFFF", [&] {
             bytes b = frame_field(16, 0xFFFF)();
             b[second_frame + 18] = b[second_frame + 19] = 0xFF;
             return b;
         }, ERR_NOT_SUPPORTED},
    };
    // Both is_supported and get_multi must return the same code for every rule, so a file that
    // passes the check cannot then fail to decode.
    for (const rule& r : rules) {
        bytes b = r.make();
        EXPECT_EQ(p.is_supported(b), r.want) << r.name;
        std::vector<vmx::picture> pics;
        EXPECT_EQ(p.get_multi(b, &pics), r.want) << r.name;
    }
    // The palette chunk follows the format data directly: the 22-byte gap IPF allows is not.
    bytes gap(valid.begin(), valid.begin() + 28);
    // Puts 26 bytes, "skip" and 22 zeros, between the format data and the palette chunk, then
    // fixes the RIFF length at offset 4 as the size less 8. Only the gap is left to refuse.
    put_str(gap, "skip");
    gap.insert(gap.end(), 22, 0);
    gap.insert(gap.end(), valid.begin() + 28, valid.end());
    set_u32(gap, 4, (uint32_t)gap.size() - 8);
    EXPECT_EQ(p.is_supported(gap), ERR_NOT_SUPPORTED);
}

// The two frames show the same eight pixels, because frame 1 rebuilds them from frame 0's bytes
// left in the window.
TEST(ipq, frames_share_one_window) {
    plugin_runner p("ipq-multi");
    // Frame 0's last code runs three bytes past its last row; frame 1's first copy reads the byte before its
    // write position and then those three, which the window still holds; its second reaches frame 0's last row.
    expect_frames(p,
                  {frame(4, 2, ipf_code().bytes_of({1, 2, 3, 4, 5, 6, 7}).copy(7, 4).out),
                   frame(4, 2, ipf_code().copy(1, 4).copy(8, 4).out)},
                  {{1, 2, 3, 4, 5, 6, 7, 1}, {1, 2, 3, 4, 5, 6, 7, 1}});
}

// The ended frame puts only its three written bytes into the window. Frame 1 writes 4 and 5, so
// distance 5 lands on frame 0's 1 and 2.
TEST(ipq, a_frame_ended_by_code_15_keeps_its_other_rows_zero) {
    plugin_runner p("ipq-multi");
    expect_frames(p,
                  {frame(3, 3, ipf_code().bytes_of({1, 2, 3}).end().out),
                   frame(2, 2, ipf_code().bytes_of({4, 5}).copy(5, 2).out, 1, 1)},
                  {{1, 2, 3, 0, 0, 0, 0, 0, 0}, {4, 5, 1, 2}});
}

// The second frame's expected row is the last 256 pixels of the first frame's row followed by
// zeros; only these pixels are compared.
TEST(ipq, frames_of_32767_pixels_a_row_with_a_long_fill_at_their_end) {
    plugin_runner p("ipq-multi");
    const uint16_t width = 32767;
    // width - 1 bytes, then a fill of 3584 that runs 3583 bytes past the row; the second frame copies the end
    // of the first.
    ipf_code first;
    // Each fill is at most 3584 bytes and chunk k is filled with k + 1. 32766 is 9 × 3584 + 510,
    // so the row gets ten fills valued 1 to 10 before the 0xEE fill puts its first byte in the
    // last pixel.
    for (uint32_t have = 0; have < width - 1;) {
        uint32_t n = width - 1 - have < 3584 ? width - 1 - have : 3584;
        first.fill(n, (uint8_t)(have / 3584 + 1));
        have += n;
    }
    first.fill(3584, 0xEE);
    bytes row0;
    for (uint32_t x = 0; x < width - 1; x++) row0.push_back((uint8_t)(x / 3584 + 1));
    row0.push_back(0xEE);
    // row1 starts with the last 256 pixels of row0 and is padded to the full width with zeros.
    bytes row1 = {row0.end() - 256, row0.end()};
    row1.resize(width, 0);
    expect_frames(p, {frame(width, 1, first.out), frame(width, 1, ipf_code().copy(256, 256).out)}, {row0, row1});
}

}  // namespace
