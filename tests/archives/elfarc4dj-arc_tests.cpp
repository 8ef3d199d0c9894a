// The split-file Elf ARC archive through its built plug-in: tables as stored and under each index scheme,
// files joined from their parts under the extension of their header, the part and table rules, shortcut texts
// with the tail of further parts read back through ExtractShortcut and a picture reader, the tail rules, and a
// truncation and byte-flip sweep.
#include <cstring>
#include <ctime>

#include "archive_samples.h"
#include "archive_plugin_test.h"
#include "elfarc_writer.h"

namespace {

const uint32_t NAMES = 20;  // the name field of this table's 28-byte entries

// Two files: a bitmap cut into A.000, A.001 and a.002, and a text in one part B.000 stored between them.
struct split_archive {
    bytes picture = sample_bitmap_8bit();
    bytes text = sample_text();
    archive_members entries;

    split_archive() {
        const archive_members a = elfarc_split_file("A", "BMP", picture, {500, 1200}, {"A.000", "A.001", "a.002"});
        const archive_members b = elfarc_split_file("B", "TXT", text, {});
        entries = {a[0], b[0], a[1], a[2]};
    }
    bytes archive(int scheme = 0) const { return elfarc_archive(entries, NAMES, scheme); }
    uint32_t offset(size_t i) const { return (uint32_t)elfarc_data_at(entries, NAMES, i); }
    uint32_t size(size_t i) const { return (uint32_t)entries[i].data.size(); }
    // The tail of A's shortcut in an archive that starts `base` bytes into its file.
    std::string tail_of_a(uint32_t base = 0) const {
        return "C\n" + std::to_string(picture.size()) + "\n3\n" + std::to_string(base + offset(2)) + "\n" +
               std::to_string(size(2)) + "\n" + std::to_string(base + offset(3)) + "\n" + std::to_string(size(3)) +
               "\n";
    }
    std::string tail_of_b() const { return "C\n" + std::to_string(text.size()) + "\n1\n"; }
};

class elfarc4dj : public archive_plugin_test {
protected:
    void SetUp() override {
        use_plugin("elfarc4dj-arc");
    }
    std::map<std::string, bytes> joined() const { return {{"A.BMP", split.picture}, {"B.TXT", split.text}}; }

    split_archive split;
};

TEST_F(elfarc4dj, joins_the_parts_of_each_file_whichever_scheme_scrambles_the_table) {
    for (int scheme = 0; scheme <= 3; scheme++) {
        SCOPED_TRACE(scheme);
        const std::string file = dir.write("DATA.ARC", split.archive(scheme));
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
        EXPECT_EQ(p->is_supported(file, 0, nullptr), ERR_OK);
        const extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, joined());
    }
}

TEST_F(elfarc4dj, one_file_is_found_by_its_joined_name_only) {
    const std::string file = dir.write("DATA.ARC", split.archive(2));
    EXPECT_EQ(extract_one(p, file, "a.bmp").files, (std::map<std::string, bytes>{{"a.bmp", split.picture}}));
    EXPECT_EQ(extract_one(p, file, "B.TXT").files, (std::map<std::string, bytes>{{"B.TXT", split.text}}));
    for (const char* name : {"A.000", "A.001", "A", "A.TXT", "C.BMP"}) EXPECT_EQ(extract_one(p, file, name).result, ERR_NO_MEMBER) << name;
    host.cb()->flags = CB_CASE_SENSITIVE;
    EXPECT_EQ(extract_one(p, file, "a.bmp").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(p, file, "A.BMP").result, ERR_OK);
}

