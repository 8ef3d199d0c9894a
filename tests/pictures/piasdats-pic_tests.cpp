// piasdats-pic and piasdat-arc through the host: pixel literals and copies from the 4096-pixel ring, the
// record rules the two share, and the archive's members handed over to the picture plug-in.
#include "archive_test_util.h"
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

// The record rules piasdats-pic checks (piasdat-arc checks the same on every record).
struct record_case {
    const char* name;
    bytes record;
    bool accepted;
};

std::vector<record_case> record_cases() {
    const bytes good = piasdats_record(4, 2, {RED, 0xD001});  // 1 + 7 pixels
    auto with_size = [&](uint32_t d) {
        bytes b = good;
        set_u32(b, 0, d);
        return b;
    };
    bytes longer = good, shorter = good;
    longer.push_back(0);
    shorter.pop_back();
    return {
        {"codes that cover the picture", good, true},
        {"the last code 5 pixels past", piasdats_record(2, 2, {RED, BLUE, 0xD001}), true},
        {"codes left over after the picture", piasdats_record(4, 2, {RED, 0xD001, RED}), false},
        {"pixels left uncovered", piasdats_record(4, 2, {RED, 0xC001}), false},
        {"D odd", with_size(5), false},
        {"D one code short of the file", with_size(2), false},
        {"a byte more than D + 8", longer, false},
        {"a byte less than D + 8", shorter, false},
        {"width 0", piasdats_record(0, 2, {RED}), false},
        {"height 0x8000", piasdats_record(1, 0x8000, {0xF001}), false},
        {"no codes", piasdats_record(1, 1, {}), false},
    };
}

TEST(piasdats, record_rules) {
    plugin_runner p("piasdats-pic");
    for (const record_case& c : record_cases()) {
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

class piasdat : public archive_test {
protected:
    void SetUp() override {
        arc = plugin("piasdat-arc");
        reader = plugin("piasdats-pic");
        ASSERT_TRUE(arc && reader);
        for (uint16_t i = 0; i < 3; i++) {
            pixels.push_back(scene_words555(5 + i, 3, i));
            records.push_back(piasdats_picture((uint16_t)(5 + i), 3, pixels.back()));
        }
        for (const bytes& r : records) all.insert(all.end(), r.begin(), r.end());
        archive = dir.write("CG.DAT", all);
    }

    vmx::picture decode(const std::string& path, ERRCODE expected = ERR_OK) {
        vmx::picture pic;
        EXPECT_EQ(reader->get_picture(path, 0, host.cb(), &pic), expected) << path;
        return pic;
    }

    void expect_record_picture(const std::string& path, size_t i) {
        const vmx::picture pic = decode(path);
        expect_picture(pic, picture24(5 + (int32_t)i, 3, bgr_of_555(pixels[i]), 15));
    }

    vmx::plugin* arc = nullptr;
    vmx::plugin* reader = nullptr;
    std::vector<words> pixels;
    std::vector<bytes> records;
    bytes all;
    std::string archive;
};

TEST_F(piasdat, members_are_the_records_and_decode_as_pictures) {
    EXPECT_EQ(arc->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(arc, archive);
    ASSERT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"CG-00001.PiasDATs", records[0]},
                                                     {"CG-00002.PiasDATs", records[1]},
                                                     {"CG-00003.PiasDATs", records[2]}}));
    for (size_t i = 0; i < 3; i++) expect_record_picture(e.out_dir + "CG-0000" + std::to_string(i + 1) + ".PiasDATs", i);

    // One record filling the whole file.
    const std::string one = dir.write("ONE.DAT", records[1]);
    extraction single = extract_all(arc, one);
    ASSERT_EQ(single.result, ERR_OK);
    EXPECT_EQ(single.files, (std::map<std::string, bytes>{{"ONE-00001.PiasDATs", records[1]}}));
}

// Shortcuts are windows into the archive, which the picture plug-in opens without the host's reader.
TEST_F(piasdat, shortcuts_open_as_windows) {
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    extraction e = extract_all(arc, archive);
    ASSERT_EQ(e.result, ERR_OK);
    const uint64_t second = records[0].size();
    EXPECT_EQ(text_of(e.files["CG-00002.PiasDATs"]), shortcut_text(archive, second, records[1].size(), "piasdat"));
    host.cb()->flags = 0;
    host.cb()->shortcut_reader = nullptr;
    for (size_t i = 0; i < 3; i++) expect_record_picture(e.out_dir + "CG-0000" + std::to_string(i + 1) + ".PiasDATs", i);
}

TEST_F(piasdat, finds_a_member_by_its_numbered_name) {
    struct {
        const char* asked;
        ERRCODE expected;
        int record;
    } rows[] = {
        {"CG-00001.PiasDATs", ERR_OK, 0}, {"cg-00003.piasdats", ERR_OK, 2}, {"CG-00002.PIASDATS", ERR_OK, 1},
        {"CG-00004.PiasDATs", ERR_NO_MEMBER, 0}, {"CG-00000.PiasDATs", ERR_NO_MEMBER, 0},
        {"CG-0001.PiasDATs", ERR_NO_MEMBER, 0},  {"CG-00001.G16", ERR_NO_MEMBER, 0},
        {"CG-00001", ERR_NO_MEMBER, 0},          {"XCG-00001.PiasDATs", ERR_NO_MEMBER, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.asked);
        extraction e = extract_one(arc, archive, r.asked);
        EXPECT_EQ(e.result, r.expected);
        if (r.expected == ERR_OK)
            EXPECT_EQ(e.files, (std::map<std::string, bytes>{{r.asked, records[r.record]}}));
        else
            EXPECT_TRUE(e.files.empty());
    }
    host.cb()->flags |= CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(arc, archive, "cg-00003.PiasDATs").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(arc, archive, "CG-00003.piasdats").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(arc, archive, "CG-00003.PiasDATs").result, ERR_OK);
    // Only one record here: its second does not exist.
    const std::string one = dir.write("ONE.DAT", records[0]);
    EXPECT_EQ(extract_one(arc, one, "ONE-00002.PiasDATs").result, ERR_NO_MEMBER);
}

// A record that fails any test makes the whole archive refused, however far along it is.
TEST_F(piasdat, one_bad_record_refuses_the_archive) {
    for (const record_case& c : record_cases()) {
        SCOPED_TRACE(c.name);
        bytes chain = records[0];
        chain.insert(chain.end(), c.record.begin(), c.record.end());
        chain.insert(chain.end(), records[2].begin(), records[2].end());
        // A record one byte off in size shifts the next record, which then fails; a removed byte as well.
        EXPECT_EQ(arc->is_supported(dir.write("CHAIN.DAT", chain), 0, host.cb()),
                  c.accepted ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    bytes stray = all;
    stray.insert(stray.end(), {1, 2, 3});
    bytes forged = all;
    set_u32(forged, records[0].size(), 0xFFFFFFF8);  // b + 8 + D wraps back to b
    const bytes cases[] = {stray, forged, bytes(8, 0), bytes(all.begin(), all.end() - 1), {}};
    for (const bytes& b : cases) {
        const std::string path = dir.write("BAD.DAT", b);
        EXPECT_EQ(arc->is_supported(path, 0, host.cb()), ERR_NOT_SUPPORTED);
        EXPECT_EQ(extract_all(arc, path).result, ERR_NOT_SUPPORTED);
    }
}

}  // namespace
