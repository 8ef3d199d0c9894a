// The Elf DAT2 archive through its built plug-in: the scrambled table with its running key, stored and packed
// members as data and as shortcuts with the size tail, the packed code over its ring, ExtractShortcut's checks
// and a truncation and byte-flip sweep.
#include "archive_plugin_test.h"
#include "archive_samples.h"
#include "short_entry_writer.h"

namespace {

bytes with_two_zeros(const bytes& b) {
    bytes out{0, 0};
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::string size_tail(size_t n) { return "C\n" + std::to_string(n) + "\n"; }

class elfdat2 : public archive_plugin_test {
protected:
    void SetUp() override { use_plugin("elfdat2-arc"); }

    const bytes wave = with_two_zeros(sample_wave());
    const bytes text = with_two_zeros(sample_text());
    // Stored, packed, empty (a marker alone) and packed again.
    const archive_members members = {{"AUTUMN.BMP", elfdat2_stored(sample_bitmap_8bit())},
                                     {"CHIME.WAV", elfdat2_pack(wave)},
                                     {"EMPTY", elfdat2_stored({})},
                                     {"README.TXT", elfdat2_pack(text)}};
    const std::map<std::string, bytes> contents = {
        {"AUTUMN.BMP", sample_bitmap_8bit()}, {"CHIME.WAV", wave}, {"EMPTY", {}}, {"README.TXT", text}};

    // A one-member archive of stored bytes.
    static bytes one(const bytes& stored, const std::string& name = "M") { return elfdat2_archive({{name, stored}}); }
};

TEST_F(elfdat2, writes_stored_and_packed_members_and_shortcuts_that_read_back) {
    const std::string file = dir.write("DATA", elfdat2_archive(members));
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    EXPECT_EQ(extract_all(p, file).files, contents);
    EXPECT_EQ(extract_one(p, file, "chime.wav").files, (std::map<std::string, bytes>{{"chime.wav", wave}}));
    EXPECT_EQ(extract_one(p, file, "CHIME").result, ERR_NO_MEMBER);

    // Shortcuts name the stored bytes and carry the unpacked size; the empty member is an empty file.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction s = extract_all(p, file);
    ASSERT_EQ(s.result, ERR_OK);
    EXPECT_EQ(s.files.at("EMPTY"), bytes{});
    const uint32_t data = elfdat2_data_start(members.size());
    for (size_t i : {0u, 1u, 3u}) {
        SCOPED_TRACE(members[i].name);
        const bytes& want = contents.at(members[i].name);
        const uint32_t at = member_start(members, data, i), stored = (uint32_t)members[i].data.size();
        EXPECT_EQ(text_of(s.files.at(members[i].name)), shortcut_text(file, at, stored, "elfdat2", size_tail(want.size())));
        bytes out;
        EXPECT_EQ(shortcut(file, at, stored, size_tail(want.size()), &out), ERR_OK);
        EXPECT_EQ(out, want);
    }

    // Inside a larger file the offsets are the file's.
    bytes larger(333, 0xEE);
    const bytes archive = elfdat2_archive(members);
    larger.insert(larger.end(), archive.begin(), archive.end());
    const std::string inside = dir.write("LARGER", larger);
    EXPECT_EQ(text_of(extract_all(p, inside, 333).files.at("CHIME.WAV")),
              shortcut_text(inside, 333 + member_start(members, data, 1), members[1].data.size(), "elfdat2",
                            size_tail(wave.size())));
}

TEST_F(elfdat2, the_table_key_runs_on_across_entries_under_every_rotation) {
    // By hand: with r = 0 each table byte is only XORed; the second entry's first byte with K + 20.
    short_archive_options plain_xor;
    plain_xor.rotation = 0xF8;  // only the low three bits rotate
    plain_xor.key = 0xF5;
    const bytes b = elfdat2_archive(members, plain_xor);
    EXPECT_EQ(b[4], 'A' ^ 0xF5);
    EXPECT_EQ(b[24], 'C' ^ (uint8_t)(0xF5 + 20));
    for (unsigned r = 0; r < 8; r++) {
        for (uint8_t key : {0x00, 0x7F, 0xEC}) {
            SCOPED_TRACE("r " + std::to_string(r) + ", K " + std::to_string(key));
            short_archive_options o;
            o.rotation = (uint8_t)(r | 0x40);
            o.key = key;
            EXPECT_EQ(extract_all(p, dir.write("R.DAT", elfdat2_archive(members, o))).files, contents);
        }
    }
}

TEST_F(elfdat2, table_rules) {
    const auto edited = [&](std::function<void(bytes&)> edit) {
        short_archive_options o;
        o.edit = std::move(edit);
        return elfdat2_archive(members, o);
    };
    const auto named = [&](const std::string& name) {
        return edited([&](bytes& t) { std::copy_n(entry20(name, 0, 0).begin(), 14, t.begin() + 40); });
    };
    const auto field = [&](size_t entry, size_t at, uint32_t v, int n) {
        return edited([=](bytes& t) {
            for (int k = 0; k < n; k++) t[20 * entry + at + k] = (uint8_t)(v >> (8 * k));
        });
    };
    const bytes good = elfdat2_archive(members);
    const uint32_t data_size = (uint32_t)(good.size() - elfdat2_data_start(members.size()));
    const uint32_t last_at = member_start(members, 0, 3);
    const bytes both_on_the_last = edited([&](bytes& t) { std::copy_n(t.begin() + 60 + 14, 6, t.begin() + 20 + 14); });
    bytes count0 = good;
    count0[0] = count0[1] = 0;
    bytes count_past = good;
    count_past[0] = (uint8_t)(data_size / 20 + 5);
    expect_judged("T.DAT", {
        {"the archive", good, ERR_OK},
        {"24 bytes", bytes(good.begin(), good.begin() + 24), ERR_NOT_SUPPORTED},
        {"a count of 0", count0, ERR_NOT_SUPPORTED},
        {"a table to the end", count_past, ERR_NOT_SUPPORTED},
        {"13 characters", named("ABCDEFGHI.TXT"), ERR_OK},
        {"14 characters", named("ABCDEFGHIJ.TXT"), ERR_NOT_SUPPORTED},
        {"an empty name", named(""), ERR_NOT_SUPPORTED},
        {"two dots", named("A.B.TXT"), ERR_NOT_SUPPORTED},
        {"a control byte", named("A\x1F.TXT"), ERR_NOT_SUPPORTED},
        {"bytes from 0x80", named("\x82\xA0\xFF.TXT"), ERR_OK},
        {"a directory", named("D\\A.TXT"), ERR_NOT_SUPPORTED},
        {"a drive", named("C:A.TXT"), ERR_NOT_SUPPORTED},
        {"an extension only", named(".TXT"), ERR_NOT_SUPPORTED},
        {"a stored size of 0", field(2, 18, 0, 2), ERR_NOT_SUPPORTED},
        {"a member past the end", field(3, 18, data_size - last_at + 1, 2), ERR_NOT_SUPPORTED},
        {"an offset at the end", field(2, 14, data_size, 4), ERR_NOT_SUPPORTED},
        {"an offset before the end", field(2, 14, data_size - 1, 4), ERR_OK},
        {"an offset through 4 GiB", field(0, 14, 0xFFFFFFF0u, 4), ERR_NOT_SUPPORTED},
        {"two entries for one member", both_on_the_last, ERR_OK},
    });
}

TEST_F(elfdat2, the_packed_code_copies_through_its_ring_and_must_end_within_its_bits) {
    // The first reference reads the ring's zeros; output fills the ring from 0x7EF, so a reference to that
    // position repeats the first bytes, one overlapping itself repeats a run, and one across 0x7FF wraps to 0.
    elfdat2_code code;
    code.reference(0x503, 3);  // 0 0 0
    for (uint8_t c : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'}) code.literal(c);
    code.reference(0x7F2, 4);  // "abcd", output bytes 3..6
    code.reference(elfdat2_ring_position(20), 5);  // overlapping itself: "ddddd"
    code.reference(0x7FE, 4);  // output 15, 16 ("mn") and ring 0, 1 (output 17, 18: "ab")
    const bytes want = text_bytes(std::string("\0\0\0", 3) + "abcdefghijklmn" + "abcd" + "ddddd" + "mnab");
    EXPECT_EQ(extract_all(p, dir.write("RING", one(code.data()))).files, (std::map<std::string, bytes>{{"M", want}}));

    // 25 bits: 7 bits of padding are ignored. Fewer than 16 bits left for a reference, or 9 for a literal,
    // break the member and refuse the archive.
    elfdat2_code padded, short_reference, short_literal;
    for (elfdat2_code* c : {&padded, &short_reference, &short_literal}) c->reference(0x500, 2);
    padded.literal('x');
    short_reference.literal('x');
    short_reference.bits(15, 0);
    short_literal.bits(8, 0x80);
    EXPECT_EQ(extract_all(p, dir.write("PAD", one(padded.data()))).files,
              (std::map<std::string, bytes>{{"M", bytes{0, 0, 'x'}}}));
    EXPECT_EQ(short_reference.data().size(), 5u);
    EXPECT_EQ(short_literal.data().size(), 3u);
    EXPECT_EQ(p->is_supported(dir.write("REF", one(short_reference.data())), 0, host.cb()), ERR_NOT_SUPPORTED);
    EXPECT_EQ(p->is_supported(dir.write("LIT", one(short_literal.data())), 0, host.cb()), ERR_NOT_SUPPORTED);
}

// Every entry of a full table naming one packed member of 64 KB: the member is judged once for all of them, and
// the archive gets the verdict that member gets. An entry naming fewer of the same bytes is a member of its own,
// judged on its own.
TEST_F(elfdat2, a_member_named_by_every_entry_is_judged_as_that_member) {
    bytes content{0, 0};
    elfdat2_code code;
    code.reference(0x500, 2);
    for (uint32_t i = 0; i < 57601; i++) {
        content.push_back((uint8_t)(i * 7 + i / 251));
        code.literal(content.back());
    }
    const uint32_t whole = (uint32_t)code.data().size();  // 7 bits to spare in the last byte
    code.bits(15, 0);  // a reference that the end cuts short
    const bytes stored = code.data();
    ASSERT_EQ(stored.size(), whole + 1u);

    // Every entry names the first `size` bytes of the member, entry 2 the first `second`.
    const uint32_t n = 65535;
    const uint8_t rotation = 3, key = 0xF0;
    const auto shared = [&](uint32_t size, uint32_t second) {
        bytes table;
        for (uint32_t i = 0; i < n; i++) {
            const bytes e = entry20("M" + std::to_string(i), 0, i == 1 ? second : size);
            table.insert(table.end(), e.begin(), e.end());
        }
        bytes b{(uint8_t)n, (uint8_t)(n >> 8), rotation, key};
        const bytes scrambled = scramble_left(table, rotation, key, 1);
        b.insert(b.end(), scrambled.begin(), scrambled.end());
        b.insert(b.end(), stored.begin(), stored.end());
        return b;
    };
    const std::string good = dir.write("SHARED", shared(whole, 4));
    EXPECT_EQ(p->is_supported(good, 0, host.cb()), ERR_OK);
    EXPECT_EQ(extract_one(p, good, "M65534").files, (std::map<std::string, bytes>{{"M65534", content}}));
    EXPECT_EQ(extract_one(p, good, "M1").files,
              (std::map<std::string, bytes>{{"M1", bytes(content.begin(), content.begin() + 3)}}));

    struct {
        const char* what;
        uint32_t size, second;
        ERRCODE expected;
    } rows[] = {
        {"every entry broken", (uint32_t)stored.size(), (uint32_t)stored.size(), ERR_NOT_SUPPORTED},
        {"the second entry broken", whole, (uint32_t)stored.size(), ERR_NOT_SUPPORTED},
        {"all but the second broken", (uint32_t)stored.size(), whole, ERR_NOT_SUPPORTED},
        {"the second entry shorter", whole, 4, ERR_OK},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(p->is_supported(dir.write("SHARED", shared(r.size, r.second)), 0, host.cb()), r.expected);
    }
}

TEST_F(elfdat2, extract_shortcut_checks_the_tail_the_window_and_the_claimed_size) {
    const std::string file = dir.write("DATA", elfdat2_archive(members));
    const uint32_t data = elfdat2_data_start(members.size());
    const uint32_t at = member_start(members, data, 3), stored = (uint32_t)members[3].data.size();
    const uint32_t bmp_at = member_start(members, data, 0), bmp_stored = (uint32_t)members[0].data.size();
    const size_t n = text.size();
    expect_shortcuts(file,
                     {
                         {"C, LF, digits, LF", at, stored, size_tail(n), ERR_OK},
                         {"no final LF", at, stored, "C\n" + std::to_string(n), ERR_OK},
                         {"three bytes", at, stored, "C\n7", ERR_BAD_SHORTCUT},
                         {"value 0", at, stored, "C\n0\n", ERR_BAD_SHORTCUT},
                         {"a byte after the LF", at, stored, size_tail(n) + "x", ERR_BAD_SHORTCUT},
                         {"another letter", at, stored, "D\n" + std::to_string(n) + "\n", ERR_BAD_SHORTCUT},
                         {"past 32 bits", at, stored, "C\n4294967296\n", ERR_BAD_SHORTCUT},
                         {"more than 9 times the stored bytes", at, stored, "C\n4294967295\n", ERR_CORRUPT},
                         {"one byte more", at, stored, size_tail(n + 1), ERR_CORRUPT},
                         {"one byte less", at, stored, size_tail(n - 1), ERR_CORRUPT},
                         {"the code cut short by the window", at, stored - 8, size_tail(n), ERR_CORRUPT},
                         {"a window past the end of the file", at, stored + 1, size_tail(n), ERR_CORRUPT},
                         {"a window starting past the end", (uint32_t)(at + stored + 10), stored, size_tail(n),
                          ERR_CORRUPT},
                         {"a stored member of one byte more", bmp_at, bmp_stored, size_tail(bmp_stored), ERR_CORRUPT},
                         {"a stored member of one byte less", bmp_at, bmp_stored, size_tail(bmp_stored - 2),
                          ERR_CORRUPT},
                     },
                     text);
    bytes out;
    EXPECT_EQ(shortcut(file, bmp_at, bmp_stored, size_tail(bmp_stored - 1), &out), ERR_OK);
    EXPECT_EQ(out, sample_bitmap_8bit());
    EXPECT_EQ(shortcut(dir.file("ABSENT"), at, stored, size_tail(n), &out), ERR_OPEN);
}

TEST_F(elfdat2, truncated_or_damaged_archives_give_a_result_and_never_more) {
    elfdat2_code code;
    code.reference(0x500, 3);
    code.literal('q');
    code.reference(0x7EF, 4);
    sweep(p, elfdat2_archive({{"A.TXT", elfdat2_stored(text_bytes("first"))}, {"B", code.data()}}), "CUT.DAT",
          {ERR_OK, ERR_NOT_SUPPORTED}, 1);
}

}  // namespace
