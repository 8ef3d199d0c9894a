// MRG archives through the built plug-in: the scrambled directory with its running key, stored and LZSS members,
// the directory rules, shortcut tails and ExtractShortcut.
#include "archive_samples.h"
#include "mrg_writer.h"
#include "packed_test_util.h"

namespace {

const ERRCODE NO = ERR_NOT_SUPPORTED;

class mrg : public one_plugin_test {
protected:
    mrg() : one_plugin_test("mrg-arc") {}
};

// An archive of the records whose plain directory was changed by `change` before scrambling.
bytes with_directory(const std::vector<mrg_record>& records, const std::function<void(bytes&)>& change, uint32_t a = 3,
                     uint32_t b = 7) {
    // D is the first member's offset, and the directory is scrambled against it. The plain copy
    // must therefore be built for the same D the archive uses.
    const uint32_t d = mrg_member_offset(records, 0);
    bytes plain = mrg_directory(records, d);
    change(plain);
    bytes out = mrg_archive(records, a, b);
    const bytes scrambled = mrg_scramble(plain, a, b, d);
    // The directory starts at offset 16, so the rescrambled bytes replace it there.
    std::copy(scrambled.begin(), scrambled.end(), out.begin() + 16);
    return out;
}

TEST_F(mrg, members_extract_and_read_back_through_their_shortcuts) {
    const std::vector<mrg_record> records = {mrg_packed("SUNSET.BMP", sample_bitmap_8bit()),
                                             mrg_stored("README.TXT", sample_text()),
                                             mrg_packed("THIRTEEN.CHRS", sample_wave()),
                                             mrg_stored("LEAVES.BMP", sample_bitmap_24bit())};
    const std::map<std::string, bytes> want = {{"SUNSET.BMP", sample_bitmap_8bit()},
                                               {"README.TXT", sample_text()},
                                               {"THIRTEEN.CHRS", sample_wave()},
                                               {"LEAVES.BMP", sample_bitmap_24bit()}};
    // Each key pair has a zero in one key or a nonzero in both; the rules below refuse 12 and a
    // pair of zeros.
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{3, 7}, {0, 11}, {11, 0}}) {
        SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
        const std::string archive = dir.write("MIXED.MRG", mrg_archive(records, a, b));
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
        extraction e = extract_all(p, archive);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, want);
        const auto tails = read_back_shortcuts(p, archive, want);
        // A stored member needs no tail, while a packed one carries "C\n" and its unpacked size.
        EXPECT_EQ(tails.at("README.TXT"), "");
        EXPECT_EQ(tails.at("THIRTEEN.CHRS"), "C\n" + std::to_string(sample_wave().size()) + "\n");
    }
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const std::string archive = dir.write("MIXED.MRG", mrg_archive(records));
    EXPECT_EQ(text_of(extract_one(p, archive, "sunset.bmp").files.at("sunset.bmp")),
              shortcut_text(archive, mrg_member_offset(records, 0), records[0].stored.size(), "mrg",
                            "C\n" + std::to_string(sample_bitmap_8bit().size()) + "\n"));
}

// The scrambling worked out by hand for indexes 1 and 2 and D - 16 = 64: k starts at 0x21 + 0x04 = 0x25 with step
// 0x40; each byte is stored as (plain XOR k) rotated right by one.
TEST_F(mrg, the_key_and_step_run_on_across_records) {
    // Traced: 0x41 XOR 0x25 = 0x64, rotated right to 0x32. The next key, 0x65, gives 0x24, rotated
    // to 0x12.
    EXPECT_EQ(mrg_scramble({0x41, 0x41, 0x41}, 1, 2, 16 + 64), (bytes{0x32, 0x12, 0xF2}));

    const std::vector<mrg_record> records = {mrg_stored("ONE", text_bytes("one")), mrg_stored("TWO", text_bytes("two")),
                                             mrg_stored("THREE", text_bytes("three"))};
    const std::string good = dir.write("KEY.MRG", mrg_archive(records, 1, 2));
    EXPECT_EQ(extract_all(p, good).files, (std::map<std::string, bytes>{{"ONE", text_bytes("one")},
                                                                       {"TWO", text_bytes("two")},
                                                                       {"THREE", text_bytes("three")}}));
    // The same records, each scrambled from the start key: only the first reads right, the archive is refused.
    bytes restarted = mrg_archive(records, 1, 2);
    const uint32_t d = mrg_member_offset(records, 0);
    const bytes plain = mrg_directory(records, d);
    // Each 32-byte record is scrambled alone from the start key and written over its own place at
    // 16 + 32r.
    for (size_t r = 0; r * 32 < plain.size(); r++) {
        const bytes one = mrg_scramble(bytes(plain.begin() + (long)(r * 32), plain.begin() + (long)(r * 32 + 32)), 1, 2, d);
        std::copy(one.begin(), one.end(), restarted.begin() + 16 + (long)(r * 32));
    }
    EXPECT_EQ(p->is_supported(dir.write("RESTART.MRG", restarted), 0, host.cb()), NO);
}

