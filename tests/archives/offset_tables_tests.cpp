// The offset-table archive and the Mink archive through their built plug-ins: their tables, the extensions
// chosen by content (and the pictures those members then are), numbered names parsed back, and a damaged-input
// sweep.
#include <cstring>

#include "archive_samples.h"
#include "archive_test_util.h"
#include "bitcoded_scenes.h"
#include "gpp_writer.h"
#include "offset_table_writer.h"
#include "pl4_writer.h"

namespace {

// This is the code the table rows expect when the plug-in refuses an archive.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// It builds a type 1 PL4 with sixteen grey levels (j, j, j) and 32 x 12 indices, packed as 4 width
// units over 12 rows.
bytes sample_pl4() {
    pl4_fields f;
    f.type = 1;
    f.width_units = 4;
    f.height = 12;
    for (int j = 0; j < 16; j++) f.levels[j][0] = f.levels[j][1] = f.levels[j][2] = (uint8_t)j;
    const bytes pixels = sunset_indices(32, 12, 16);
    return pl4_file(f, pl4_encode_bits(pixels, 4, 12));
}

bytes sample_gpp() {
    gpp_fields f;
    f.width = 24;
    f.height = 10;
    // 0x111111 x j gives a grey ramp from 0 to 0xFFFFFF at j = 15.
    for (uint32_t j = 0; j < 16; j++) f.palette.push_back(0x111111u * j);
    return gpp_file(f, gpp_encode(sunset_indices(24, 10, 16), 24, 10));
}

// A bitmap whose first bytes are also the PL4 signature: the BMP reader does not need "BM".
bytes bitmap_starting_like_pl4() {
    bytes b = sample_bitmap_24bit();
    memcpy(b.data(), "PL4 \x01", 5);
    return b;
}

// RIFF, the u32 and WAVEfmt fill exactly 16 bytes, so resize adds zeros only for larger sizes.
// riff_of(16) gets no extension and riff_of(17) gets .WAV.
bytes riff_of(size_t size) {
    bytes b = text_bytes("RIFF");
    put_u32le(b, 16);
    put_str(b, "WAVEfmt ");
    b.resize(size, 0);
    return b;
}

class offset_tables : public archive_test {
protected:
    vmx::plugin* load(const char* name) {
        vmx::plugin* p = plugin(name);
        EXPECT_TRUE(p);
        return p;
    }
};

TEST_F(offset_tables, gencskpak_names_members_by_content_and_hands_pl4_pictures_on) {
    vmx::plugin* p = load("gencskpak-arc");
    // A bitmap that starts with the PL4 signature is still named .BMP. A RIFF header of 16 bytes
    // gets no extension, while one of 17 bytes gets .WAV. PL4 and the rest of its signature split
    // over two members leave both unnamed.
    const std::vector<bytes> members = {sample_bitmap_8bit(), sample_pl4(), sample_wave(), sample_text(),
                                        bitmap_starting_like_pl4(), riff_of(16), riff_of(17),
                                        text_bytes("PL4"), text_bytes(" \x01 the rest of the signature")};
    const std::vector<std::string> names = {"PICS-00001.BMP", "PICS-00002.PL4", "PICS-00003.WAV", "PICS-00004",
                                            "PICS-00005.BMP", "PICS-00006",     "PICS-00007.WAV", "PICS-00008",
                                            "PICS-00009"};
    const std::string archive = dir.write("PICS.GRC", gencskpak_archive(members));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    for (size_t i = 0; i < members.size(); i++) want[names[i]] = members[i];
    EXPECT_EQ(e.files, want);

    vmx::plugin* reader = load("pl4-pic");
    vmx::picture from_member, from_file;
    ASSERT_EQ(reader->get_picture(e.out_dir + names[1], 0, host.cb(), &from_member), ERR_OK);
    ASSERT_EQ(reader->get_picture(dir.write("ALONE.PL4", sample_pl4()), 0, host.cb(), &from_file), ERR_OK);
    expect_same_picture(from_member, from_file);

    // Shortcuts are plain windows, read back by the picture reader.
    const uint32_t second = 8 + 4 * (uint32_t)members.size() + (uint32_t)members[0].size();
    expect_shortcut_reads_as(p, archive, names[1], second, members[1].size(), "gencskpak", reader, from_file);
}

TEST_F(offset_tables, gencskpak_finds_a_member_by_its_name_and_extension) {
    vmx::plugin* p = load("gencskpak-arc");
    // The names are SET-00001, SET-00002.PL4 and SET-00003. SET-00004 lies past the count.
    const std::vector<bytes> members = {sample_text(), sample_pl4(), sample_text()};
    const std::string archive = dir.write("SET.ARY", gencskpak_archive(members));
    struct {
        const char* asked;
        unsigned flags;
        ERRCODE expected;
    } rows[] = {
        {"SET-00002.PL4", 0, ERR_OK},
        {"set-00002.pl4", 0, ERR_OK},
        {"SET-00002.pl4", CB_CASE_SENSITIVE, ERR_NO_MEMBER},
        {"SET-00002.PL4", CB_CASE_SENSITIVE, ERR_OK},
        {"SET-00002", 0, ERR_NO_MEMBER},
        {"SET-00002.BMP", 0, ERR_NO_MEMBER},
        {"SET-00003", 0, ERR_OK},
        {"SET-00004", 0, ERR_NO_MEMBER},
        {"SET-00000", 0, ERR_NO_MEMBER},
    };
    expect_lookups(p, archive, rows);
}

TEST_F(offset_tables, gencskpak_table_rules) {
    vmx::plugin* p = load("gencskpak-arc");
    // The count is at 0, the starts at 4 and 8, and an end word at 12 must equal the size, 27.
    const bytes good = gencskpak_archive({text_bytes("abcd"), text_bytes("efghijk")});  // starts 16, 20; Z 27
    struct {
        const char* what;
        bytes archive;
        ERRCODE expected;
    } rows[] = {
        {"two members", good, ERR_OK},
        {"an end word one short of the size", set32(good, 12, 26), NO},
        {"an end word one past", set32(good, 12, 28), NO},
        {"equal starts", set32(good, 8, 16), NO},
        {"falling starts", set32(set32(good, 4, 20), 8, 16), NO},
        {"a start inside the table", set32(good, 4, 15), NO},
        {"a start at the end", set32(good, 8, 27), NO},
        {"count 0", set32(good, 0, 0), NO},
        {"a table reaching the end", set32(good, 0, 5), NO},
        {"a table overflowing 32 bits", set32(good, 0, 0x40000000), NO},
        {"four bytes", bytes{1, 0, 0, 0}, NO},
        {"one member of one byte", gencskpak_archive({bytes{7}}), ERR_OK},
    };
    expect_verdicts(p, "RULES.GRC", rows);
    extraction e = extract_all(p, dir.write("GOOD.GRC", good));
    // Text members get no extension, and the stem comes from GOOD.GRC.
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"GOOD-00001", text_bytes("abcd")}, {"GOOD-00002", text_bytes("efghijk")}}));
}