TEST_F(elfarc4dj, shortcuts_list_the_further_parts_and_read_back_through_extract_shortcut) {
    const bytes prefix(100, 0xEE);
    bytes inside = prefix;
    const bytes archive = split.archive(1);
    inside.insert(inside.end(), archive.begin(), archive.end());
    const std::string file = dir.write("DATA.ARC", inside);
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction e = extract_all(p, file, 100);
    ASSERT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{
                           {"A.BMP", text_bytes(shortcut_text(file, 100 + split.offset(0), split.size(0), "elfarc4dj",
                                                              split.tail_of_a(100)))},
                           {"B.TXT", text_bytes(shortcut_text(file, 100 + split.offset(1), split.size(1), "elfarc4dj",
                                                              split.tail_of_b()))}}));
    bytes out;
    EXPECT_EQ(shortcut(file, 100 + split.offset(0), split.size(0), split.tail_of_a(100), &out), ERR_OK);
    EXPECT_EQ(out, split.picture);
    EXPECT_EQ(shortcut(file, 100 + split.offset(1), split.size(1), split.tail_of_b(), &out), ERR_OK);
    EXPECT_EQ(out, split.text);

    // A viewer opening the shortcut sees the joined picture.
    expect_reader_sees("bbm-pic", e.out_dir + "A.BMP", split.picture);
}

TEST_F(elfarc4dj, table_and_part_header_rules) {
    const auto with_entry = [&](size_t i, const std::function<void(archive_member&)>& change) {
        archive_members m = split.entries;
        change(m[i]);
        return elfarc_archive(m, NAMES);
    };
    const auto patched = [&](size_t at, uint32_t value) {
        bytes b = split.archive();
        set_u32(b, at, value);
        return b;
    };
    const auto header = [&](size_t field, uint32_t value) {
        return with_entry(0, [&](archive_member& m) { set_u32(m.data, field, value); });
    };
    const auto extension = [&](const char* ext) {
        return with_entry(0, [&](archive_member& m) { memcpy(m.data.data() + 8, ext, 4); });
    };
    const size_t a1 = elfarc_entry_at(NAMES, 2), data_start = elfarc_entry_at(NAMES, 4);
    const bytes good = split.archive();
    expect_judged("RULES.ARC", {
        {"as built", good, ERR_OK},
        {"31 bytes", bytes(good.begin(), good.begin() + 31), ERR_NOT_SUPPORTED},
        {"no entries", patched(0, 0), ERR_NOT_SUPPORTED},
        {"100000 entries", patched(0, 100000), ERR_NOT_SUPPORTED},
        {"a table as long as the archive", patched(0, (uint32_t)((good.size() + 27) / 28)), ERR_NOT_SUPPORTED},
        {"an empty name", with_entry(1, [](archive_member& m) { m.name = ""; }), ERR_NOT_SUPPORTED},
        {"a name of 20 characters", with_entry(1, [](archive_member& m) { m.name = "BBBBBBBBBBBBBBBB.000"; }),
         ERR_NOT_SUPPORTED},
        {"a name of 19 characters", with_entry(1, [](archive_member& m) { m.name = "BBBBBBBBBBBBBBB.000"; }), ERR_OK},
        {"a control character", with_entry(1, [](archive_member& m) { m.name = "B\x1f.000"; }), ERR_NOT_SUPPORTED},
        {"a directory", with_entry(1, [](archive_member& m) { m.name = "X\\B.000"; }), ERR_NOT_SUPPORTED},
        {"a drive", with_entry(1, [](archive_member& m) { m.name = "C:B.000"; }), ERR_NOT_SUPPORTED},
        {"two digits", with_entry(1, [](archive_member& m) { m.name = "B.00"; }), ERR_NOT_SUPPORTED},
        {"a letter among the digits", with_entry(2, [](archive_member& m) { m.name = "A.7Z1"; }), ERR_NOT_SUPPORTED},
        {"four digits", with_entry(1, [](archive_member& m) { m.name = "B.0000"; }), ERR_NOT_SUPPORTED},
        {"no file part", with_entry(1, [](archive_member& m) { m.name = ".000"; }), ERR_NOT_SUPPORTED},
        {"a size of 0", patched(a1 + 20, 0), ERR_NOT_SUPPORTED},
        {"an offset inside the table", patched(a1 + 24, (uint32_t)data_start - 1), ERR_NOT_SUPPORTED},
        {"a part past the end", patched(a1 + 20, (uint32_t)(good.size() - split.offset(2) + 1)), ERR_NOT_SUPPORTED},
        {"equal offsets", patched(a1 + 24, split.offset(1)), ERR_NOT_SUPPORTED},
        {"falling offsets", patched(a1 + 24, split.offset(1) - 1), ERR_NOT_SUPPORTED},
        {"the last part missing", with_entry(3, [](archive_member& m) { m.name = "A.003"; }), ERR_NOT_SUPPORTED},
        {"a part of another file", with_entry(3, [](archive_member& m) { m.name = "AB.002"; }), ERR_NOT_SUPPORTED},
        {"a first part of 12 bytes", with_entry(1, [](archive_member& m) { m.data.resize(12); }), ERR_NOT_SUPPORTED},
        {"no first part at all", [&] {
             archive_members m = split.entries;
             m[0].name = "A.004";
             m[1].name = "B.001";
             return elfarc_archive(m, NAMES);
         }(), ERR_NOT_SUPPORTED},
        {"a part count of 0", header(0, 0), ERR_NOT_SUPPORTED},
        {"a part count of 4", header(0, 4), ERR_NOT_SUPPORTED},
        {"an unpacked size of 0", header(4, 0), ERR_NOT_SUPPORTED},
        {"an empty extension", extension("\0MP"), ERR_NOT_SUPPORTED},
        {"an extension without its zero", extension("BMPX"), ERR_NOT_SUPPORTED},
        {"an extension with a separator", extension("B\\P"), ERR_NOT_SUPPORTED},
        {"an extension with a slash", extension("B/P"), ERR_NOT_SUPPORTED},
        {"an extension with a dot", extension("B.P"), ERR_NOT_SUPPORTED},
        {"an extension with a colon", extension("B:P"), ERR_NOT_SUPPORTED},
        {"an extension with a control character", extension("B\x01P"), ERR_NOT_SUPPORTED},
        {"an extension of one letter", extension("X\0\0"), ERR_OK},
    });
    // Only files are written, under their header's extension.
    const extraction e = extract_all(p, dir.write("X.ARC", extension("X\0\0")));
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"A.X", split.picture}, {"B.TXT", split.text}}));
}