TEST_F(mrg, directory_rules) {
    const std::vector<mrg_record> two = {mrg_stored("A.TXT", text_bytes("alpha")), mrg_packed("B", text_bytes("bravo"))};
    const bytes good = mrg_archive(two);
    const uint32_t d = mrg_member_offset(two, 0);
    // In the header, the 16-bit magic is at 0, a at 4 and b at 6; the 32-bit D is at 8 and N at
    // 12.
    auto header = [&](size_t at, int width, uint32_t v) {
        bytes x = good;
        if (width == 2) set_u16(x, at, v); else set_u32(x, at, v);
        return x;
    };
    auto plain = [&](std::function<void(bytes&)> change) { return with_directory(two, change); };
    auto named = [&](const std::string& name) {
        // The 14-byte name field is cleared before the name is written, so a short name leaves NUL
        // padding.
        return plain([&](bytes& x) { std::fill(x.begin(), x.begin() + 14, 0); set_str(x, 0, name); });
    };
    const std::map<std::string, bytes> both = {{"A.TXT", text_bytes("alpha")}, {"B", text_bytes("bravo")}};
    const std::map<std::string, bytes> none;
    // A record has the name in bytes 0 to 13, the unpacked size at 14, the packed flag at 18 and
    // the offset at 28. A third entry at 64 holds the closing offset, which must equal W.
    const std::vector<rule_row> rows = {
        {"two records", good, ERR_OK, both},
        {"no magic", header(0, 2, 0x524E), NO, none},
        {"48 bytes", bytes(good.begin(), good.begin() + 48), NO, none},
        {"a = 12", header(4, 2, 12), NO, none},
        {"b = 12", header(6, 2, 12), NO, none},
        {"a and b both 0, even with a directory that unscrambles", with_directory(two, [](bytes&) {}, 0, 0), NO, none},
        {"D at the end", header(8, 4, (uint32_t)good.size()), NO, none},
        {"N 0", header(12, 4, 0), NO, none},
        {"32 N past D - 16", header(12, 4, (d - 16) / 32 + 1), NO, none},
        {"N near 2^32", header(12, 4, 0x80000000), NO, none},
        {"unpacked size 0", plain([](bytes& x) { set_u32(x, 14, 0); }), NO, none},
        {"packed flag 2", plain([](bytes& x) { set_u16(x, 18, 2); }), NO, none},
        {"an offset below D", plain([&](bytes& x) { set_u32(x, 28, d - 1); }), NO, none},
        {"an offset at W", plain([&](bytes& x) { set_u32(x, 32 + 28, (uint32_t)good.size()); }), NO, none},
        {"a next offset below its own", plain([&](bytes& x) { set_u32(x, 32 + 28, d); set_u32(x, 28, d + 1); }), NO, none},
        {"a stored member whose sizes differ", plain([](bytes& x) { set_u32(x, 14, 6); }), NO, none},
        {"a closing offset short of W", plain([&](bytes& x) { set_u32(x, 64 + 28, (uint32_t)good.size() - 1); }), NO, none},
        {"no NUL in the name field", named("FOURTEEN_CHARS"), NO, none},
        {"a 13-character name", [&] { std::vector<mrg_record> r = two; r[0].name = "THIRTEEN.CHR"; r[0].name += "S";
                                      return mrg_archive(r); }(), ERR_OK,
         {{"THIRTEEN.CHRS", text_bytes("alpha")}, {"B", text_bytes("bravo")}}},
        {"two dots", named("A.B.C"), NO, none},
        {"an empty name", named(""), NO, none},
        {"a backslash", named("X\\A"), NO, none},
        {"a control byte", named("A\x7"), NO, none},
    };
    expect_verdicts(p, "RULES.MRG", rows);
}

