// petitdat-arc and kingdomdat-arc through the host: members, numbers, offsets and the extensions their content
// earns, the directory rules, the group order against the exchange sort it stands for, names found again, the
// Kingdom walk over filler, pictures shown from extracted members and their shortcuts, and damaged archives.
#include <algorithm>
#include <chrono>
#include <random>

#include "archive_test_util.h"
#include "petit_writer.h"
#include "vmx_tool.h"

namespace {

// Shorthand for the refusal code the rule rows expect.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// Returns n bytes counting up from from; the uint8_t cast wraps past 255.
bytes seq(uint8_t from, size_t n) {
    bytes b;
    for (size_t i = 0; i < n; i++) b.push_back((uint8_t)(from + i));
    return b;
}

// One picture of each kind the Petit reader takes, as members.
bytes ct_member() {
    // Each builder returns the same bytes on every call, so tests compare extracted members
    // against fresh copies.
    return ct_record(1, 2, 2, 2, petit_runs().literal(seq(10, 12)).code, petit_runs().literal({0, 50, 94, 0}).code);
}
bytes cf_member() { return cf_record(3, 4, 2, 1, petit_runs().fill(0x44, 6).code); }
bytes cb_member() {
    return cb_record(5, 6, 3, 2, {0x112233, 0x445566}, petit_runs().literal({0, 1, 0, 1, 1, 0}).code);
}
// Four plane codes, one per k, each a single op whose two bytes vary with k, are appended one
// after another into planes.
bytes cl2_member() {
    cl2_file f;
    f.key = 2;
    f.x1 = 1, f.y1 = 3, f.x2 = 2, f.y2 = 5;
    for (int k = 0; k < 4; k++) {
        bytes code = cl2_planes().op(12, 1, {(uint8_t)(0x11 * (k + 1)), (uint8_t)(0x80 >> k)}).end().code;
        f.planes.insert(f.planes.end(), code.begin(), code.end());
    }
    return make_cl2(f);
}

// Adds one trailing zero: the sixth Petit member keeps these bytes but loses the CLT extension,
// and in a Kingdom archive the extra byte makes the walk refuse.
bytes with_spare_byte(bytes b) {
    b.push_back(0);
    return b;
}

bytes patched_u32(bytes b, size_t at, uint32_t v) {
    set_u32(b, at, v);
    return b;
}

// A picture reader beside the archives, and the vmx tool for one decode through the command line.
class petit_archives : public archive_test {
protected:
    // An ASSERT in SetUp stops the test when any of the three plug-ins is missing, so the tests
    // may use the pointers freely.
    void SetUp() override {
        petitdat = plugin("petitdat-arc");
        kingdom = plugin("kingdomdat-arc");
        reader = plugin("petitdats-pic");
        ASSERT_TRUE(petitdat && kingdom && reader);
    }

    // EXPECT rather than ASSERT, so a failed decode reports the file and still returns the empty
    // picture.
    vmx::picture picture_of(const std::string& file) {
        vmx::picture pic;
        EXPECT_EQ(reader->get_picture(file, 0, host.cb(), &pic), ERR_OK) << file;
        return pic;
    }