TEST_F(elfarc4dj, a_reading_with_equal_offsets_is_refused_without_trying_further_schemes) {
    archive_members m = split.entries;
    bytes b = elfarc_archive(m, NAMES, 1);
    // Entry 2's offset made equal to entry 1's under scheme 1: XOR the stored field by the difference.
    const size_t at = elfarc_entry_at(NAMES, 2) + 24;
    const uint32_t diff = split.offset(2) ^ split.offset(1);
    for (int i = 0; i < 4; i++) b[at + i] ^= (uint8_t)(diff >> (8 * i));
    EXPECT_EQ(p->is_supported(dir.write("EQ.ARC", b), 0, host.cb()), ERR_NOT_SUPPORTED);
}

// Part data that does not give exactly U bytes, each code byte used, fails that file; files before it stay.
TEST_F(elfarc4dj, part_data_must_unpack_to_exactly_the_header_size) {
    const auto with_a = [&](const std::function<void(archive_members&)>& change) {
        archive_members m = {split.entries[1], split.entries[0], split.entries[2], split.entries[3]};
        change(m);
        return elfarc_archive(m, NAMES);
    };
    const uint32_t u = (uint32_t)split.picture.size();
    struct row {
        const char* what;
        bytes archive;
    } rows[] = {
        {"a code byte left over", with_a([](archive_members& m) { m[3].data.push_back(0); })},
        {"one byte fewer than the header says", with_a([&](archive_members& m) { set_u32(m[1].data, 4, u + 1); })},
        {"one byte more than the header says", with_a([&](archive_members& m) { set_u32(m[1].data, 4, u - 1); })},
        {"more than the code can give", with_a([&](archive_members& m) { set_u32(m[1].data, 4, 0x7FFFFFF0); })},
        {"a reference cut short", with_a([](archive_members& m) {
             m[3].data = {0x00, 0x12};  // a flag byte of references, then one byte of one
         })},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = dir.write("BAD.ARC", r.archive);
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
        const extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, ERR_NOT_SUPPORTED);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"B.TXT", split.text}}));
        EXPECT_EQ(extract_one(p, file, "A.BMP").result, ERR_NOT_SUPPORTED);
    }
}

