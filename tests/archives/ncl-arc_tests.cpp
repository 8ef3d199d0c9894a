// NCL archives through the built plug-in: stored, zlib and bzip2 members with their raw-payload fallbacks, the
// chain's end rules, names, shortcut tails and ExtractShortcut.
#include "archive_samples.h"
#include "deflate_writer.h"
#include "ncl_writer.h"
#include "packed_test_util.h"

namespace {

// This is the code the rule rows expect when the plug-in refuses an archive.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// The unpacked-size field is set to the data's own length. The fallback test later varies that
// field on its own.
ncl_record record(const std::string& name, ncl_method method, const bytes& data, bytes extra = {}) {
    return {name, ncl_block(method, data), (uint32_t)data.size(), extra};
}

// The payload of a block as it reads: the stored bytes after the method byte, minus 10 each.
bytes raw_payload(const bytes& block) {
    bytes out;
    for (size_t i = 1; i < block.size(); i++) out.push_back((uint8_t)(block[i] - 10));
    return out;
}

// The nine-byte pattern is cycled and i / 700 is added to each byte, so the text shifts by one
// every 700 bytes: it compresses well but has no single short period. At 70000 bytes the shift
// reaches 99, and 'd' + 99 = 199 still fits a byte.
bytes repetitive(size_t n) {
    bytes out;
    for (size_t i = 0; i < n; i++) out.push_back((uint8_t)("abcabcabd"[i % 9] + i / 700));
    return out;
}

class ncl : public one_plugin_test {
protected:
    ncl() : one_plugin_test("ncl-arc") {}
};

TEST_F(ncl, members_of_every_method_extract_and_read_back_through_their_shortcuts) {
    // EMPTY has no data but records an unpacked size of 1, so its shortcut tail and its extracted
    // file disagree on purpose.
    const std::vector<ncl_record> records = {
        record("SUNSET.BMP", ncl_method::zlib, sample_bitmap_8bit()),
        record("LEAVES.BMP", ncl_method::bzip2, sample_bitmap_24bit(), text_bytes("extra field")),
        record("README.TXT", ncl_method::stored, sample_text()),
        record("a name with spaces.and.dots", ncl_method::zlib, repetitive(70000)),
        {"EMPTY", ncl_block(ncl_method::stored, {}), 1, {}},
    };
    const std::string archive = dir.write("MIXED.NCL", ncl_archive(records));
    const std::map<std::string, bytes> want = {{"SUNSET.BMP", sample_bitmap_8bit()},
                                               {"LEAVES.BMP", sample_bitmap_24bit()},
                                               {"README.TXT", sample_text()},
                                               {"a name with spaces.and.dots", repetitive(70000)},
                                               {"EMPTY", {}}};
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, want);

    // Every member's shortcut carries the unpacked size; its window is the data block.
    const auto tails = read_back_shortcuts(p, archive, want);
    EXPECT_EQ(tails.at("SUNSET.BMP"), "C\n" + std::to_string(sample_bitmap_8bit().size()) + "\n");
    // The tail reports the record's unpacked field, 1, not the length of the file written, which
    // is 0.
    EXPECT_EQ(tails.at("EMPTY"), "C\n1\n");
    // With CB_WRITE_SHORTCUTS the extracted file is the shortcut text rather than the data.
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    // The first block follows the entry's 16 fixed bytes and the 10-byte name SUNSET.BMP. The
    // entry starts at byte 0 here.
    const uint32_t first_data = 16 + 10;
    EXPECT_EQ(text_of(extract_one(p, archive, "SUNSET.BMP").files.at("SUNSET.BMP")),
              shortcut_text(archive, first_data, records[0].block.size(), "ncl",
                            "C\n" + std::to_string(sample_bitmap_8bit().size()) + "\n"));
}

TEST_F(ncl, an_archive_inside_a_larger_file_names_absolute_offsets) {
    const bytes archive = ncl_archive({record("ONE.BMP", ncl_method::bzip2, sample_bitmap_8bit())});
    // The archive sits after 300 filler bytes of 0x77. With 300 as the base, detection, extraction
    // and the shortcuts must all name positions in the whole file.
    bytes file(300 + archive.size(), 0x77);
    std::copy(archive.begin(), archive.end(), file.begin() + 300);
    const std::string path = dir.write("EMBED.BIN", file);
    EXPECT_EQ(p->is_supported(path, 300, host.cb()), ERR_OK);
    EXPECT_EQ(extract_one(p, path, "one.bmp", 300).files,
              (std::map<std::string, bytes>{{"one.bmp", sample_bitmap_8bit()}}));
    read_back_shortcuts(p, path, {{"ONE.BMP", sample_bitmap_8bit()}}, 300);
}