    vmx::plugin* petitdat = nullptr;
    vmx::plugin* kingdom = nullptr;
    vmx::plugin* reader = nullptr;
};

TEST_F(petit_archives, petit_members_take_numbers_and_the_extension_of_the_picture_they_hold) {
    const bytes text = text_bytes("not a picture");
    // Three groups; the empty member in the second group takes no number, so the six non-empty
    // members become BOX-00001 to BOX-00006.
    const bytes archive =
        petit_archive({{ct_member(), cf_member()}, {cb_member(), {}, cl2_member()}, {text, with_spare_byte(ct_member())}});
    const std::string path = dir.write("BOX.DAT", archive);
    EXPECT_EQ(petitdat->is_supported(path, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(petitdat, path);
    ASSERT_EQ(e.result, ERR_OK);
    const std::map<std::string, bytes> want = {
        {"BOX-00001.CLT", ct_member()}, {"BOX-00002.CLF", cf_member()},  {"BOX-00003.CLB", cb_member()},
        {"BOX-00004.CL2", cl2_member()}, {"BOX-00005", text}, {"BOX-00006", with_spare_byte(ct_member())}};
    EXPECT_EQ(e.files, want);

    // Each written name is found again, in any letter case unless the host asks for exact case.
    for (const auto& [name, data] : want) {
        const extraction one = extract_one(petitdat, path, name);
        EXPECT_EQ(one.result, ERR_OK) << name;
        EXPECT_EQ(one.files, (std::map<std::string, bytes>{{name, data}})) << name;
    }
    EXPECT_EQ(extract_one(petitdat, path, "box-00003.clb").result, ERR_OK);
    // Flags on the host callback apply to later calls; they are reset to 0 so the wrong-name
    // checks run case-blind.
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(petitdat, path, "box-00003.clb").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(petitdat, path, "BOX-00003.CLB").result, ERR_OK);
    host.cb()->flags = 0;
    // Each wrong name is refused: an extension for other content, a missing extension, an
    // extension on a plain member, number 0 or 7, four digits, another stem, or a path prefix.
    for (const char* wrong : {"BOX-00003.CLT", "BOX-00001", "BOX-00005.CLT", "BOX-00006.CLT", "BOX-00000.CLT",
                              "BOX-0001.CLT", "BOX-00007", "CRATE-00001.CLT", "sub/BOX-00001.CLT"})
        EXPECT_EQ(extract_one(petitdat, path, wrong).result, ERR_NO_MEMBER) << wrong;
}

// The entries a Petit directory stands for, worked out here apart from the plug-in: the exchange sort, then each
// group's members up to the next greater first index.
std::vector<std::pair<uint32_t, uint32_t>> reference_entries(const std::vector<uint32_t>& sizes,
                                                             std::vector<petit_group> groups) {
    // Each i swaps with any later k that has a smaller first index, so ties can change order:
    // firsts 1a, 1b, 0c become 0c, 1b, 1a; the plug-in must give that same order.
    for (size_t i = 0; i + 1 < groups.size(); i++)
        for (size_t k = i; k < groups.size(); k++)
            if (groups[i].first > groups[k].first) std::swap(groups[i], groups[k]);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (size_t i = 0; i < groups.size(); i++) {
        uint32_t end = (uint32_t)sizes.size();
        // A group's members run up to the first later group in sorted order with a greater first
        // index, or up to N, so tied groups list the same members.
        for (size_t k = i + 1; k < groups.size(); k++)
            if (groups[k].first > groups[i].first) {
                end = groups[k].first;
                break;
            }
        uint32_t at = groups[i].offset;
        // Members of size 0 get no entry; the others follow one another from the group's offset.
        for (uint32_t m = groups[i].first; m < end; m++)
            if (sizes[m]) {
                out.push_back({at, sizes[m]});
                at += sizes[m];
            }
    }
    return out;
}

// The archive of a directory over data whose every byte tells its offset apart.
bytes archive_over(const std::vector<uint32_t>& sizes, const std::vector<petit_group>& groups, uint32_t total) {
    bytes b = petit_directory(sizes, groups);
    while (b.size() < total) b.push_back((uint8_t)(b.size() * 131 >> 3));
    return b;
}

std::map<std::string, bytes> reference_files(const bytes& archive,
                                             const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    std::map<std::string, bytes> out;
    char name[32];
    for (size_t i = 0; i < entries.size(); i++) {
        // Names number the entries from 1, in the order reference_entries gives them.
        snprintf(name, sizeof(name), "BOX-%05u", (unsigned)i + 1);
        out[name] = bytes(archive.begin() + entries[i].first, archive.begin() + entries[i].first + entries[i].second);
    }
    return out;
}

TEST_F(petit_archives, groups_are_ordered_as_the_exchange_sort_orders_them_ties_included) {
    // Two groups with first index 0 list members 0 and 1 twice; the group with index 2 comes last.
    {
        const std::vector<uint32_t> sizes = {3, 4, 0, 5};
        // d counts 2 bytes, 4 per size and 6 per group, so member data starts at d.
        const uint32_t d = 2 + 4 * 4 + 6 * 3;
        const std::vector<petit_group> groups = {{d, 2}, {d + 20, 0}, {d + 40, 0}};
        const bytes archive = archive_over(sizes, groups, d + 60);
        const auto entries = reference_entries(sizes, groups);
        // Sorting swaps {d, 2} twice, leaving it last; each group with first 0 covers members 0
        // and 1 up to index 2, and the last group skips empty member 2 and takes member 3 at d.
        const std::vector<std::pair<uint32_t, uint32_t>> want = {
            {d + 20, 3}, {d + 23, 4}, {d + 40, 3}, {d + 43, 4}, {d, 5}};
        ASSERT_EQ(entries, want);
        const extraction e = extract_all(petitdat, dir.write("BOX.DAT", archive));
        ASSERT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, reference_files(archive, want));
    }
    // Random tables with many ties.
    std::mt19937 random(1234);
    for (int trial = 0; trial < 150; trial++) {
        // Few members and up to 14 groups make ties in first index common.
        const uint32_t n = 1 + random() % 6;
        const uint32_t g = 1 + random() % 14;
        std::vector<uint32_t> sizes(n);
        for (uint32_t& s : sizes) s = random() % 4;
        // One size is raised by 1 so that not every size is 0, which the rules refuse.
        sizes[random() % n] += 1;
        const uint32_t d = 2 + 4 * n + 6 * g;
        std::vector<petit_group> groups(g);
        // The first group sits exactly at d and later ones 3 apart plus 0 to 2 bytes, so offsets
        // climb while the ranges overlap.
        for (uint32_t j = 0; j < g; j++) groups[j] = {d + 3 * j + (j ? (uint32_t)(random() % 3) : 0), (uint16_t)(random() % n)};
        // A group's run covers at most 19 bytes (five sizes of 3 and one of 4); the last offset is
        // at most d + 3g - 1, so 40 spare bytes keep every member inside.
        const bytes archive = archive_over(sizes, groups, d + 3 * g + 40);
        const extraction e = extract_all(petitdat, dir.write("BOX.DAT", archive));
        ASSERT_EQ(e.result, ERR_OK) << "trial " << trial;
        ASSERT_EQ(e.files, reference_files(archive, reference_entries(sizes, groups))) << "trial " << trial;
    }
}

TEST_F(petit_archives, petit_directories_that_break_a_rule_are_refused) {
    const std::vector<uint32_t> sizes = {4, 4};
    // d = 22: 2 bytes, two sizes and two groups.
    const uint32_t d = 2 + 8 + 12;
    const std::vector<petit_group> two = {{d, 0}, {d + 4, 1}};
    // The sound archive is 30 bytes, with a 4-byte member at d and another at d + 4.
    const bytes good = archive_over(sizes, two, d + 8);
    auto dir_of = [&](const std::vector<uint32_t>& s, const std::vector<petit_group>& g, uint32_t total) {
        return archive_over(s, g, total);
    };
    struct row {
        const char* name;
        bytes archive;
        ERRCODE expected;
    };
    // Worked ends: a group at d + 6 taking member 1 ends at d + 10, and one at d + 2 taking
    // members 0 and 1 also ends at d + 10, both past the window's d + 8.
    const std::vector<row> rows = {
        {"a sound directory", good, ERR_OK},
        {"12 bytes", bytes(good.begin(), good.begin() + 12), NO},
        {"N of 0", patched_u32(good, 0, 0) /* N and the first size's low half */, NO},
        {"a window not longer than 4N + 8", dir_of({1, 1, 1}, {{2 + 12 + 6, 0}}, 20), NO},
        {"D below the size table, which wraps the group count", dir_of(sizes, {{4, 0}, {d + 4, 1}}, d + 8), NO},
        {"D at the end of the size table", dir_of(sizes, {{10, 0}, {d + 4, 1}}, d + 8), NO},
        {"D not a whole number of records", dir_of(sizes, {{d + 1, 0}, {d + 4, 1}}, d + 8), NO},
        {"a group table past the window", dir_of(sizes, {{d + 6000, 0}}, d + 8), NO},
        {"a size over the window", dir_of({4, 100}, two, d + 8), NO},
        {"sizes of 0 only", dir_of({0, 0}, two, d + 8), NO},
        {"sizes whose sum passes the window", dir_of({d, d}, two, d + 8), NO},
        {"a group offset below D", dir_of(sizes, {{d, 0}, {d - 1, 1}}, d + 8), NO},
        {"a group offset at the window's end", dir_of(sizes, {{d, 0}, {d + 8, 1}}, d + 8), NO},
        {"a first index not below N", dir_of(sizes, {{d, 0}, {d + 4, 2}}, d + 8), NO},
        {"a member that ends past the window", dir_of(sizes, {{d, 0}, {d + 6, 1}}, d + 8), NO},
        {"a group whose later member ends past the window", dir_of(sizes, {{d, 0}, {d + 2, 0}}, d + 8), NO},
    };
    // Both entry points must give the same verdict for every row.
    for (const row& r : rows) {
        const std::string path = dir.write("BOX.DAT", r.archive);
        EXPECT_EQ(petitdat->is_supported(path, 0, host.cb()), r.expected) << r.name;
        EXPECT_EQ(extract_all(petitdat, path).result, r.expected) << r.name;
    }
}

TEST_F(petit_archives, kingdom_records_are_found_over_filler_that_belongs_to_no_member) {
    const bytes filler = text_bytes("xx filler, no capital after c ");
    bytes broken = cf_member();
    set_u16(broken, 8, 0);  // width 0: the walk steps over it and finds the next record
    // Only ct, cf and cb count as members; the filler and the broken record take no number, so cb
    // becomes KING-00003.
    std::vector<bytes> parts = {ct_member(), filler, cf_member(), broken, cb_member()};
    bytes archive;
    for (const bytes& p : parts) archive.insert(archive.end(), p.begin(), p.end());
    const std::string path = dir.write("KING.DAT", archive);
    EXPECT_EQ(kingdom->is_supported(path, 0, host.cb()), ERR_OK);
    const extraction e = extract_all(kingdom, path);
    ASSERT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{
                           {"KING-00001.CLT", ct_member()}, {"KING-00002.CLF", cf_member()}, {"KING-00003.CLB", cb_member()}}));

    EXPECT_EQ(extract_one(kingdom, path, "KING-00003.CLB").files.at("KING-00003.CLB"), cb_member());
    EXPECT_EQ(extract_one(kingdom, path, "king-00003.clb").result, ERR_OK);
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(kingdom, path, "king-00003.clb").result, ERR_NO_MEMBER);
    host.cb()->flags = 0;
    // Refused: another kind's extension, no extension, CL2, a number past three, and zero.
    for (const char* wrong : {"KING-00003.CLT", "KING-00003", "KING-00003.CL2", "KING-00004.CLT", "KING-00000.CLB"})
        EXPECT_EQ(extract_one(kingdom, path, wrong).result, ERR_NO_MEMBER) << wrong;
}