TEST_F(elfarc4dj, extract_shortcut_takes_only_its_own_tails_and_windows_inside_the_archive) {
    const std::string file = dir.write("DATA.ARC", split.archive());
    const uint32_t at = split.offset(0), size = split.size(0), u = (uint32_t)split.picture.size();
    const std::string tail = split.tail_of_a();
    const std::string after_count = "C\n" + std::to_string(u) + "\n3\n";
    const std::string parts_text = tail.substr(after_count.size());
    const uint32_t file_size = (uint32_t)split.archive().size();
    expect_shortcuts(file, {
        {"its own tail", at, size, tail, ERR_OK},
        {"without the last LF", at, size, tail.substr(0, tail.size() - 1), ERR_OK},
        {"three bytes", at, size, "C\n5", ERR_BAD_SHORTCUT},
        {"another letter", at, size, "D" + tail.substr(1), ERR_BAD_SHORTCUT},
        {"no LF after the letter", at, size, "CC" + tail.substr(2), ERR_BAD_SHORTCUT},
        {"a non-digit", at, size, after_count + "x" + parts_text, ERR_BAD_SHORTCUT},
        {"a zero", at, size, "C\n" + std::to_string(u) + "\n0\n", ERR_BAD_SHORTCUT},
        {"an empty number", at, size, "C\n" + std::to_string(u) + "\n\n3\n" + parts_text, ERR_BAD_SHORTCUT},
        {"a part missing", at, size, after_count + std::to_string(split.offset(2)) + "\n" +
                                         std::to_string(split.size(2)) + "\n", ERR_BAD_SHORTCUT},
        {"a number left over", at, size, tail + "7\n", ERR_BAD_SHORTCUT},
        {"a number above 32 bits", at, size, "C\n4294967296\n1\n", ERR_BAD_SHORTCUT},
        {"a number of 32 bits", at, size, "C\n4294967295\n3\n" + parts_text, ERR_NOT_SUPPORTED},
        {"another unpacked size", at, size, "C\n" + std::to_string(u + 1) + "\n3\n" + parts_text, ERR_NOT_SUPPORTED},
        {"fewer parts than the header", at, size,
         "C\n" + std::to_string(u) + "\n2\n" + std::to_string(split.offset(2)) + "\n" + std::to_string(split.size(2)) +
             "\n", ERR_NOT_SUPPORTED},
        {"a first part past the end", file_size - 10, 20, tail, ERR_CORRUPT},
        {"a first part beyond the file", file_size + 10, size, tail, ERR_CORRUPT},
        {"a further part past the end", at, size,
         after_count + std::to_string(split.offset(2)) + "\n" + std::to_string(split.size(2)) + "\n" +
             std::to_string(split.offset(3)) + "\n" + std::to_string(split.size(3) + 1) + "\n", ERR_CORRUPT},
        {"a further part at 4 GiB", at, size,
         after_count + std::to_string(split.offset(2)) + "\n" + std::to_string(split.size(2)) + "\n4294967295\n1\n",
         ERR_CORRUPT},
        {"a first part of the header only", at, 12, tail, ERR_NOT_SUPPORTED},
    }, split.picture);
    bytes out;
    EXPECT_EQ(shortcut(dir.file("missing.ARC"), at, size, tail, &out), ERR_OPEN);
}

