// FPA archives through the built plug-in: the header and "ABP_" block rules, the packed directory's tokens
// (literals, copies from the ring, the end token) and the record rules as a table of cases; 8.3 names found and
// written; names the fields admit that must not be written.
#include "directory_rules.h"
#include "fpa_writer.h"
#include "plain_table_writer.h"

namespace {

archive_members two_members() { return {{"ONE.TXT", text_bytes("first member")}, {"TWO.BIN", {1, 2, 3, 4, 5}}}; }

uint32_t u32_at(const bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24; }

// The bits of `head`, then the directory from byte `from` on as literals, then the end token.
bytes packed_after(void (*head)(bit_writer&), const bytes& directory, size_t from) {
    bit_writer w = fpa_bits();
    head(w);
    for (size_t i = from; i < directory.size(); i++) fpa_put_literal(w, directory[i]);
    fpa_put_end(w);
    return w.finish();
}

// The archive of two members with the directory as literals: "ABP_" at 16, U at 20, the packed bits from 40 to
// H, the data from H.
TEST_F(directory_rules, fpa) {
    const archive_members m = two_members();
    const bytes directory = fpa_directory(m);
    const uint32_t u = (uint32_t)directory.size();
    const bytes b = fpa_archive(fpa_pack_literals(directory), u, m);
    const archive_members aaaa = {{"AAAA.BIN", {1}}};
    const bytes aaaa_directory = fpa_directory(aaaa);
    // "A" as a literal, then three bytes copied from ring position 1 on, each the one just written.
    const bytes aaaa_packed = packed_after(
        [](bit_writer& w) {
            fpa_put_literal(w, 'A');
            fpa_put_copy(w, 1, 3);
        },
        aaaa_directory, 4);
    // The first offset's four zero bytes copied from ring positions never written.
    const bytes zeros_packed = packed_after(
        [](bit_writer& w) {
            for (char c : name83_fields("ONE.TXT")) fpa_put_literal(w, (uint8_t)c);
            fpa_put_copy(w, 4000, 4);
        },
        directory, 15);
    bytes one_more = directory;
    one_more.push_back(' ');
    bit_writer past = fpa_bits();
    for (size_t i = 0; i + 1 < directory.size(); i++) fpa_put_literal(past, directory[i]);
    fpa_put_copy(past, 1, 2);  // one byte more than is left
    fpa_put_end(past);
    // The last packed word, end token and all, counted into the data by an H one word lower; the directory's
    // offsets made for that data, so only the bits read past H break a rule.
    archive_members shifted = m;
    shifted[0].data.insert(shifted[0].data.begin(), 4, 0);
    const bytes shifted_directory = fpa_directory(shifted);
    const bytes past_h = patched(fpa_archive(fpa_pack_literals(shifted_directory), u, m),
                                 [](bytes& x) { set_u32(x, 8, u32_at(x, 8) - 4); });
    run("fpa-arc", {
        {"two members, packed as literals", b, ERR_OK, as_files(m)},
        {"two members, packed with copies", fpa_archive(m), ERR_OK, as_files(m)},
        {"DATA and four spaces with BIN", fpa_archive({{"DATA.BIN", {1}}}), ERR_OK, {{"DATA.BIN", {1}}}},
        {"an extension of three spaces", fpa_archive({{"DATA", {1}}}), ERR_OK, {{"DATA", {1}}}},
        {"a name with a dot in its base", fpa_archive({{"A.B.C", {1}}}), ERR_OK, {{"A.B.C", {1}}}},
        {"a copy from ring position 1", fpa_archive(aaaa_packed, (uint32_t)aaaa_directory.size(), aaaa), ERR_OK,
         as_files(aaaa)},
        {"a copy of ring positions never written", fpa_archive(zeros_packed, u, m), ERR_OK, as_files(m)},
        {"only the end record", fpa_archive({}), NO, {}},
        {"one byte fewer than U", fpa_archive(fpa_pack_literals(cut(directory, 1)), u, m), NO, {}},
        {"a literal past U", fpa_archive(fpa_pack_literals(one_more), u, m), NO, {}},
        {"a copy past U", fpa_archive(past.finish(), u, m), NO, {}},
        {"packed bits read past H", past_h, NO, {}},
        // A U the bits cannot give is refused before a block of its size is asked for; with the ring's 4096
        // bytes added in 32 bits this one would wrap to a block smaller than what is written into it.
        {"U of 0xFFFFFFFF", patched(b, [](bytes& x) { set_u32(x, 20, 0xFFFFFFFF); }), NO, {}},
        {"U of 0", patched(b, [](bytes& x) { set_u32(x, 20, 0); }), NO, {}},
        {"U not a multiple of 15", patched(b, [&](bytes& x) { set_u32(x, 20, u + 1); }), NO, {}},
        {"15 bytes", bytes(b.begin(), b.begin() + 15), NO, {}},
        {"a first word other than 2", patched(b, [](bytes& x) { set_u32(x, 0, 3); }), NO, {}},
        {"G below 16", patched(b, [](bytes& x) { set_u32(x, 4, 15); }), NO, {}},
        {"H - G of 24", patched(b, [](bytes& x) { set_u32(x, 8, 40); }), NO, {}},
        {"H at the end", patched(b, [](bytes& x) { set_u32(x, 8, (uint32_t)x.size()); }), NO, {}},
        {"a size other than the file's", patched(b, [](bytes& x) { set_u32(x, 12, (uint32_t)x.size() - 1); }), NO,
         {}},
        {"no ABP_", patched(b, [](bytes& x) { set_u8(x, 19, '-'); }), NO, {}},
        {"an end record short of the data's end",
         patched(with_byte_appended(b), [](bytes& x) { set_u32(x, 12, (uint32_t)x.size()); }), NO, {}},
        {"two records at one offset", fpa_archive({{"A.B", {}}, {"C.D", {1}}}), NO, {}},
        {"an empty name", fpa_archive({{".TXT", {1}}}), NO, {}},
        {"a name with the byte 0x81", fpa_archive({{"\x81\x40.TXT", {1}}}), NO, {}},
        {"a name with a tab", fpa_archive({{"A\tB.TXT", {1}}}), NO, {}},
        {"a name with a zero byte", fpa_archive({{std::string("A\0B.TXT", 7), {1}}}), NO, {}},
        {"an extension with a slash", fpa_archive({{"A.B/C", {1}}}), NO, {}},
        {"a name with a backslash", fpa_archive({{"..\\EVIL.TXT", {1}}}), NO, {}},
    });
}

class fpa_names : public archive_test {};

// Full 8-character bases and 3-character extensions come out whole, found under both case rules, from an
// archive that starts inside its file.
TEST_F(fpa_names, full_fields_are_found_and_written_whole) {
    vmx::plugin* p = plugin("fpa-arc");
    ASSERT_TRUE(p);
    const archive_members m = {{"ABCDEFGH.TXT", {7, 7}}, {"SHORT", {1, 2, 3}}};
    bytes file = text_bytes("lead");
    const bytes archive_bytes = fpa_archive(m);
    file.insert(file.end(), archive_bytes.begin(), archive_bytes.end());
    const std::string archive = dir.write("names.FPA", file);
    EXPECT_EQ(p->is_supported(archive, 4, host.cb()), ERR_OK);
    EXPECT_EQ(extract_all(p, archive, 4).files, as_files(m));
    for (uint8_t flags : {(uint8_t)0, (uint8_t)CB_CASE_SENSITIVE}) {
        SCOPED_TRACE(flags);
        host.cb()->flags = flags;
        const extraction e = extract_one(p, archive, "ABCDEFGH.TXT", 4);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"ABCDEFGH.TXT", {7, 7}}}));
        EXPECT_EQ(extract_one(p, archive, "ABCDEFGH.TX", 4).result, ERR_NO_MEMBER);
        EXPECT_EQ(extract_one(p, archive, "abcdefgh.txt", 4).result, flags ? ERR_NO_MEMBER : ERR_OK);
    }
}

// A colon and dots ("..." stores the base "..") are bytes the name rule admits: the archive is read, and the member writer's own check keeps
// such a member out of the output directory's parent and off other drives.
TEST_F(fpa_names, names_the_fields_admit_write_nothing_outside) {
    vmx::plugin* p = plugin("fpa-arc");
    ASSERT_TRUE(p);
    for (const char* hostile : {"C:EVIL.TXT", "..."}) {
        SCOPED_TRACE(hostile);
        const std::string archive = dir.write("hostile.FPA", fpa_archive({{hostile, {0x66}}, {"SAFE.TXT", {1, 2}}}));
        EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
        const extraction all = extract_all(p, archive);
        EXPECT_EQ(all.result, ERR_WRITE);
        EXPECT_TRUE(all.files.empty());
    }
    for (const std::string& f : list_files(dir.path()))
        EXPECT_TRUE(f.rfind("out", 0) == 0 || f == "hostile.FPA") << f;
}

}  // namespace