// A packed payload that does not give its member is written as it reads; so is every stored one, whatever U says.
TEST_F(ncl, payloads_that_do_not_unpack_are_the_member_as_they_read) {
    const bytes data = repetitive(5000);
    bytes bad_zlib = zlib_pack(data);
    // XOR with 0x55 damages one byte in the middle of each packed stream.
    bad_zlib[bad_zlib.size() / 2] ^= 0x55;
    bytes bad_bzip2 = bzip2_pack(data);
    bad_bzip2[bad_bzip2.size() / 2] ^= 0x55;
    const bytes whole_zlib = zlib_pack(data), whole_bzip2 = bzip2_pack(data);
    // Dropping the last 9 bytes cuts off the end of each stream.
    const bytes cut_zlib(whole_zlib.begin(), whole_zlib.end() - 9);
    const bytes cut_bzip2(whole_bzip2.begin(), whole_bzip2.end() - 9);
    const uint32_t n = (uint32_t)data.size();
    // Method 2 is read as zlib and 3 as bzip2. The unpacked size acts as the room given: n + 100
    // still unpacks, while n - 1 or 0 falls back to the raw payload. Methods 1 and 245 give the
    // payload as written whatever the size says.
    struct {
        const char* what;
        uint8_t method;
        bytes payload;
        uint32_t unpacked_size;
        bytes member;  // empty: the raw payload
    } rows[] = {
        {"zlib", 2, zlib_pack(data), n, data},
        {"zlib with room to spare", 2, zlib_pack(data), n + 100, data},
        {"zlib with one byte too little room", 2, zlib_pack(data), n - 1, {}},
        {"zlib with no room", 2, zlib_pack(data), 0, {}},
        {"corrupt zlib", 2, bad_zlib, n, {}},
        {"cut zlib", 2, cut_zlib, n, {}},
        {"bzip2", 3, bzip2_pack(data), n, data},
        {"bzip2 with room to spare", 3, bzip2_pack(data), n + 100, data},
        {"bzip2 with one byte too little room", 3, bzip2_pack(data), n - 1, {}},
        {"corrupt bzip2", 3, bad_bzip2, n, {}},
        {"cut bzip2", 3, cut_bzip2, n, {}},
        {"bzip2 read as zlib", 2, bzip2_pack(data), n, {}},
        {"zlib read as bzip2", 3, zlib_pack(data), n, {}},
        {"no payload", 2, {}, n, {}},
        {"stored under method 1", 1, data, 7, data},
        {"stored under method 245", 245, zlib_pack(data), n, zlib_pack(data)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const bytes block = ncl_raw_block(r.method, r.payload);
        // An empty member in a row stands for the raw payload, the bytes after the method byte
        // minus 10 each.
        const bytes want = r.member.empty() ? raw_payload(block) : r.member;
        const std::string archive = dir.write("FALLBACK.NCL", ncl_archive({{"M", block, r.unpacked_size, {}}}));
        extraction e = extract_all(p, archive);
        EXPECT_EQ(e.result, ERR_OK);
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"M", want}}));
        bytes out;
        // The block sits at 17, which is 16 fixed bytes plus the one-byte name M. When U is 0 the
        // tail C\n0\n is refused, so only the other rows compare out.
        EXPECT_EQ(p->extract_shortcut(archive, 17, (int)block.size(), "C\n" + std::to_string(r.unpacked_size) + "\n",
                                      host.cb(), &out),
                  r.unpacked_size ? ERR_OK : ERR_BAD_SHORTCUT);
        if (r.unpacked_size) {
            EXPECT_EQ(out, want);
        }
    }
}

// A member is unpacked whole in memory, up to 256 MiB.
TEST_F(ncl, an_unpacked_size_past_256_mib_is_out_of_memory) {
    const bytes first = ncl_block(ncl_method::stored, text_bytes("first"));
    const bytes small = ncl_block(ncl_method::zlib, text_bytes("small"));
    // This is the second block's offset: the whole first entry, then 16 fixed bytes and the 4-byte
    // name HUGE.
    const int at = (int)(ncl_entry({"FIRST", first, 5, {}}).size() + 16 + 4);
    // 256 << 20 is 268435456. Both values exceed it by at least one, and the second fills the u32.
    for (uint32_t u : {(256u << 20) + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(u);
        const std::string archive = dir.write("HUGE.NCL", ncl_archive({{"FIRST", first, 5, {}}, {"HUGE", small, u, {}}}));
        extraction e = extract_all(p, archive);
        EXPECT_EQ(e.result, ERR_NO_MEMORY);
        // FIRST is written before HUGE is refused, so the partial result stays on disk.
        EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"FIRST", text_bytes("first")}}));
        bytes out;
        EXPECT_EQ(p->extract_shortcut(archive, at, (int)small.size(), "C\n" + std::to_string(u) + "\n", host.cb(), &out),
                  ERR_NO_MEMORY);
    }
    // 256 MiB itself may be had.
    const std::string archive = dir.write("HUGE.NCL", ncl_archive({{"FIRST", first, 5, {}}, {"HUGE", small, 256u << 20, {}}}));
    // The real payload is only 5 bytes, so the 256 MiB limit applies to the declared unpacked
    // size, and the size equal to the limit passes.
    EXPECT_EQ(extract_all(p, archive).files.at("HUGE"), text_bytes("small"));
}