// Parts never share bytes: the table that lets them is refused when it is read, so IsSupported, listing and
// extraction all answer ERR_NOT_SUPPORTED, and no file is unpacked from bytes counted twice.
TEST_F(elfarc4dj, parts_that_overlap_are_refused_when_the_table_is_read) {
    const size_t a1 = elfarc_entry_at(NAMES, 2);
    bytes into_next = split.archive();
    set_u32(into_next, a1 + 20, split.size(2) + 1);  // A.001 runs one byte into a.002
    bytes over_two = split.archive();
    set_u32(over_two, elfarc_entry_at(NAMES, 0) + 20, split.size(0) + split.size(1) + 1);  // A.000 over B.000

    // One file of 1000 parts 17 bytes apart, each running to the end of a 320 KB archive, claiming 2 GiB: its
    // parts' sizes add up to 300 MB of code.
    const uint32_t count = 1000, data_start = (uint32_t)elfarc_entry_at(NAMES, count);
    const uint32_t archive_size = data_start + 17 * count + 300000;
    bytes spread;
    put_u32le(spread, count);
    for (uint32_t k = 0; k < count; k++) {
        char name[20] = {};
        snprintf(name, sizeof(name), "F.%03u", (unsigned)k);
        spread.insert(spread.end(), name, name + sizeof(name));
        const uint32_t at = data_start + 17 * k;
        put_u32le(spread, archive_size - at);
        put_u32le(spread, at);
    }
    for (uint32_t v : {count, 0x7FFFFFF0u, 0x4E4942u}) put_u32le(spread, v);  // P, U and "BIN"
    spread.resize(archive_size, 0);

    struct row {
        const char* what;
        bytes archive;
        const char* member;
    } rows[] = {
        {"a part running one byte into the next", into_next, "A.BMP"},
        {"a part running over another file's", over_two, "B.TXT"},
        {"a thousand parts over one another", spread, "F.BIN"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = dir.write("OVER.ARC", r.archive);
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_NOT_SUPPORTED);
        for (uint8_t flags : {(uint8_t)0, (uint8_t)CB_WRITE_SHORTCUTS}) {
            host.cb()->flags = flags;
            const extraction all = extract_all(p, file), one = extract_one(p, file, r.member);
            EXPECT_EQ(all.result, ERR_NOT_SUPPORTED);
            EXPECT_EQ(one.result, ERR_NOT_SUPPORTED);
            EXPECT_TRUE(all.files.empty() && one.files.empty());
        }
        host.cb()->flags = 0;
    }

    // A shortcut's parts are held to the same rule: A's tail naming a.002 where A.001 lies reads the same bytes
    // twice, which would unpack to the picture had A.001 and a.002 been packed alike.
    const archive_members same = elfarc_split_file("R", "TXT", text_bytes("abcabcabc"), {3, 6});
    const std::string file = dir.write("SAME.ARC", elfarc_archive(same, NAMES));
    const auto at = [&](size_t i) { return (uint32_t)elfarc_data_at(same, NAMES, i); };
    const auto part = [&](size_t i) { return std::to_string(at(i)) + "\n" + std::to_string(same[i].data.size()) + "\n"; };
    ASSERT_EQ(same[1].data, same[2].data);
    bytes out;
    EXPECT_EQ(shortcut(file, at(0), (uint32_t)same[0].data.size(), "C\n9\n3\n" + part(1) + part(2), &out), ERR_OK);
    EXPECT_EQ(out, text_bytes("abcabcabc"));
    EXPECT_EQ(shortcut(file, at(0), (uint32_t)same[0].data.size(), "C\n9\n3\n" + part(1) + part(1), &out),
              ERR_NOT_SUPPORTED);
    EXPECT_EQ(shortcut(file, at(0), (uint32_t)same[0].data.size() + 1, "C\n9\n3\n" + part(1) + part(2), &out),
              ERR_NOT_SUPPORTED);
}

