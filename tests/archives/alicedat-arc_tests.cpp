// The sector archive of VSP-type pictures through its built plug-in: tables with and without the 0xFE shift,
// members numbered with ".ALICEDATs" and found again by name, one read by alicedats-pic from its data and its
// shortcut, the table rules and a damage sweep.
#include "archive_plugin_test.h"
#include "sector_archive_writer.h"
#include "vsp_writer.h"

namespace {

// A 256-colour VSP-type picture of 1100 bytes: five sectors as a member, with 180 bytes after its codes.
bytes small_vsp() {
    vsp256_fields s;
    s.x2 = 14;
    s.y2 = 19;
    for (int i = 0; i < 768; i++) s.palette[i] = (uint8_t)(i * 5);
    for (uint32_t y = 0; y < 20; y++) {
        s.codes.insert(s.codes.end(), {0xFD, 2, (uint8_t)y});
        for (uint32_t x = 6; x < 15; x++) s.codes.push_back((uint8_t)(x * 16 + y));
    }
    return vsp256_file(s);
}

class alicedat : public archive_plugin_test {
protected:
    void SetUp() override { use_plugin("alicedat-arc"); }
    std::vector<bytes> members() const { return {small_vsp(), text_bytes("second member"), bytes(600, 0x5A)}; }
};

TEST_F(alicedat, members_with_and_without_the_shift_are_numbered_and_found_again) {
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        sector_archive_layout layout;
        layout.shift = shift;
        layout.table_sectors = 2;
        layout.members = members();
        const sector_archive a = build_sector_archive(layout);
        const std::string file = dir.write("CG.DAT", a.file);
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
        const extraction e = extract_all(p, file);
        ASSERT_EQ(e.result, ERR_OK);
        std::map<std::string, bytes> want;
        for (size_t i = 0; i < layout.members.size(); i++) {
            char name[32];
            snprintf(name, sizeof(name), "CG-%05u.ALICEDATs", (unsigned)i + 1);
            want[name] = bytes(a.file.begin() + a.offsets[i], a.file.begin() + a.offsets[i] + a.sizes[i]);
            EXPECT_EQ(want[name].size() % 256, 0u);
            EXPECT_EQ(extract_one(p, file, name).files, (std::map<std::string, bytes>{{name, want[name]}}));
        }
        EXPECT_EQ(e.files, want);
        // Whole sectors: the picture with bytes after it, from the data and through its shortcut.
        expect_reader_sees("alicedats-pic", e.out_dir + "CG-00001.ALICEDATs", layout.members[0]);
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        const extraction s = extract_all(p, file);
        host.cb()->flags = 0;
        ASSERT_EQ(s.result, ERR_OK);
        EXPECT_EQ(text_of(s.files.at("CG-00002.ALICEDATs")), shortcut_text(file, a.offsets[1], 256, "alicedat"));
        expect_reader_sees("alicedats-pic", s.out_dir + "CG-00001.ALICEDATs", layout.members[0]);
    }
}

TEST_F(alicedat, member_names_outside_the_archive_are_no_members) {
    sector_archive_layout layout;
    layout.members = members();
    const std::string file = dir.write("CG.DAT", build_sector_archive(layout).file);
    for (const char* name : {"CG-00001.ALICEDAT", "CG-00004.ALICEDATs", "CG-00000.ALICEDATs", "XX-00001.ALICEDATs",
                             "CG-0001.ALICEDATs", "sub/CG-00001.ALICEDATs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(extract_one(p, file, name).result, ERR_NO_MEMBER);
    }
    EXPECT_EQ(extract_one(p, file, "cg-00002.alicedats").result, ERR_OK);
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(p, file, "cg-00002.alicedats").result, ERR_NO_MEMBER);
    host.cb()->flags = 0;
}

TEST_F(alicedat, table_rules) {
    sector_archive_layout layout;
    layout.members = members();
    const sector_archive good = build_sector_archive(layout);
    auto with_word = [&](size_t index, uint32_t v) {
        bytes b = good.file;
        set_u16(b, 2 * index, v);  // word 0 is S0
        return b;
    };
    bytes last_only = good.file;
    for (size_t i = 2; i < 8; i++) set_u16(last_only, 2 * i, 0);
    bytes past_end = good.file;
    past_end.resize(past_end.size() - 1);
    bytes small = good.file;
    small.resize(255);
    expect_judged("T.DAT", {
        {"the archive as built", good.file, ERR_OK},
        {"S0 = 0", with_word(0, 0), ERR_NOT_SUPPORTED},
        {"S0 = 1: no table", with_word(0, 1), ERR_NOT_SUPPORTED},
        {"a table past the archive", with_word(0, 200), ERR_NOT_SUPPORTED},
        {"s1 = 0", with_word(1, 0), ERR_NOT_SUPPORTED},
        {"s2 = s1", with_word(2, 2), ERR_NOT_SUPPORTED},
        {"a word after the first 0", with_word(6, 9), ERR_NOT_SUPPORTED},
        {"s1 alone", last_only, ERR_NOT_SUPPORTED},
        {"the last member one byte past the end", past_end, ERR_NOT_SUPPORTED},
        {"below one sector", small, ERR_NOT_SUPPORTED},
    });
    // The last member may end exactly at the archive's end, and a later one begin at a shifted sector.
    bytes shifted = good.file;
    shifted.insert(shifted.begin(), 0xFE);
    shifted.pop_back();
    EXPECT_EQ(p->is_supported(dir.write("S.DAT", shifted), 0, host.cb()), ERR_NOT_SUPPORTED);
    shifted.push_back(0);
    EXPECT_EQ(p->is_supported(dir.write("S.DAT", shifted), 0, host.cb()), ERR_OK);
    // 16 MiB and more is not this kind of archive, whatever its table says.
    const std::string big = sparse_file(dir, "BIG.DAT", 0x1000000, {{0, good.file}});
    EXPECT_EQ(p->is_supported(big, 0, host.cb()), ERR_NOT_SUPPORTED);
}

TEST_F(alicedat, damaged_archives_give_a_result) {
    sector_archive_layout layout;
    layout.shift = true;
    layout.members = {bytes(10, 1), bytes(300, 2)};
    sweep(p, build_sector_archive(layout).file, "D.DAT", {ERR_OK, ERR_NOT_SUPPORTED}, 7);
}

}  // namespace
