// altairdat-arc through its built plug-in: the header and record rules (sizes compared without wrapping), members
// named by the AltairDATs check and the wave marks (a member holding a shortcut text is named by its own bytes),
// names taken back under both case rules, members handed to altairdats-pic as data and through shortcuts, and
// damaged archives.
#include "altairdats_writer.h"
#include "archive_test_util.h"

namespace {

const ERRCODE NO = ERR_NOT_SUPPORTED;

bytes sample_picture() {
    altairdats_fields f;
    f.x = 3, f.y = 5, f.width = 4, f.height = 2;
    f.colours = {0x0000, 0x7FFF, 0x001F, 0x03E0};
    altair_bits c;
    for (uint8_t i : {1, 2, 3, 0}) c.literal8(i);
    c.copy_row_above(0, 4);
    return make_altairdats(f, c.data);
}

// "RIFF", a size, "WAVEfmt " and then `rest` bytes.
bytes wave(size_t rest) {
    bytes b = text_bytes("RIFF");
    put_u32le(b, (uint32_t)(4 + 8 + rest));
    const bytes marks = text_bytes("WAVEfmt ");
    b.insert(b.end(), marks.begin(), marks.end());
    b.resize(b.size() + rest, 0x10);
    return b;
}

class altairdat : public archive_test {
protected:
    vmx::plugin* arc() { return plugin("altairdat-arc"); }
};

TEST_F(altairdat, names_members_by_their_content_and_hands_pictures_on) {
    vmx::plugin* p = arc();
    const std::string alone = dir.write("ALONE.AltairDATs", sample_picture());
    bytes cut = sample_picture();
    cut.pop_back();
    bytes wrong_marks = wave(1);
    wrong_marks[15] = '_';
    const bytes pointer = text_bytes(shortcut_text(alone, 0, sample_picture().size(), "altairdat"));
    const std::vector<bytes> members = {text_bytes("plain text"), sample_picture(), wave(1), wave(0),
                                        cut, wrong_marks, pointer};
    const std::vector<std::string> names = {"ARC-00001", "ARC-00002.AltairDATs", "ARC-00003.WAV", "ARC-00004",
                                            "ARC-00005", "ARC-00006", "ARC-00007"};
    const std::string archive = dir.write("ARC.DAT", make_altair_dat(members));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    for (size_t i = 0; i < members.size(); i++) want[names[i]] = members[i];
    EXPECT_EQ(e.files, want);

    vmx::plugin* reader = plugin("altairdats-pic");
    ASSERT_TRUE(reader);
    vmx::picture from_member, from_file, through_pointer;
    ASSERT_EQ(reader->get_picture(e.out_dir + names[1], 0, host.cb(), &from_member), ERR_OK);
    ASSERT_EQ(reader->get_picture(alone, 0, host.cb(), &from_file), ERR_OK);
    expect_same_picture(from_member, from_file);
    // The shortcut member does lead to a picture when opened as a file: only the archive does not follow it.
    ASSERT_EQ(reader->get_picture(e.out_dir + names[6], 0, host.cb(), &through_pointer), ERR_OK);
    expect_same_picture(through_pointer, from_file);

    expect_shortcut_reads_as(p, archive, names[1], 16 + 12 * members.size() + members[0].size(), members[1].size(),
                             "altairdat", reader, from_file);
}

TEST_F(altairdat, finds_a_member_by_its_number_and_the_extension_of_its_kind) {
    vmx::plugin* p = arc();
    const std::string archive =
        dir.write("ARC.DAT", make_altair_dat({sample_picture(), wave(4), text_bytes("abc")}));
    struct {
        const char* asked;
        unsigned flags;
        ERRCODE expected;
    } rows[] = {
        {"ARC-00001.AltairDATs", 0, ERR_OK},
        {"arc-00001.altairdats", 0, ERR_OK},
        {"ARC-00001.altairdats", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {"ARC-00001.AltairDATs", CB_CASE_SENSITIVE, ERR_OK},
        {"ARC-00001", 0, ERR_NO_MEMBER},
        {"ARC-00002.WAV", 0, ERR_OK},
        {"ARC-00002.wav", 0, ERR_OK},
        {"ARC-00002", 0, ERR_NO_MEMBER},
        {"ARC-00003", 0, ERR_OK},
        {"ARC-00003.WAV", 0, ERR_NO_MEMBER},
        {"ARC-00002.BMP", 0, ERR_NO_MEMBER},
        {"ARC-00003.BMP", 0, ERR_NO_MEMBER},
        {"ARC-00000", 0, ERR_NO_MEMBER},
        {"ARC-00004", 0, ERR_NO_MEMBER},
        {"ARC-0003", 0, ERR_NO_MEMBER},
        {"OTHER-00003", 0, ERR_NO_MEMBER},
        {"sub/ARC-00003", 0, ERR_NO_MEMBER},
    };
    expect_lookups(p, archive, rows);
}

TEST_F(altairdat, header_and_record_rules) {
    vmx::plugin* p = arc();
    // Two members of 4 and 7 bytes: records at 16 and 28, data at 40, 11 bytes.
    const bytes good = make_altair_dat({text_bytes("abcd"), text_bytes("efghijk")});
    auto set = [](bytes b, size_t at, uint32_t v) {
        set_u32(b, at, v);
        return b;
    };
    auto set16 = [](bytes b, size_t at, uint32_t v) {
        set_u16(b, at, v);
        return b;
    };
    // 0x15555556 records of 12 bytes make 2^32 + 8: a table of 8 bytes only in 32-bit arithmetic.
    bytes wrapping_count = make_altair_dat({text_bytes("abcd")});
    set_u32(wrapping_count, 2, 0x15555556);
    set_u32(wrapping_count, 8, 8);
    set_u32(wrapping_count, 12, (uint32_t)wrapping_count.size() - 16 - 8);
    struct {
        const char* what;
        bytes archive;
        ERRCODE expected;
    } rows[] = {
        {"two members", good, ERR_OK},
        {"any value at 6", set16(good, 6, 0xFFFF), ERR_OK},
        {"a member filling the data area", make_altair_dat({text_bytes("x")}), ERR_OK},
        {"sixteen bytes", bytes(good.begin(), good.begin() + 16), NO},
        {"a first u16 not 0", set16(good, 0, 1), NO},
        {"no member", set(good, 2, 0), NO},
        {"a table size other than 12 per member", set(good, 2, 3), NO},
        {"one byte more than the header says", [&] {
             bytes b = good;
             b.push_back(0);
             return b;
         }(), NO},
        {"no data area", [&] {
             bytes b = set(make_altair_dat({text_bytes("x")}), 12, 0);
             b.pop_back();
             return b;
         }(), NO},
        {"an offset at the data's end", set(good, 28, 11), NO},
        {"a member of 0 bytes", set(set(good, 20, 0), 24, 0), NO},
        {"a member larger than the data", set(set(good, 20, 12), 24, 12), NO},
        {"a member running past the data", set(set(good, 32, 8), 36, 8), NO},
        {"two different sizes", set(good, 36, 6), NO},
        {"a member count whose table size wraps", wrapping_count, NO},
    };
    expect_verdicts(p, "RULES.DAT", rows);
}

// A data area of 3 GiB, whose member at 2.5 GiB claims 2 GiB: 32-bit arithmetic would wrap its end to 0.5 GiB
// and accept a member running 1.5 GiB past the file.
TEST_F(altairdat, a_member_end_is_compared_without_wrapping) {
    vmx::plugin* p = arc();
    const uint32_t data_size = 0xC0000000u;
    for (uint32_t offset : {0x40000000u, 0xA0000000u}) {
        SCOPED_TRACE(offset);
        bytes head;
        put_u16le(head, 0);
        put_u32le(head, 1);
        put_u16le(head, 0);
        put_u32le(head, 12);
        put_u32le(head, data_size);
        put_u32le(head, offset);
        put_u32le(head, 0x80000000u);
        put_u32le(head, 0x80000000u);
        const std::string file = sparse_file(dir, "HUGE.DAT", 28ull + data_size, {{0, head}});
        if (file.empty()) GTEST_SKIP() << "no sparse files here";
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), offset == 0x40000000u ? ERR_OK : NO);
    }
}

TEST_F(altairdat, damaged_archives_give_a_code) {
    vmx::plugin* p = arc();
    const bytes valid = make_altair_dat({sample_picture(), wave(3), text_bytes("text member"), sample_picture()});
    expect_damage_gives_a_code(p, valid, ".DAT");
}

}  // namespace
