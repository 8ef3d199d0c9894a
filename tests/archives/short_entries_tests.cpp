// The four short-entry archives through their built plug-ins (Elf ARC, Elf DAT3, Silky DAT2 and DAT3): members
// and shortcut texts, each table's scramble with its key running on, the entry rules of each, Elf ARC's table
// without a count, and a truncation and byte-flip sweep.
#include "archive_plugin_test.h"
#include "archive_samples.h"
#include "short_entry_writer.h"

namespace {

uint8_t rotl8(uint8_t b, unsigned r) { return r ? (uint8_t)(b << r | b >> (8 - r)) : b; }

// How one of the four lays out its table, for tests that edit entries.
struct short_format {
    const char* plugin;
    const char* tag;
    bytes (*make)(const archive_members&, const short_archive_options&);
    uint32_t (*data_start)(size_t n);
    size_t entry_size, name_width, offset_at, size_at;
    bool offsets_from_data;  // else from the window's start
    bool any_order;          // members in any order and overlapping
};

uint32_t elfarc_start(size_t n) { return elfarc_data_start(n); }

const short_format formats[] = {
    {"elfarc-arc", "elfarc", elfarc_archive, elfarc_start, 20, 14, 14, 18, false, false},
    {"elfdat3-arc", "elfdat3", elfdat3_archive, elfdat2_data_start, 20, 14, 14, 18, true, true},
    {"silkysdat2-arc", "silkysdat2", silkysdat2_archive, silkysdat2_data_start, 20, 14, 14, 18, true, true},
    {"silkysdat3-arc", "silkysdat3", silkysdat3_archive, silkysdat3_data_start, 19, 13, 15, 13, false, true},
};

class short_entry : public archive_plugin_test {
protected:
    const archive_members members = {
        {"AUTUMN.BMP", sample_bitmap_8bit()}, {"README.TXT", sample_text()}, {"CHIME.WAV", sample_wave()}};

    static void put(bytes& b, size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; k++) b[at + k] = (uint8_t)(v >> (8 * k));
    }
};

TEST_F(short_entry, each_writes_its_members_under_their_names_and_shortcuts_to_them) {
    for (const short_format& f : formats) {
        SCOPED_TRACE(f.plugin);
        use_plugin(f.plugin);
        const std::string file = dir.write("ARCHIVE.ARC", f.make(members, {}));
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
        EXPECT_EQ(extract_all(p, file).files, as_files(members));
        EXPECT_EQ(extract_one(p, file, "readme.txt").files,
                  (std::map<std::string, bytes>{{"readme.txt", sample_text()}}));
        EXPECT_EQ(extract_one(p, file, "README").result, ERR_NO_MEMBER);
        host.cb()->flags = CB_WRITE_SHORTCUTS;
        EXPECT_EQ(text_of(extract_all(p, file).files.at("CHIME.WAV")),
                  shortcut_text(file, member_start(members, f.data_start(members.size()), 2), sample_wave().size(),
                                f.tag));
        host.cb()->flags = 0;
    }
}