TEST_F(ncl, chain_rules) {
    const ncl_record a = record("A.TXT", ncl_method::stored, text_bytes("alpha"));
    const ncl_record b = record("B.TXT", ncl_method::zlib, text_bytes("bravo bravo bravo"));
    const bytes good = ncl_archive({a, b});
    // This is the offset of b's entry, where its packed-size u32 begins.
    const size_t second = ncl_entry(a).size();
    // named reuses a's stored block under a second name, so the name-rule rows change nothing but
    // the name.
    auto named = [&](const std::string& name) { return ncl_archive({a, {name, a.block, 5, {}}}); };
    auto with = [&](size_t at, int width, uint32_t v) { return patched(good, at, width, v); };
    const std::map<std::string, bytes> both = {{"A.TXT", text_bytes("alpha")}, {"B.TXT", text_bytes("bravo bravo bravo")}};
    const std::map<std::string, bytes> first_only = {{"A.TXT", text_bytes("alpha")}};
    const std::map<std::string, bytes> none;
    // Each entry starts with its packed size (u32) and has its name length (u16) at 8. For A.TXT,
    // 10 + 5 + 4 = 19 is the extra-field length. After the closing zero u32, 1, 12 or 13 more
    // bytes are refused, even 17 bytes that could hold an entry. A packed size that does not fit
    // ends the chain and drops that entry.
    const std::vector<rule_row> rows = {
        {"two entries", good, ERR_OK, both},
        {"no closing u32: the last entry is dropped", ncl_archive({a, b}, false), ERR_OK, first_only},
        {"one entry without the closing u32", ncl_archive({b}, false), ERR_NO_MEMBER, none},
        {"a packed size near 2^32 ends the chain", with(second, 4, 0xFFFFFFF0), ERR_OK, first_only},
        {"a packed size one past the closing u32", with(second, 4, (uint32_t)b.block.size() + 1), ERR_OK, first_only},
        {"a closing u32 that is not 0", [&] { bytes x = good; x.back() = 1; return x; }(), NO, none},
        {"5 bytes after the last entry", [&] { bytes x = good; x.push_back(0); return x; }(), NO, none},
        {"16 bytes after the last entry", [&] { bytes x = good; x.insert(x.end(), 12, 0); return x; }(), NO, none},
        {"17 bytes after the last entry: an entry", [&] { bytes x = good; x.insert(x.end(), 13, 0); return x; }(), NO, none},
        {"16 bytes", bytes(good.begin(), good.begin() + 16), NO, none},
        {"packed size 0", with(0, 4, 0), NO, none},
        {"name length 0", with(8, 2, 0), NO, none},
        {"name length 260", with(8, 2, 260), NO, none},
        {"a name reaching the end", with(8, 2, (uint32_t)good.size() - 16), NO, none},
        {"an extra field reaching the end", with(10 + 5 + 4, 2, (uint32_t)good.size()), NO, none},
        {"a name of 200 bytes", ncl_archive({{std::string(200, 'n'), a.block, 5, {}}}), ERR_OK,
         {{std::string(200, 'n'), text_bytes("alpha")}}},
        {"a backslash in a name", named("DIR\\A.TXT"), NO, none},
        {"a slash in a name", named("DIR/A.TXT"), NO, none},
        {"a drive", named("C:A.TXT"), NO, none},
        {"a control byte", named("A\tB"), NO, none},
        {"a NUL inside a name", named(std::string("A\0B", 3)), NO, none},
        {"no file part", named(".TXT"), NO, none},
    };
    expect_verdicts(p, "RULES.NCL", rows);
    // A name that would leave the output directory passes the directory's rules but is never written.
    const std::string parent = dir.write("PARENT.NCL", named(".."));
    // .. passes the archive check, so the refusal comes only when the file is written, after A.TXT
    // is already out.
    EXPECT_EQ(p->is_supported(parent, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, parent);
    EXPECT_EQ(e.result, ERR_WRITE);
    EXPECT_EQ(e.files, first_only);
    // The longest name is read; no output path holds it.
    const std::string longest = dir.write("LONG.NCL", ncl_archive({{std::string(259, 'n'), a.block, 5, {}}}));
    EXPECT_EQ(p->is_supported(longest, 0, host.cb()), ERR_OK);
    EXPECT_EQ(extract_all(p, longest).result, ERR_WRITE);
}

TEST_F(ncl, extract_one_file_takes_the_first_entry_of_the_name) {
    // SAME and same differ only in case, and another entry stands between them.
    const std::string archive =
        dir.write("TWICE.NCL", ncl_archive({record("SAME", ncl_method::stored, text_bytes("first")),
                                             record("OTHER", ncl_method::bzip2, text_bytes("other")),
                                             record("same", ncl_method::zlib, text_bytes("second"))}));
    // The helper gets the data of the first entry and of the later entry with the same name.
    check_first_of_name(p, archive, text_bytes("first"), text_bytes("second"));
    // A name that matches no entry answers ERR_NO_MEMBER.
    EXPECT_EQ(extract_one(p, archive, "MISSING").result, ERR_NO_MEMBER);
}

TEST_F(ncl, extract_shortcut_takes_its_own_tails_over_windows_inside_the_archive) {
    const bytes data = repetitive(3000);
    const bytes block = ncl_block(ncl_method::zlib, data);
    const bytes archive_bytes = ncl_archive({{"Z", block, (uint32_t)data.size(), {}}});
    const std::string archive = dir.write("TAILS.NCL", archive_bytes);
    // The block sits at 17, which is 16 fixed bytes plus the one-byte name Z.
    const int at = 17, size = (int)block.size();
    const std::string n = std::to_string(data.size());
    // A tail without its final LF is accepted. A value of 0, another letter, a byte after the LF,
    // a minus sign and 4294967296 (2^32) are refused. A window that ends one byte past the file,
    // starts past it or is empty gives ERR_CORRUPT, and a missing file gives ERR_OPEN.
    struct {
        const char* what;
        std::string file;
        int offset, size;
        std::string tail;
        ERRCODE expected;
    } rows[] = {
        {"its tail", archive, at, size, "C\n" + n + "\n", ERR_OK},
        {"without the last LF", archive, at, size, "C\n" + n, ERR_OK},
        {"value 0", archive, at, size, "C\n0\n", ERR_BAD_SHORTCUT},
        {"another letter", archive, at, size, "A\n" + n + "\n", ERR_BAD_SHORTCUT},
        {"three bytes", archive, at, size, "C\n5", ERR_BAD_SHORTCUT},
        {"a byte after the LF", archive, at, size, "C\n" + n + "\nx", ERR_BAD_SHORTCUT},
        {"a minus sign", archive, at, size, "C\n-5\n", ERR_BAD_SHORTCUT},
        {"above 32 bits", archive, at, size, "C\n4294967296\n", ERR_BAD_SHORTCUT},
        {"a window one byte past the end", archive, at, (int)archive_bytes.size() - at + 1, "C\n" + n + "\n",
         ERR_CORRUPT},
        {"a window past the end", archive, (int)archive_bytes.size() + 10, 4, "C\n" + n + "\n", ERR_CORRUPT},
        {"an empty window", archive, at, 0, "C\n" + n + "\n", ERR_CORRUPT},
        {"no archive", dir.file("none.ncl"), at, size, "C\n" + n + "\n", ERR_OPEN},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bytes out;
        EXPECT_EQ(p->extract_shortcut(r.file, r.offset, r.size, r.tail, host.cb(), &out), r.expected);
        // out is compared only on success, where it must be the whole unpacked data.
        if (r.expected == ERR_OK) {
            EXPECT_EQ(out, data);
        }
    }
}

TEST_F(ncl, truncated_or_damaged_archives_give_a_result_and_never_more) {
    // The last member carries a two-byte extra field, so cuts and damage also land inside one.
    sweep(p,
          ncl_archive({record("Z", ncl_method::zlib, text_bytes("zzzzzzzzzzzzzzzzzzzzzzz")),
                       record("B", ncl_method::bzip2, text_bytes("bbbbbbbbbbbbbb")),
                       record("S", ncl_method::stored, text_bytes("stored"), {1, 2})}),
          {ERR_OK, ERR_NOT_SUPPORTED, ERR_NO_MEMBER, ERR_NO_MEMORY, ERR_WRITE});
}

}  // namespace