// A file is unpacked whole in memory, up to the 256 MiB every packed member may take; a header claiming more is
// out of memory before anything is unpacked. The code is 32 MiB of zeros in a sparse file, which could give
// 284 MB, but gives 47 MB.
TEST_F(elfarc4dj, a_file_past_256_mib_is_out_of_memory) {
    const uint32_t code = 32u << 20, data_start = (uint32_t)elfarc_entry_at(NAMES, 1);
    const auto archive = [&](uint32_t unpacked) {
        bytes head;
        put_u32le(head, 1);
        const char name[20] = "A.000";
        head.insert(head.end(), name, name + sizeof(name));
        for (uint32_t v : {code + 12, data_start, 1u, unpacked, 0x4E4942u}) put_u32le(head, v);  // S, O, P, U, "BIN"
        const std::string file = sparse_file(dir, "HUGE.ARC", data_start + 12 + code, {{0, head}});
        EXPECT_FALSE(file.empty());
        return file;
    };
    const std::string over = archive((256u << 20) + 1);
    ASSERT_FALSE(over.empty());
    EXPECT_EQ(p->is_supported(over, 0, host.cb()), ERR_OK);
    for (uint8_t flags : {(uint8_t)0, (uint8_t)CB_WRITE_SHORTCUTS}) {
        host.cb()->flags = flags;
        EXPECT_EQ(extract_all(p, over).result, ERR_NO_MEMORY);
        EXPECT_EQ(extract_one(p, over, "A.BIN").result, ERR_NO_MEMORY);
    }
    host.cb()->flags = 0;
    bytes out;
    EXPECT_EQ(shortcut(over, data_start, code + 12, "C\n268435457\n1\n", &out), ERR_NO_MEMORY);

    // 256 MiB itself is had: the zeros then unpack to too few bytes.
    const std::string at_cap = archive(256u << 20);
    EXPECT_EQ(extract_one(p, at_cap, "A.BIN").result, ERR_NOT_SUPPORTED);
    EXPECT_EQ(shortcut(at_cap, data_start, code + 12, "C\n268435456\n1\n", &out), ERR_NOT_SUPPORTED);
}

// One file written as a shortcut reports 0, then 100 k / P before the line of each further part k, then 100.
// The host may stop it at any of these; the text written until then stays.
TEST_F(elfarc4dj, a_shortcut_reports_each_further_part_and_a_cancel_keeps_the_text_so_far) {
    archive_members entries = split.entries;
    const bytes c = text_bytes("two parts: the first, then the second");
    const archive_members c_parts = elfarc_split_file("C", "TXT", c, {10});
    entries.insert(entries.end(), c_parts.begin(), c_parts.end());
    const std::string file = dir.write("DATA.ARC", elfarc_archive(entries, NAMES));
    const auto at = [&](size_t i) { return (uint32_t)elfarc_data_at(entries, NAMES, i); };
    const auto part = [&](size_t i) {
        return std::to_string(at(i)) + "\n" + std::to_string(entries[i].data.size()) + "\n";
    };
    const auto head = [&](size_t i, size_t unpacked, int parts) {
        return shortcut_text(file, at(i), entries[i].data.size(), "elfarc4dj",
                             "C\n" + std::to_string(unpacked) + "\n" + std::to_string(parts) + "\n");
    };
    const std::string a = head(0, split.picture.size(), 3), b = head(1, split.text.size(), 1), c2 = head(4, c.size(), 2);
    struct row {
        const char* what;
        const char* member;
        int stop_at;  // the report the host answers with a stop, or -1
        ERRCODE expected;
        std::vector<int> reports;
        std::string text;
    } rows[] = {
        {"three parts", "A.BMP", -1, ERR_OK, {0, 33, 66, 100}, a + part(2) + part(3)},
        {"two parts", "C.TXT", -1, ERR_OK, {0, 50, 100}, c2 + part(5)},
        {"one part", "B.TXT", -1, ERR_OK, {0, 100}, b},
        {"three parts stopped at 0", "A.BMP", 0, ERR_CANCELLED, {0, 100}, ""},
        {"three parts stopped at 33", "A.BMP", 33, ERR_CANCELLED, {0, 33, 100}, a},
        {"three parts stopped at 66", "A.BMP", 66, ERR_CANCELLED, {0, 33, 66, 100}, a + part(2)},
        {"two parts stopped at 50", "C.TXT", 50, ERR_CANCELLED, {0, 50, 100}, c2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<int> reports;
        host.progress_observer = [&](int done, int total) {
            EXPECT_EQ(total, 100);
            reports.push_back(done);
            return done == r.stop_at ? 1 : 0;
        };
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        const extraction e = extract_one(p, file, r.member);
        EXPECT_EQ(e.result, r.expected);
        EXPECT_EQ(reports, r.reports);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{r.member, text_bytes(r.text)}}));
    }
    host.progress_observer = nullptr;
    host.cb()->flags = 0;
}