TEST_F(short_entry, each_table_is_undone_with_its_own_scramble) {
    // By hand, the first name byte of the first and the second entry.
    short_archive_options o;
    o.rotation = 0;
    o.key = 0xF5;
    bytes b = elfdat3_archive(members, o);
    EXPECT_EQ(b[4], 'A' ^ 0xF5);
    EXPECT_EQ(b[24], 'R' ^ (uint8_t)(0xF5 + 20));  // the key runs on across entries
    o.rotation = 3;
    b = elfdat3_archive(members, o);
    EXPECT_EQ(b[4], rotl8('A' ^ 0xF5, 3));  // rotated right on reading
    b = silkysdat2_archive(members);
    EXPECT_EQ(b[2], 'A' ^ SILKYSDAT2_FIRST_KEY);
    EXPECT_EQ(b[22], 'R' ^ (uint8_t)(SILKYSDAT2_FIRST_KEY + 20));
    b = elfarc_archive(members);
    EXPECT_EQ(b[16], rotl8('A' ^ ELFARC_TABLE_XOR, 7));  // rotated left by one on reading
    EXPECT_EQ(b[36], rotl8('R' ^ ELFARC_TABLE_XOR, 7));  // the same byte for every entry

    // An Elf ARC table entry written out: "A.TXT", offset 36, size 5, each byte XOR 0x55 and rotated right by
    // one. The member follows at once; its 5 bytes are too few for another entry and end the table.
    use_plugin("elfarc-arc");
    bytes known = {'K', 'A', 'K', 'Y', 'U', 'S', 'E', 'I', '.', 'A', 'R', 'C', 0, 0, 0, 0};
    known.insert(known.end(), {0x0A, 0xBD, 0x80, 0x86, 0x80, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                               0xAA, 0xAA, 0xAA, 0xAA, 0xB8, 0xAA, 0xAA, 0xAA, 0x28, 0xAA});
    known.insert(known.end(), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(extract_all(p, dir.write("KNOWN.ARC", known)).files,
              (std::map<std::string, bytes>{{"A.TXT", bytes{'h', 'e', 'l', 'l', 'o'}}}));

    use_plugin("elfdat3-arc");
    for (unsigned r = 0; r < 8; r++) {
        for (uint8_t key : {0x00, 0x80, 0xEE}) {
            SCOPED_TRACE("r " + std::to_string(r) + ", K " + std::to_string(key));
            short_archive_options ro;
            ro.rotation = (uint8_t)(r | 0xA8);
            ro.key = key;
            EXPECT_EQ(extract_all(p, dir.write("R.DAT", elfdat3_archive(members, ro))).files, as_files(members));
        }
    }
}

TEST_F(short_entry, entry_rules) {
    for (const short_format& f : formats) {
        SCOPED_TRACE(f.plugin);
        use_plugin(f.plugin);
        const auto edited = [&](std::function<void(bytes&)> edit) {
            short_archive_options o;
            o.edit = std::move(edit);
            return f.make(members, o);
        };
        const auto named = [&](const std::string& name) {
            return edited([&](bytes& t) {
                std::fill_n(t.begin(), f.name_width, 0);
                std::copy_n(name.begin(), std::min(name.size(), f.name_width), t.begin());
            });
        };
        const auto first = [&](size_t at, uint32_t v, int n) { return edited([=](bytes& t) { put(t, at, v, n); }); };
        const bytes good = f.make(members, {});
        // The end of the area offsets count in.
        const uint32_t end = (uint32_t)good.size() - (f.offsets_from_data ? f.data_start(members.size()) : 0);
        const uint32_t offset0 = f.offsets_from_data ? 0 : f.data_start(members.size());
        const std::string longest(f.name_width - 5, 'N');
        // Offset and size stand together in 6 bytes (in either order).
        const size_t fields = std::min(f.offset_at, f.size_at);
        const auto swapped = edited([&](bytes& t) {
            std::swap_ranges(t.begin() + (long)fields, t.begin() + (long)fields + 6,
                             t.begin() + (long)(f.entry_size + fields));
        });
        const auto doubled = edited([&](bytes& t) {
            std::copy_n(t.begin() + (long)fields, 6, t.begin() + (long)(f.entry_size + fields));
        });
        const ERRCODE in_order = f.any_order ? ERR_OK : ERR_NOT_SUPPORTED;
        expect_judged("T.ARC", {
            {"the archive", good, ERR_OK},
            {"the longest name", named(longest + ".TXT"), ERR_OK},
            {"one character more", named(longest + "N.TXT"), ERR_NOT_SUPPORTED},
            {"an empty name", named(""), ERR_NOT_SUPPORTED},
            {"two dots", named("A.B.C"), ERR_NOT_SUPPORTED},
            {"a byte below 0x20", named("A\x1F"), ERR_NOT_SUPPORTED},
            {"bytes from 0x80", named("\x82\xA0\xFF"), ERR_OK},
            {"a directory", named("D\\A"), ERR_NOT_SUPPORTED},
            {"a drive", named("C:A"), ERR_NOT_SUPPORTED},
            {"a size of 0", first(f.size_at, 0, 2), ERR_NOT_SUPPORTED},
            {"an offset at the end", first(f.offset_at, end, 4), ERR_NOT_SUPPORTED},
            {"a member past the end", first(f.size_at, end - offset0 + 1, 2), ERR_NOT_SUPPORTED},
            {"an offset through 4 GiB", first(f.offset_at, 0xFFFFFFF0u, 4), ERR_NOT_SUPPORTED},
            {"two members swapped", swapped, in_order},
            {"one member twice", doubled, in_order},
        });
    }
}

TEST_F(short_entry, counted_tables_need_a_count_and_room_for_their_table) {
    struct row {
        const char* plugin;
        bytes archive;
        size_t count_at;
        uint32_t smallest;
    };
    const archive_members one = {{"A", text_bytes("x")}};
    for (const row& r : std::vector<row>{{"elfdat3-arc", elfdat3_archive(members, {}), 0, 24},
                                         {"silkysdat2-arc", silkysdat2_archive(members, {}), 0, 22},
                                         {"silkysdat3-arc", silkysdat3_archive(members, {}), 0, 21}}) {
        SCOPED_TRACE(r.plugin);
        use_plugin(r.plugin);
        bytes none = r.archive, too_many = r.archive;
        none[0] = none[1] = 0;
        too_many[0] = 0xFF;
        too_many[1] = 0x0F;
        expect_judged("C.DAT", {
            {"a count of 0", none, ERR_NOT_SUPPORTED},
            {"a table past the end", too_many, ERR_NOT_SUPPORTED},
            {"the smallest window", bytes(r.archive.begin(), r.archive.begin() + r.smallest), ERR_NOT_SUPPORTED},
        });
    }
    // One 1-byte member right after a one-entry table: 21 + 1 (Silky DAT3) and 22 + 1 bytes are enough.
    use_plugin("silkysdat3-arc");
    EXPECT_EQ(p->is_supported(dir.write("ONE.DAT", silkysdat3_archive(one)), 0, host.cb()), ERR_OK);
    use_plugin("silkysdat2-arc");
    EXPECT_EQ(p->is_supported(dir.write("ONE.DAT", silkysdat2_archive(one)), 0, host.cb()), ERR_OK);
    // Silky DAT3 offsets count from the start: one inside the table is refused.
    use_plugin("silkysdat3-arc");
    short_archive_options o;
    o.edit = [](bytes& t) { put(t, 15, 2 + 19 * 3 - 1, 4); };
    EXPECT_EQ(p->is_supported(dir.write("IN.DAT", silkysdat3_archive(members, o)), 0, host.cb()), ERR_NOT_SUPPORTED);
}

TEST_F(short_entry, an_elfarc_table_ends_with_the_first_record_that_is_no_entry) {
    use_plugin("elfarc-arc");
    const auto gap = [&](uint32_t bytes_between) {
        short_archive_options o;
        o.gap = bytes_between;
        return elfarc_archive(members, o);
    };
    const bytes plain = elfarc_archive(members);
    bytes other = plain;
    other[11] = 'X';
    // A last entry that breaks the rules is the record that ends a shorter table.
    short_archive_options broken_last;
    broken_last.edit = [](bytes& t) { t[40] = 0; };
    const bytes shorter = elfarc_archive(members, broken_last);
    // One entry and the end of the window 20 bytes (counted from its size) after it: nothing ends the table.
    const archive_members tiny4 = {{"A", text_bytes("abcd")}}, tiny5 = {{"A", text_bytes("abcde")}};
    expect_judged("K.ARC", {
        {"the first member right after the table", gap(0), ERR_OK},
        {"one record between", gap(20), ERR_OK},
        {"two records between", gap(40), ERR_OK},
        {"part of a record between", gap(10), ERR_NOT_SUPPORTED},
        {"another signature", other, ERR_NOT_SUPPORTED},
        {"36 bytes", bytes(plain.begin(), plain.begin() + 36), ERR_NOT_SUPPORTED},
        {"a broken last entry", shorter, ERR_OK},
        {"valid entries to the end", elfarc_archive(tiny4), ERR_NOT_SUPPORTED},
        {"a record cut by the end", elfarc_archive(tiny5), ERR_OK},
    });
    EXPECT_EQ(extract_all(p, dir.write("S.ARC", shorter)).files,
              (std::map<std::string, bytes>{{"AUTUMN.BMP", sample_bitmap_8bit()}, {"README.TXT", sample_text()}}));
    EXPECT_EQ(extract_all(p, dir.write("T.ARC", elfarc_archive(tiny5))).files,
              (std::map<std::string, bytes>{{"A", text_bytes("abcde")}}));
}

TEST_F(short_entry, truncated_or_damaged_archives_give_a_result_and_never_more) {
    const archive_members small = {{"A.TXT", text_bytes("first")}, {"B", text_bytes("second")}};
    for (const short_format& f : formats) {
        SCOPED_TRACE(f.plugin);
        use_plugin(f.plugin);
        sweep(p, f.make(small, {}), "CUT.DAT", {ERR_OK, ERR_NOT_SUPPORTED}, 1);
    }
}

}  // namespace
