// piasdat-arc through the host: its members are the PiasDATs records, handed over to piasdats-pic; one bad
// record refuses the archive.
#include "archive_test_util.h"
#include "g24_family.h"

namespace {

class piasdat : public archive_test {
protected:
    // Three records of widths 5, 6 and 7 and height 3, each with its own scene_words555 pixels;
    // all holds them back to back in CG.DAT.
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

    // EXPECT rather than ASSERT, so a failed decode reports the path and returns the empty
    // picture.
    vmx::picture decode(const std::string& path, ERRCODE expected = ERR_OK) {
        vmx::picture pic;
        EXPECT_EQ(reader->get_picture(path, 0, host.cb(), &pic), expected) << path;
        return pic;
    }

    void expect_record_picture(const std::string& path, size_t i) {
        const vmx::picture pic = decode(path);
        // The expected picture converts record i's words with bgr_of_555 at width 5 + i.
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
    // Members take the archive's stem, a five-digit number from 1 and the PiasDATs extension, in
    // file order.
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
    // The second record starts right after the first, at records[0].size().
    const uint64_t second = records[0].size();
    EXPECT_EQ(text_of(e.files["CG-00002.PiasDATs"]), shortcut_text(archive, second, records[1].size(), "piasdat"));
    // Flags go back to 0 before the reads, so only the extraction wrote shortcuts.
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
    // By default both the stem and the extension match in any case; the number needs five digits
    // within 1 to 3, and the extension is required.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.asked);
        extraction e = extract_one(arc, archive, r.asked);
        EXPECT_EQ(e.result, r.expected);
        // A found member is written under the name as asked, so cg-00003.piasdats holds
        // records[2].
        if (r.expected == ERR_OK)
            EXPECT_EQ(e.files, (std::map<std::string, bytes>{{r.asked, records[r.record]}}));
        else
            EXPECT_TRUE(e.files.empty());
    }
    // With CB_CASE_SENSITIVE the stem and the extension must both match the written case.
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
    // Each case sits between two sound records, so the chain passes only when the case record is
    // accepted and the third record still lines up after it.
    for (const piasdats_record_case& c : piasdats_record_cases()) {
        SCOPED_TRACE(c.name);
        bytes chain = records[0];
        chain.insert(chain.end(), c.record.begin(), c.record.end());
        chain.insert(chain.end(), records[2].begin(), records[2].end());
        // A record one byte off in size shifts the next record, which then fails; a removed byte as well.
        EXPECT_EQ(arc->is_supported(dir.write("CHAIN.DAT", chain), 0, host.cb()),
                  c.accepted ? ERR_OK : ERR_NOT_SUPPORTED);
    }
    bytes stray = all;
    // Three stray bytes after the last record.
    stray.insert(stray.end(), {1, 2, 3});
    bytes forged = all;
    set_u32(forged, records[0].size(), 0xFFFFFFF8);  // b + 8 + D wraps back to b
    // Eight zero bytes, the chain missing its last byte, and an empty file are refused as well.
    const bytes cases[] = {stray, forged, bytes(8, 0), bytes(all.begin(), all.end() - 1), {}};
    for (const bytes& b : cases) {
        const std::string path = dir.write("BAD.DAT", b);
        EXPECT_EQ(arc->is_supported(path, 0, host.cb()), ERR_NOT_SUPPORTED);
        // Extraction refuses with the same code as the support check.
        EXPECT_EQ(extract_all(arc, path).result, ERR_NOT_SUPPORTED);
    }
}

}  // namespace