// Parts are looked up by a sorted table: tens of thousands of them are checked at once.
TEST_F(elfarc4dj, a_table_of_many_parts_is_read_quickly) {
    archive_members entries;
    for (int i = 0; i < 20000; i++) {
        char base[16];
        snprintf(base, sizeof(base), "F%05d", i);
        const archive_members parts = elfarc_split_file(base, "DAT", bytes{(uint8_t)i, (uint8_t)(i >> 8)}, {1});
        entries.insert(entries.end(), parts.begin(), parts.end());
    }
    // The same file many times over, each naming the same 30 parts.
    const archive_members many = elfarc_split_file("M", "DAT", bytes(30, 'm'), [] {
        std::vector<size_t> cuts;
        for (size_t i = 1; i < 30; i++) cuts.push_back(i);
        return cuts;
    }());
    for (int i = 0; i < 5000; i++) entries.push_back(many[0]);
    entries.insert(entries.end(), many.begin() + 1, many.end());
    const std::string file = dir.write("MANY.ARC", elfarc_archive(entries, NAMES));
    // The process's CPU time, which a loaded machine does not stretch as it does the wall clock.
    const std::clock_t start = std::clock();
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    EXPECT_LT((double)(std::clock() - start) / CLOCKS_PER_SEC, 10.0);
    const extraction e = extract_one(p, file, "F12345.DAT");
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"F12345.DAT", bytes{(uint8_t)12345, (uint8_t)(12345 >> 8)}}}));
}

TEST_F(elfarc4dj, truncated_or_damaged_archives_give_a_result_and_never_more) {
    // Small files keep the sweep short.
    archive_members entries = elfarc_split_file("P", "TXT", text_bytes("partly partly partly"), {8});
    const archive_members q = elfarc_split_file("Q", "TXT", text_bytes("whole"), {});
    entries.insert(entries.begin() + 1, q[0]);
    const bytes good = elfarc_archive(entries, NAMES, 3);
    const uint32_t p0 = (uint32_t)elfarc_data_at(entries, NAMES, 0), p1 = (uint32_t)elfarc_data_at(entries, NAMES, 2);
    const std::string tail = "C\n20\n2\n" + std::to_string(p1) + "\n" + std::to_string(entries[2].data.size()) + "\n";
    sweep(p, good, "CUT.ARC", {ERR_OK, ERR_NOT_SUPPORTED}, 1, [&](const std::string& file) {
        bytes out;
        const ERRCODE r = shortcut(file, p0, (uint32_t)entries[0].data.size(), tail, &out);
        EXPECT_TRUE(r == ERR_OK || r == ERR_NOT_SUPPORTED || r == ERR_CORRUPT) << r;
    });
}

}  // namespace