TEST_F(petit_archives, kingdom_walk_rules) {
    auto joined = [](std::initializer_list<bytes> parts) {
        bytes out;
        for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    bytes past_end = cf_member();
    set_u32(past_end, 12, 3);  // C one more than follows
    // A CB record whose length stops inside its palette: a member of the walk, but no picture on its own.
    const bytes short_cb = cb_record(0, 0, 2, 1, {1, 2, 3, 4}, petit_runs().literal({0, 1}).code, 4);
    struct row {
        const char* name;
        bytes archive;
        ERRCODE expected;
        size_t members;
    };
    // A refused archive yields no members; an empty window is accepted with none, and filler
    // before the first record or 2047 bytes between records is refused, while 2046 is accepted.
    const std::vector<row> rows = {
        {"one record", ct_member(), ERR_OK, 1},
        {"one record and a spare byte", with_spare_byte(ct_member()), NO, 0},
        {"an empty window", {}, ERR_OK, 0},
        {"no record at the start", joined({bytes(3, 'x'), cf_member()}), NO, 0},
        {"one byte of filler", joined({cf_member(), {'x'}, cb_member()}), ERR_OK, 2},
        {"2046 bytes of filler", joined({cf_member(), bytes(2046, 'x'), cb_member()}), ERR_OK, 2},
        {"2047 bytes of filler", joined({cf_member(), bytes(2047, 'x'), cb_member()}), NO, 0},
        {"a record that runs past the end", joined({cf_member(), past_end}), NO, 0},
        {"a CB record short of its palette", joined({cf_member(), short_cb, ct_member()}), ERR_OK, 3},
    };
    for (const row& r : rows) {
        const std::string path = dir.write("KING.DAT", r.archive);
        EXPECT_EQ(kingdom->is_supported(path, 0, host.cb()), r.expected) << r.name;
        const extraction e = extract_all(kingdom, path);
        EXPECT_EQ(e.result, r.expected) << r.name;
        EXPECT_EQ(e.files.size(), r.members) << r.name;
    }
    // The short CB record is named by what its bytes show (nothing), so its name finds it again.
    const std::string path = dir.write("KING.DAT", joined({cf_member(), short_cb, ct_member()}));
    EXPECT_EQ(extract_all(kingdom, path).files.count("KING-00002"), 1u);
    // The member is only the first 20 bytes of short_cb, so the rest of short_cb lies before the
    // CT record as filler.
    EXPECT_EQ(extract_one(kingdom, path, "KING-00002").files.at("KING-00002"),
              bytes(short_cb.begin(), short_cb.begin() + 20));
}

TEST_F(petit_archives, kingdom_walks_large_archives_in_time_proportional_to_their_size) {
    // 150000 small records; a record, then 3 MB of places that look like record starts one after another.
    bytes archive;
    const bytes small = cf_record(0, 0, 1, 1, {0x40, 0x11});
    for (int i = 0; i < 150000; i++) archive.insert(archive.end(), small.begin(), small.end());
    const std::string many = dir.write("MANY.DAT", archive);
    // After one real record, the six-byte pattern of three two-letter tags repeats until it
    // reaches 3 MB.
    bytes crafted = small;
    while (crafted.size() < 3000000) crafted.insert(crafted.end(), {'C', 'T', 'C', 'F', 'C', 'B'});
    const std::string starts = dir.write("STARTS.DAT", crafted);
    // And 3 MB of CT heads six bytes apart, each sound up to a mask length far ahead that does not fit.
    bytes heads = small;
    std::mt19937 random(7);
    // 500000 heads of six bytes each: the CT tag followed by two 16-bit words.
    for (int i = 0; i < 500000; i++) {
        heads.insert(heads.end(), {'C', 'T'});
        put_u16le(heads, 3 * (random() % 14) + 1);  // width, or the high half of C: M lands where it cannot fit
        put_u16le(heads, (0x101 + random() % 0x1F00) | 1);
    }
    const std::string far = dir.write("FAR.DAT", heads);
    // One clock spans all three checks, so the 20-second bound covers them together.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(kingdom->is_supported(many, 0, host.cb()), ERR_OK);
    EXPECT_EQ(kingdom->is_supported(starts, 0, host.cb()), NO);
    EXPECT_EQ(kingdom->is_supported(far, 0, host.cb()), NO);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
}

TEST_F(petit_archives, extracted_members_and_their_shortcuts_show_the_same_pictures) {
    const bytes archive = petit_archive({{ct_member(), cf_member(), cb_member(), cl2_member()}});
    const std::string path = dir.write("BOX.DAT", archive);
    const extraction data = extract_all(petitdat, path);
    ASSERT_EQ(data.result, ERR_OK);
    // The flag is set only for the second extraction, so the first writes member data and the
    // second writes shortcut files.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction shortcuts = extract_all(petitdat, path);
    host.cb()->flags = 0;
    ASSERT_EQ(shortcuts.result, ERR_OK);
    // The first member starts after 2 bytes, four 4-byte sizes and one 6-byte group; each later
    // member starts where the one before it ends, since a single group lays them out.
    uint32_t offset = 2 + 4 * 4 + 6;
    const std::vector<bytes> members = {ct_member(), cf_member(), cb_member(), cl2_member()};
    int i = 0;
    for (const char* name : {"BOX-00001.CLT", "BOX-00002.CLF", "BOX-00003.CLB", "BOX-00004.CL2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(text_of(shortcuts.files.at(name)),
                  shortcut_text(path, offset, members[i].size(), "petitdat"));
        offset += (uint32_t)members[i++].size();
        const vmx::picture from_data = picture_of(data.out_dir + name);
        const vmx::picture from_shortcut = picture_of(shortcuts.out_dir + name);
        expect_same_picture(from_data, from_shortcut);
    }
#ifdef VMX_TOOL
    // And through the command line, as a user would.
    const std::string png = dir.file("clt.png");
    // Decodes a shortcut through the command line with the plug-ins found under the test
    // directory.
    const tool_run r = run_with_plugins({"decode", shortcuts.out_dir + "BOX-00001.CLT", "-o", png}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(file_exists(png));
#endif
}

TEST_F(petit_archives, damaged_archives_give_a_code_never_a_crash) {
    const bytes petit = petit_archive({{ct_member(), cb_member()}, {cl2_member()}});
    bytes kingdom_data = ct_member();
    // The Kingdom archive is CT, two bytes of text filler, CF and CB.
    for (const bytes& p : {text_bytes("ab"), cf_member(), cb_member()})
        kingdom_data.insert(kingdom_data.end(), p.begin(), p.end());
    for (auto [p, valid] : {std::pair{petitdat, petit}, std::pair{kingdom, kingdom_data}}) {
        SCOPED_TRACE(p->name());
        archive_damage how;
        how.cut_step = 3;
        how.flip_step = 2;
        // For each of the three lists the damaged archive must answer with one of its codes; only
        // the third list also allows ERR_NO_MEMORY.
        expect_damage_answers(p, valid, ".DAT", how, {{ERR_OK, NO}, {ERR_OK, NO}, {ERR_OK, NO, ERR_NO_MEMORY}});
    }
}

}  // namespace
