// The Silky DAT archive through its built plug-in: the header text's two places, the chained directory and its
// slot rules, empty slots skipped but counted, members and shortcut texts, and a truncation and byte-flip sweep.
#include "archive_samples.h"
#include "archive_plugin_test.h"
#include "silkysdat_writer.h"

namespace {

// Fixture for the silkysdat-arc plug-in. The second slot is empty, so the directory holds four
// slots but extraction should write only the three members in `written`.
class silkysdat : public archive_plugin_test {
protected:
    void SetUp() override {
        use_plugin("silkysdat-arc");
    }

    // The first slot's name starts with the byte the chaining leaves out of the data.
    const archive_members slots = {{"ALPHA.BMP", sample_bitmap_8bit()},
                                   {"", {}},
                                   {"README.TXT", sample_text()},
                                   {"WAVE", sample_wave()}};
    // This is what a full extraction should write: the used slots by name, with the empty slot
    // absent.
    const std::map<std::string, bytes> written = {
        {"ALPHA.BMP", sample_bitmap_8bit()}, {"README.TXT", sample_text()}, {"WAVE", sample_wave()}};
};

TEST_F(silkysdat, writes_the_used_slots_and_counts_the_empty_ones_in_its_progress) {
    const std::string file = dir.write("DATA.DAT", silkysdat_archive(slots));
    EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);
    std::vector<int> reported;
    // Records the `done` value of each progress call so the sequence can be checked against the
    // slot count, empty slots included.
    host.progress_observer = [&](int done, int) {
        reported.push_back(done);
        return 0;
    };
    const extraction e = extract_all(p, file);
    // The observer captures `reported` by reference, so it is cleared before any later extraction
    // could call it.
    host.progress_observer = nullptr;
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, written);
    // Four slots: 0, 25, 50 and 75 before each, then the end.
    EXPECT_EQ(reported, (std::vector<int>{0, 25, 50, 75, 100}));

    EXPECT_EQ(extract_one(p, file, "readme.txt").files, (std::map<std::string, bytes>{{"readme.txt", sample_text()}}));
    // An empty name does not match the empty slot, and a name that is in no slot gives the same
    // ERR_NO_MEMBER.
    EXPECT_EQ(extract_one(p, file, "").result, ERR_NO_MEMBER);
    EXPECT_EQ(extract_one(p, file, "BETA").result, ERR_NO_MEMBER);

    host.cb()->flags = CB_WRITE_SHORTCUTS;
    const extraction s = extract_all(p, file);
    // A shortcut's offset is absolute in the file: the data start plus the member's offset within
    // the data. Here that is slot 3, WAVE.
    const size_t base = silkysdat_data_start(slots);
    EXPECT_EQ(text_of(s.files.at("WAVE")), shortcut_text(file, base + silkysdat_member_offset(slots, 3),
                                                          sample_wave().size(), "silkysdat"));
}

TEST_F(silkysdat, header_and_slot_rules) {
    // Builds the archive with the header text placed at `text_at`. The rows accept only 0 and 5.
    const auto at = [&](size_t text_at) {
        silkysdat_options o;
        o.text_at = text_at;
        return silkysdat_archive(slots, o);
    };
    // Renames one slot and rebuilds the archive, so the name rules are tested on slot 2.
    const auto named = [&](size_t i, const std::string& name) {
        archive_members m = slots;
        m[i].name = name;
        return silkysdat_archive(m);
    };
    // A change to slot i's plain bytes, chained again.
    const auto slot_field = [&](size_t i, size_t field, uint32_t value) {
        // The directory starts at 504 with 24 bytes per slot. Undoing the chain runs from the last
        // byte back, because each step needs the previous byte still in its stored form. For
        // example, stored 0x41 0x43 gives plain byte 1 = 0x02. Byte 0 stays as is and seeds the
        // new chain.
        bytes b = silkysdat_archive(slots);
        bytes plain(b.begin() + 504, b.begin() + 504 + 24 * (long)slots.size());
        for (size_t k = plain.size() - 1; k > 0; k--) plain[k] ^= plain[k - 1];
        // Writes `value` little-endian into slot i. The rows use field 16 as the offset and field
        // 20 as the size.
        for (int k = 0; k < 4; k++) plain[24 * i + field + k] = (uint8_t)(value >> (8 * k));
        const bytes stored = silkysdat_chain(plain, b[504]);
        std::copy(stored.begin(), stored.end(), b.begin() + 504);
        return b;
    };
    // The u32 at 500 holds the directory's length in bytes. Patching it alone, with no change to
    // the slots, tests the length rules.
    const auto directory_length = [&](uint32_t d) {
        bytes b = silkysdat_archive(slots);
        set_u32(b, 500, d);
        return b;
    };
    const bytes good = silkysdat_archive(slots);
    // An offset equal to `data_size` points just past the last data byte, which the rows expect to
    // be refused.
    const size_t data_size = good.size() - silkysdat_data_start(slots);
    expect_judged("T.DAT", {
        {"the text at 0", at(0), ERR_OK},
        {"the text at 5", at(5), ERR_OK},
        {"the text at 1", at(1), ERR_NOT_SUPPORTED},
        {"the text at 4", at(4), ERR_NOT_SUPPORTED},
        {"the text at 6", at(6), ERR_NOT_SUPPORTED},
        {"504 bytes", bytes(good.begin(), good.begin() + 504), ERR_NOT_SUPPORTED},
        {"a directory of 24 bytes", silkysdat_archive({slots[0]}), ERR_NOT_SUPPORTED},
        {"a directory of 48 bytes", silkysdat_archive({slots[0], slots[1]}), ERR_OK},
        {"a length not a multiple of 24", directory_length(95), ERR_NOT_SUPPORTED},
        {"a directory to the end", directory_length((uint32_t)(good.size() - 504)), ERR_NOT_SUPPORTED},
        {"a 16-character name", named(2, "READMEREADME.TXT"), ERR_NOT_SUPPORTED},
        {"a 15-character name", named(2, "READMEREADM.TXT"), ERR_OK},
        {"two dots", named(2, "READ.ME.TXT"), ERR_NOT_SUPPORTED},
        {"a control character", named(2, "READ\x7.TXT"), ERR_NOT_SUPPORTED},
        {"a directory", named(2, "D\\README.TXT"), ERR_NOT_SUPPORTED},
        {"a drive", named(2, "C:README.TXT"), ERR_NOT_SUPPORTED},
        {"an extension only", named(2, ".TXT"), ERR_NOT_SUPPORTED},
        {"a size of 0", slot_field(2, 20, 0), ERR_NOT_SUPPORTED},
        {"an offset at the end", slot_field(3, 16, (uint32_t)data_size), ERR_NOT_SUPPORTED},
        {"a member past the end", slot_field(3, 20, (uint32_t)sample_wave().size() + 1), ERR_NOT_SUPPORTED},
        {"a member through 4 GiB", slot_field(3, 20, 0xFFFFFFFFu), ERR_NOT_SUPPORTED},
        {"an empty slot's fields", slot_field(1, 16, 0xFFFFFFFFu), ERR_OK},
    });
}

// Cuts and damages a three-slot archive with an empty middle slot. Every result must be ERR_OK or
// ERR_NOT_SUPPORTED.
TEST_F(silkysdat, truncated_or_damaged_archives_give_a_result_and_never_more) {
    sweep(p, silkysdat_archive({{"A.TXT", text_bytes("first")}, {"", {}}, {"B", text_bytes("second")}}), "CUT.DAT",
          {ERR_OK, ERR_NOT_SUPPORTED}, 3);
}

}  // namespace