TEST_F(offset_tables, minkarc_names_gpp_and_wave_members_and_hands_gpp_pictures_on) {
    vmx::plugin* p = load("minkarc-arc");
    // Sixteen bytes that start like a GPP are too short to be named .GPP, just as riff_of(16) is
    // too short for .WAV.
    bytes short_gpp = text_bytes("Gpp sixteen byte");
    ASSERT_EQ(short_gpp.size(), 16u);
    const std::vector<bytes> members = {sample_text(), sample_wave(), sample_gpp(), short_gpp, riff_of(16)};
    const std::vector<std::string> names = {"data-00001", "data-00002.WAV", "data-00003.GPP", "data-00004",
                                            "data-00005"};
    const std::string archive = dir.write("data.arc", minkarc_archive(members));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    std::map<std::string, bytes> want;
    for (size_t i = 0; i < members.size(); i++) want[names[i]] = members[i];
    EXPECT_EQ(e.files, want);

    vmx::plugin* reader = load("gpp-pic");
    vmx::picture from_member, from_file;
    ASSERT_EQ(reader->get_picture(e.out_dir + names[2], 0, host.cb(), &from_member), ERR_OK);
    ASSERT_EQ(reader->get_picture(dir.write("alone.GPP", sample_gpp()), 0, host.cb(), &from_file), ERR_OK);
    expect_same_picture(from_member, from_file);

    // Case is ignored. data-00004 has no extension to add, and data-00006 lies past the five
    // members.
    for (const auto& r : std::vector<std::pair<std::string, ERRCODE>>{
             {"data-00003.GPP", ERR_OK}, {"DATA-00003.gpp", ERR_OK}, {"data-00003", ERR_NO_MEMBER},
             {"data-00004", ERR_OK}, {"data-00004.GPP", ERR_NO_MEMBER}, {"data-00000", ERR_NO_MEMBER},
             {"data-00006", ERR_NO_MEMBER}}) {
        SCOPED_TRACE(r.first);
        extraction one = extract_one(p, archive, r.first);
        EXPECT_EQ(one.result, r.second);
        EXPECT_EQ(one.files.size(), r.second == ERR_OK ? 1u : 0u);
    }
}

TEST_F(offset_tables, minkarc_table_rules) {
    vmx::plugin* p = load("minkarc-arc");
    // The count is a u16 at 0, followed by u32 offsets at 2, 6 and 10. 2 + 3 x 4 = 14, and the
    // last offset must equal the size, 25.
    const bytes good = minkarc_archive({text_bytes("abcd"), text_bytes("efghijk")});  // offsets 14, 18, 25
    auto set = [](bytes b, size_t at, uint32_t v) {
        set_u32(b, at, v);
        return b;
    };
    struct {
        const char* what;
        bytes archive;
        ERRCODE expected;
    } rows[] = {
        {"two members", good, ERR_OK},
        {"one member from 10 to the end", minkarc_archive({text_bytes("xyz")}), ERR_OK},
        {"a last offset one short of the end", set(good, 10, 24), NO},
        {"a last offset past the end", set(good, 10, 26), NO},
        {"equal offsets", set(good, 6, 14), NO},
        {"an offset inside the table", set(good, 2, 13), NO},
        {"a middle offset at the end", set(good, 6, 25), NO},
        {"count 0", [&] { bytes b = good; set_u16(b, 0, 0); return b; }(), NO},
        {"a table reaching the end", [&] { bytes b = good; set_u16(b, 0, 5); return b; }(), NO},
        {"nine bytes", bytes(9, 1), NO},
    };
    expect_verdicts(p, "rules.arc", rows);
}

TEST_F(offset_tables, damaged_archives_give_a_code) {
    const std::pair<const char*, bytes> archives[] = {
        {"gencskpak-arc", gencskpak_archive({sample_text(), sample_pl4(), sample_wave()})},
        {"minkarc-arc", minkarc_archive({sample_gpp(), sample_text(), sample_wave()})},
    };
    for (const auto& a : archives) {
        vmx::plugin* p = load(a.first);
        const bytes& valid = a.second;
        // cut_step is set to 5 and flip_step to 3 before the sweep of cut and damaged copies.
        archive_damage how;
        how.cut_step = 5;
        how.flip_step = 3;
        SCOPED_TRACE(a.first);
        expect_damage_answers(p, valid, ".ARC", how, {{}, {ERR_OK, NO, ERR_OPEN}, {ERR_OK, NO}});
    }
}

}  // namespace