TEST_F(mrg, packed_members_that_do_not_unpack) {
    const mrg_record good = mrg_packed("P", text_bytes("packed packed packed"));
    // one() writes a single packed record holding the given bytes and unpacked size.
    auto one = [&](bytes stored, uint32_t unpacked) {
        return dir.write("ONE.MRG", mrg_archive({{"P", stored, unpacked, true}}));
    };
    // The stored bytes never change between rows, so the member offset is the same in each.
    const int at = (int)mrg_member_offset({good}, 0);
    struct {
        const char* what;
        bytes stored;
        uint32_t unpacked;
        // A bad size is refused as NO by extraction but as ERR_CORRUPT through ExtractShortcut.
        ERRCODE extracted, through_shortcut;
    } rows[] = {
        {"exact", good.stored, good.unpacked_size, ERR_OK, ERR_OK},
        {"one byte short", good.stored, good.unpacked_size + 1, NO, ERR_CORRUPT},
        {"code left over", good.stored, good.unpacked_size - 1, NO, ERR_CORRUPT},
        {"more than 9 bytes per code byte", good.stored, 9 * (uint32_t)good.stored.size() + 1, NO, ERR_CORRUPT},
        {"a size no block can hold", good.stored, 0xFFFFFFFF, NO, ERR_CORRUPT},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = one(r.stored, r.unpacked);
        extraction e = extract_all(p, file);
        EXPECT_EQ(e.result, r.extracted);
        bytes out;
        EXPECT_EQ(p->extract_shortcut(file, at, (int)r.stored.size(), "C\n" + std::to_string(r.unpacked) + "\n",
                                      host.cb(), &out),
                  r.through_shortcut);
        if (r.extracted == ERR_OK) {
            EXPECT_EQ(e.files.at("P"), text_bytes("packed packed packed"));
            EXPECT_EQ(out, text_bytes("packed packed packed"));
        } else {
            EXPECT_TRUE(e.files.empty());
        }
    }
}

TEST_F(mrg, extract_one_file_and_extract_shortcut_tails) {
    const std::vector<mrg_record> records = {mrg_packed("SAME", text_bytes("first first")), mrg_stored("same", text_bytes("second"))};
    const std::string archive = dir.write("TWICE.MRG", mrg_archive(records));
    check_first_of_name(p, archive, text_bytes("first first"), text_bytes("second"));
    // The window is the packed "SAME" member, whose unpacked size is 11.
    const int at = (int)mrg_member_offset(records, 0), size = (int)records[0].stored.size();
    check_tails(p, archive, at, size,
                {{"C\n11\n", ERR_OK}, {"C\n11", ERR_OK}, {"C\n0\n", ERR_BAD_SHORTCUT}, {"C\n11\n\n", ERR_BAD_SHORTCUT},
                 {"B\n11\n", ERR_BAD_SHORTCUT}, {"C\n99999999999\n", ERR_BAD_SHORTCUT}},
                text_bytes("first first"));

    bytes out;
    // The window runs 100 bytes past the archive's end.
    EXPECT_EQ(p->extract_shortcut(archive, at, size + 100, "C\n11\n", host.cb(), &out), ERR_CORRUPT);
}

TEST_F(mrg, truncated_or_damaged_archives_give_a_result_and_never_more) {
    // Every truncated or byte-flipped copy of the archive must end in one of these four results.
    sweep(p, mrg_archive({mrg_packed("P", text_bytes("packed packed packed")), mrg_stored("S", text_bytes("stored"))}),
          {ERR_OK, ERR_NOT_SUPPORTED, ERR_NO_MEMORY, ERR_WRITE});
}

}  // namespace
