// IDA archives through the built plug-in: the byte transform, the run-length stage and the zlib stream, the
// directory rules, shortcut tails with the seed, and ExtractShortcut.
#include <zlib.h>

#include "archive_samples.h"
#include "deflate_writer.h"
#include "ida_writer.h"
#include "packed_test_util.h"

namespace {

// Shorthand for the verdict on archives or members the plug-in refuses to read; many rows below
// expect it.
const ERRCODE NO = ERR_NOT_SUPPORTED;

// Test data that mixes long runs with varied bytes, so both the run-length stage and zlib have
// something to do.
bytes varied(size_t n) {
    bytes out;
    // Each 300-byte period holds 200 'q's and then 100 bytes of i * 37 % 251; for example, i = 200
    // gives 7400 % 251 = 121.
    for (size_t i = 0; i < n; i++) out.push_back((uint8_t)(i % 300 < 200 ? 'q' : i * 37 % 251));
    return out;
}

// Fixture bound to the built "ida-arc" plug-in, reached through p, dir and host.
class ida : public one_plugin_test {
protected:
    ida() : one_plugin_test("ida-arc") {}
    // An archive of one packed member whose transformed bytes (what the decoder sees after the transform) are
    // `plain`.
    std::string one_member(const bytes& plain, uint32_t flags, uint32_t seed = 0x5A) {
        // The record is named "M", and the archive stores ida_transform's output, so the plug-in
        // sees `plain` only after it undoes the transform with the same flags and seed. Every call
        // rewrites ONE.IDA, so each path is good only until the next call.
        const std::vector<ida_record> records = {{"M", ida_transform(plain, flags, seed), flags, seed}};
        return dir.write("ONE.IDA", ida_archive(records));
    }
};

// The flag bits can be read off the expected tails below: PACKED is 16, ADD 8, RLE 4, XOR 2 and
// NOT 1. For example, "C\n24\n" is PACKED | ADD and 31 is all five bits.
TEST_F(ida, every_transform_and_stage_unpacks_and_reads_back_through_shortcuts) {
    const struct {
        const char* name;
        bytes data;
        uint32_t flags, seed;
    } members[] = {
        {"STORED.TXT", sample_text(), 0, 0},
        {"STORED_WITH_BITS.TXT", text_bytes("the other bits do nothing"), IDA_RLE | IDA_ADD | IDA_XOR, 9},
        {"ZLIB.BMP", sample_bitmap_8bit(), IDA_PACKED, 0x77},
        {"ADD.BMP", sample_bitmap_24bit(), IDA_PACKED | IDA_ADD, 0x12345683},
        {"XOR.WAV", sample_wave(), IDA_PACKED | IDA_XOR, 0xC1},
        {"NOT", varied(3000), IDA_PACKED | IDA_NOT, 0},
        {"ALL", varied(5000), IDA_PACKED | IDA_ADD | IDA_XOR | IDA_NOT, 0xFFFFFFFF},
        {"RUNS.BMP", sample_bitmap_8bit(), IDA_PACKED | IDA_RLE, 0},
        {"RUNS_ALL", varied(70000), IDA_PACKED | IDA_RLE | IDA_ADD | IDA_XOR | IDA_NOT, 0x80000000},
    };
    std::vector<ida_record> records;
    std::map<std::string, bytes> want;
    for (const auto& m : members) {
        // ida_member builds the stored bytes from the plain data, while the record keeps flags and
        // seed for the directory. `want` keeps the plain data each name must extract to.
        records.push_back({m.name, ida_member(m.data, m.flags, m.seed), m.flags, m.seed});
        want[m.name] = m.data;
    }
    const std::string archive = dir.write("MIXED.IDA", ida_archive(records));
    EXPECT_EQ(p->is_supported(archive, 0, host.cb()), ERR_OK);
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_EQ(e.files, want);

    // Packed members carry flags and seed, written unsigned; stored ones are plain windows.
    const auto tails = read_back_shortcuts(p, archive, want);
    // A member without IDA_PACKED has an empty tail even when other bits are set, which matches
    // its bytes being extracted untouched.
    EXPECT_EQ(tails.at("STORED.TXT"), "");
    EXPECT_EQ(tails.at("STORED_WITH_BITS.TXT"), "");
    // 0x12345683 is 305419907, written unsigned.
    EXPECT_EQ(tails.at("ADD.BMP"), "C\n24\n305419907\n");
    EXPECT_EQ(tails.at("RUNS_ALL"), "C\n31\n2147483648\n");
    // 0xFFFFFFFF is written as 4294967295, never as -1.
    EXPECT_EQ(tails.at("ALL"), "C\n27\n4294967295\n");
    host.cb()->flags = CB_WRITE_SHORTCUTS;
    // The lower-case name still finds "ZLIB.BMP", so names match without regard to case. With
    // CB_WRITE_SHORTCUTS set, the output is shortcut text naming record 2's offset, its stored
    // size and the tail for flags 16 and seed 0x77.
    EXPECT_EQ(text_of(extract_one(p, archive, "zlib.bmp").files.at("zlib.bmp")),
              shortcut_text(archive, ida_member_offset(records, 2), records[2].stored.size(), "ida", "C\n16\n119\n"));
}

// Each code form, placed by hand. A zlib stream of stored blocks keeps the member's runs in the stream's bytes.
TEST_F(ida, run_length_codes_of_every_form) {
    // The member is 4 + 300 + 70000 + 5 + 4 = 70313 bytes, more than one stored block's 65535. It
    // splits into blocks of 65535 and 4778 bytes, so the stream is 70329 bytes.
    bytes data = text_bytes("head");
    data.insert(data.end(), 300, 'A');
    data.insert(data.end(), 70000, 'B');
    data.insert(data.end(), 5, 'C');
    put_str(data, "tail");
    // Level 0 gives stored blocks, so the data's bytes appear verbatim in the stream, and runs and
    // copies can be placed over them by hand.
    const bytes z = zlib_pack(data, 0);
    // The stored stream: 2 header bytes, per block 5 header bytes and up to 65535 data bytes, 4 check bytes.
    ASSERT_EQ(z.size(), 2 + 5 + 65535 + 5 + (data.size() - 65535) + 4);
    bytes codes;
    // The stage starts with U, the length of the stream the codes must produce.
    put_u32le(codes, (uint32_t)z.size());
    // 2 + 5 + 4 bytes copied after a short code: stream header, block header, "head".
    codes.push_back(11);
    codes.insert(codes.end(), z.begin(), z.begin() + 11);
    codes.push_back(0xC1);  // a run with a u16 length: the 300 'A's
    put_u16le(codes, 300);
    codes.push_back('A');
    codes.push_back(0xC3);  // a run with a u32 length: the 'B's up to the first block's end
    // The first block holds "head" (4 bytes) and the 300 'A's, so 65535 - 304 = 65231 'B's finish
    // it.
    put_u32le(codes, 65535 - 304);
    codes.push_back('B');
    codes.push_back(0x80);  // copies with a length byte: the second block's header
    codes.push_back(5);
    // These five bytes are the second block's header; they sit after the 2-byte stream header, the
    // 5-byte first block header and its 65535 data bytes.
    codes.insert(codes.end(), z.begin() + 2 + 5 + 65535, z.begin() + 2 + 5 + 65535 + 5);
    // 70000 - 65231 = 4769 'B's remain, which with 5 'C's and "tail" make the second block's 4778
    // bytes.
    const uint32_t rest_b = 70000 - (65535 - 304);
    codes.push_back(0xC3);
    put_u32le(codes, rest_b);
    codes.push_back('B');
    codes.push_back(0x45);  // a short run of 5 'C's
    codes.push_back('C');
    codes.push_back(0x83);  // copies with a u32 length: "tail" and the check value
    put_u32le(codes, 8);
    // The stream's last 8 bytes are "tail" followed by the 4-byte check value.
    codes.insert(codes.end(), z.end() - 8, z.end());
    EXPECT_EQ(extract_all(p, one_member(codes, IDA_PACKED | IDA_RLE)).files, (std::map<std::string, bytes>{{"M", data}}));

    // "The previous length" of the first code is the number of code bytes after U.
    const bytes small = zlib_pack(text_bytes("a small member"), 0);
    bytes first;
    put_u32le(first, (uint32_t)small.size());
    first.push_back(0x82);
    // The member is U (4 bytes) plus small.size() code bytes, so the first 0x82 repeats
    // small.size() as its length. One byte fewer than that follows the code byte.
    first.insert(first.end(), small.begin(), small.end() - 1);  // one byte fewer: the code byte takes one
    const std::string cut = one_member(first, IDA_PACKED | IDA_RLE);
    // The copy of size - 4 bytes after the code byte reaches one byte past the member.
    EXPECT_EQ(extract_all(p, cut).result, ERR_CORRUPT);
    bytes previous;
    // U is the stream size rounded up to a multiple of 3. If the level-0 stream of these 14 bytes
    // is 25 bytes, U is 27 and the last group carries two zero bytes that inflate never asks for.
    put_u32le(previous, (uint32_t)(small.size() + 2) / 3 * 3);  // the zeros after the stream are not read
    previous.push_back(0x80);
    previous.push_back(3);
    previous.insert(previous.end(), small.begin(), small.begin() + 3);
    for (size_t at = 3; at < small.size(); at += 3) {
        // 0x82 repeats the last length, which is 3 after the 0x80 code.
        previous.push_back(0x82);  // three more, as before
        for (size_t k = at; k < at + 3; k++) previous.push_back(k < small.size() ? small[k] : 0);
    }
    EXPECT_EQ(extract_all(p, one_member(previous, IDA_PACKED | IDA_RLE)).files,
              (std::map<std::string, bytes>{{"M", text_bytes("a small member")}}));
}

TEST_F(ida, run_length_codes_stay_inside_their_output_and_their_member) {
    // Default compression; the member only has to give back "zzzz".
    const bytes z = zlib_pack(text_bytes("zzzz"));
    auto coded = [&](uint32_t u, const bytes& codes) {
        bytes b;
        put_u32le(b, u);
        b.insert(b.end(), codes.begin(), codes.end());
        return b;
    };
    // One short copy of the whole stream, with the stream's length held in the code byte itself.
    bytes exact{(uint8_t)z.size()};
    exact.insert(exact.end(), z.begin(), z.end());
    struct {
        const char* what;
        bytes member;
        ERRCODE expected;
    } rows[] = {
        {"codes that make exactly U", coded((uint32_t)z.size(), exact), ERR_OK},
        {"codes that make less than U: zeros follow", coded((uint32_t)z.size() + 10, exact), ERR_OK},
        {"a copy one past U", coded((uint32_t)z.size() - 1, exact), ERR_CORRUPT},
        {"a run past U", coded((uint32_t)z.size(), [&] { bytes c = exact; c.push_back(0x41); c.push_back(7); return c; }()),
         ERR_CORRUPT},
        {"a run of 2^32 - 1", coded((uint32_t)z.size(), {0xC3, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}), ERR_CORRUPT},
        {"a copy past the member", coded(100, {0x80, 200, 1, 2, 3}), ERR_CORRUPT},
        {"a run without its byte", coded(100, {0x45}), ERR_CORRUPT},
        {"a u32 length cut short", coded(100, {0x83, 1, 0}), ERR_CORRUPT},
        {"a u16 length cut short", coded(100, {0x81, 1}), ERR_CORRUPT},
        {"a length byte missing", coded(100, {0x80}), ERR_CORRUPT},
        // The stage is read as the stream asks for it, never held whole: a U of any size costs what is read.
        {"a U of 2^32 - 1", coded(0xFFFFFFFF, exact), ERR_OK},
        {"a run of 4 GiB after the stream", coded(0xFFFFFFFF, [&] { bytes c = exact; c.push_back(0xC3); put_u32le(c, 0xFFFFFF00);
                                                                    c.push_back('x'); return c; }()), ERR_OK},
        {"a bad code after the stream's end", coded(0xFFFFFFFF, [&] { bytes c = exact; c.push_back(0x83); return c; }()),
         ERR_CORRUPT},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        extraction e = extract_all(p, one_member(r.member, IDA_PACKED | IDA_RLE));
        EXPECT_EQ(e.result, r.expected);
        // A failing member leaves no file behind, not even a partial one.
        if (r.expected == ERR_OK) {
            EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"M", text_bytes("zzzz")}}));
        } else {
            EXPECT_TRUE(e.files.empty());
        }
    }
}

TEST_F(ida, zlib_streams_end_where_they_end_and_report_their_faults) {
    const bytes data = varied(20000);
    const bytes z = zlib_pack(data);
    bytes corrupt = z;
    // Flipping one bit mid-stream is expected to give a zlib data error, which the plug-in reports
    // as ERR_CORRUPT.
    corrupt[z.size() / 2] ^= 0x40;
    // A stream with a preset dictionary, which nothing here has.
    bytes with_dictionary(64);
    {
        z_stream d{};
        deflateInit(&d, 9);
        const char dictionary[] = "dictionary";
        // A dictionary sets the stream header's dictionary flag, so inflate will ask for a
        // dictionary that nothing can supply; the row expects ERR_INTERNAL.
        deflateSetDictionary(&d, (const Bytef*)dictionary, sizeof(dictionary));
        const bytes in = text_bytes("needs a dictionary");
        d.next_in = const_cast<Bytef*>(in.data());
        d.avail_in = (uInt)in.size();
        d.next_out = with_dictionary.data();
        d.avail_out = (uInt)with_dictionary.size();
        deflate(&d, Z_FINISH);
        // 64 bytes is enough for this 18-byte input, and the buffer is trimmed to what deflate
        // wrote.
        with_dictionary.resize(d.total_out);
        deflateEnd(&d);
    }
    bytes trailing = z;
    put_str(trailing, "bytes after the stream's end");
    struct {
        const char* what;
        bytes stream;
        ERRCODE expected;
        bytes member;
    } rows[] = {
        {"a whole stream", z, ERR_OK, data},
        {"bytes after the stream", trailing, ERR_OK, data},
        {"a stream cut short gives what it made", bytes(z.begin(), z.begin() + (long)z.size() / 2), ERR_OK, {}},
        {"only the stream header", bytes(z.begin(), z.begin() + 2), ERR_OK, {}},
        {"a data error", corrupt, ERR_CORRUPT, {}},
        {"no zlib header", text_bytes("plain text"), ERR_CORRUPT, {}},
        {"a preset dictionary", with_dictionary, ERR_INTERNAL, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The XOR bit with the default seed only changes the stored bytes; the decoder still sees
        // `r.stream`.
        extraction e = extract_all(p, one_member(r.stream, IDA_PACKED | IDA_XOR));
        EXPECT_EQ(e.result, r.expected);
        if (r.expected != ERR_OK) {
            EXPECT_TRUE(e.files.empty());
        } else if (!r.member.empty()) {
            EXPECT_EQ(e.files.at("M"), r.member);
        } else {
            // A prefix of the data, as far as the stream went.
            const bytes& got = e.files.at("M");
            EXPECT_LT(got.size(), data.size());
            EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
        }
    }
}

// A member is unpacked whole in memory, up to 256 MiB.
TEST_F(ida, a_member_past_256_mib_is_out_of_memory) {
    // One byte past 256 MiB; the zeros pack small, so only the unpacked size trips the limit.
    const bytes big = zlib_pack(bytes((256u << 20) + 1, 0));
    const std::vector<ida_record> records = {{"FIRST", text_bytes("first"), 0, 0}, {"BIG", big, IDA_PACKED, 0}};
    extraction e = extract_all(p, dir.write("BIG.IDA", ida_archive(records)));
    EXPECT_EQ(e.result, ERR_NO_MEMORY);
    // Extraction stops at the failing member, but the member extracted before it stays.
    EXPECT_EQ(e.files, (std::map<std::string, bytes>{{"FIRST", text_bytes("first")}}));
}

// The output grows by doubling: a member a thousand times its packed size comes out at once.
TEST_F(ida, a_highly_compressed_member_unpacks_in_proportion_to_its_size) {
    const bytes zeros(16u << 20, 0);
    const std::vector<ida_record> records = {{"ZEROS", ida_member(zeros, IDA_PACKED, 0), IDA_PACKED, 0}};
    // 16 MiB of zeros must pack below 20000 bytes, a ratio above 800.
    ASSERT_LT(records[0].stored.size(), 20000u);
    const std::string archive = dir.write("ZEROS.IDA", ida_archive(records));
    extraction e = extract_all(p, archive);
    EXPECT_EQ(e.result, ERR_OK);
    EXPECT_TRUE(e.files.at("ZEROS") == zeros);
}

TEST_F(ida, directory_rules) {
    const std::vector<ida_record> two = {{"A.TXT", text_bytes("alpha"), 0, 0},
                                         {"B", ida_member(text_bytes("bravo"), IDA_PACKED, 1), IDA_PACKED, 1}};
    const bytes good = ida_archive(two);
    // Records begin after an 8-byte header: a 4-byte magic and a u32 at offset 4. Each record
    // holds its length, the member offset at +4, the size at +8, a name length byte at +44 and the
    // name at +45.
    const size_t r0 = 8;  // the first record
    auto with = [&](size_t at, int width, uint32_t v) { return patched(good, at, width, v); };
    auto named = [&](const std::string& name) {
        std::vector<ida_record> r = two;
        r[0].name = name;
        return ida_archive(r);
    };
    const std::map<std::string, bytes> both = {{"A.TXT", text_bytes("alpha")}, {"B", text_bytes("bravo")}};
    const std::map<std::string, bytes> none;
    // Used by the rows that move the first member's end to the file's end or one byte past it.
    const uint32_t first_offset = ida_member_offset(two, 0);
    const std::vector<rule_row> rows = {
        {"two records", good, ERR_OK, both},
        {"header value 0x11400", with(4, 4, 0x11400), ERR_OK, both},
        {"header value 0x11401", with(4, 4, 0x11401), NO, none},
        {"no magic", with(0, 1, 'Y'), NO, none},
        {"63 bytes", bytes(good.begin(), good.begin() + 63), NO, none},
        {"a directory of one record length 0", [] { bytes b; put_str(b, std::string("XAF\0", 4)); put_u32le(b, 0);
                                                    // A header with a single record of length 0, padded
                                                    // to the 64 bytes the "63 bytes" row shows is the
                                                    // least accepted.
                                                    put_u32le(b, 0); b.resize(64); return b; }(), NO, none},
        {"a record of 47 bytes", with(r0, 4, 47), NO, none},
        {"a record length that is not L + 47", with(r0, 4, 47 + 6), NO, none},
        {"a record as long as what remains", with(r0, 4, (uint32_t)good.size() - 8), NO, none},
        {"a member offset at the name length byte", with(r0 + 4, 4, 8 + 44), NO, none},
        {"a member offset at the name", with(r0 + 4, 4, 8 + 45), NO, none},
        {"a member offset inside the name", with(r0 + 4, 4, 8 + 46), ERR_OK,
         {{"A.TXT", bytes(good.begin() + 54, good.begin() + 59)}, {"B", text_bytes("bravo")}}},
        {"size 0", with(r0 + 8, 4, 0), NO, none},
        {"a member past the window", with(r0 + 8, 4, (uint32_t)good.size() - first_offset + 1), NO, none},
        {"a member to the end of the window", with(r0 + 8, 4, (uint32_t)good.size() - first_offset), ERR_OK,
         {{"A.TXT", bytes(good.begin() + first_offset, good.end())}, {"B", text_bytes("bravo")}}},
        {"an offset near 2^32", with(r0 + 4, 4, 0xFFFFFFF0), NO, none},
        {"name length 0", with(r0 + 44, 1, 0), NO, none},
        {"a backslash", named("X\\A.TXT"), NO, none},
        {"a slash", named("X/A.TXT"), NO, none},
        {"a drive", named("C:A.TXT"), NO, none},
        {"a control byte", named("A\x1F"), NO, none},
        {"two dots", named("A.B.C"), ERR_OK, {{"A.B.C", text_bytes("alpha")}, {"B", text_bytes("bravo")}}},
    };
    // The rows tell the limits: header values above 0x11400 are refused; for "A.TXT" (L = 5) the
    // record length must be 52; and offsets pointing at the record's name length byte or its
    // name's first byte are refused while one byte further is accepted.
    expect_verdicts(p, "RULES.IDA", rows);
    // Five bytes is the least a packed run-length member may have.
    std::vector<ida_record> tiny = {{"T", bytes(4, 0), IDA_PACKED | IDA_RLE, 0}};
    EXPECT_EQ(p->is_supported(dir.write("TINY.IDA", ida_archive(tiny)), 0, host.cb()), NO);
    tiny[0].stored.push_back(0);
    EXPECT_EQ(p->is_supported(dir.write("TINY.IDA", ida_archive(tiny)), 0, host.cb()), ERR_OK);
}

TEST_F(ida, extract_shortcut_reads_flags_and_seed) {
    const bytes data = varied(4000);
    // Flags 25 and seed 0x800000C3, which is 2147483843 unsigned or -2147483453 signed; its low
    // byte 0xC3 is 195.
    const uint32_t flags = IDA_PACKED | IDA_ADD | IDA_NOT;
    const std::vector<ida_record> records = {{"S", ida_member(data, flags, 0x800000C3), flags, 0x800000C3},
                                             {"Z", ida_member(data, IDA_PACKED | IDA_XOR, 0), IDA_PACKED | IDA_XOR, 0}};
    const std::string archive = dir.write("TAILS.IDA", ida_archive(records));
    const int s_at = (int)ida_member_offset(records, 0), s_size = (int)records[0].stored.size();
    const int z_at = (int)ida_member_offset(records, 1), z_size = (int)records[1].stored.size();
    struct {
        const char* what;
        int offset, size;
        std::string tail;
        ERRCODE expected;
        bytes member;
    } rows[] = {
        {"its tail", s_at, s_size, "C\n25\n2147483843\n", ERR_OK, data},
        {"without the last LF", s_at, s_size, "C\n25\n2147483843", ERR_OK, data},
        {"the seed written signed", s_at, s_size, "C\n25\n-2147483453\n", ERR_OK, data},
        {"only the low byte of the seed counts", s_at, s_size, "C\n25\n195\n", ERR_OK, data},
        {"flags only: seed 0", z_at, z_size, "C\n18\n", ERR_OK, data},
        {"empty flags are 0: stored", z_at, z_size, "C\n\n7\n", ERR_OK,
         bytes(records[1].stored.begin(), records[1].stored.end())},
        {"four bytes", z_at, z_size, "C\n18", ERR_BAD_SHORTCUT, {}},
        {"a seed above 32 bits", s_at, s_size, "C\n25\n4294967296\n", ERR_BAD_SHORTCUT, {}},
        {"flags above 32 bits", s_at, s_size, "C\n4294967296\n1\n", ERR_BAD_SHORTCUT, {}},
        {"signed flags", s_at, s_size, "C\n-25\n1\n", ERR_BAD_SHORTCUT, {}},
        {"a third number", s_at, s_size, "C\n25\n1\n2\n", ERR_BAD_SHORTCUT, {}},
        {"another letter", s_at, s_size, "A\n25\n1\n", ERR_BAD_SHORTCUT, {}},
        {"a letter in the seed", s_at, s_size, "C\n25\n1x\n", ERR_BAD_SHORTCUT, {}},
        {"a window past the end", z_at, z_size + 1, "C\n18\n0\n", ERR_CORRUPT, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bytes out;
        EXPECT_EQ(p->extract_shortcut(archive, r.offset, r.size, r.tail, host.cb(), &out), r.expected);
        if (r.expected == ERR_OK) {
            EXPECT_EQ(out, r.member);
        }
    }
}

TEST_F(ida, extract_one_file_takes_the_first_record_of_the_name) {
    const std::string archive = dir.write(
        "TWICE.IDA", ida_archive({{"SAME", text_bytes("first"), 0, 0},
                                  {"same", ida_member(text_bytes("second"), IDA_PACKED, 3), IDA_PACKED, 3}}));
    // "same" differs from "SAME" only in case; the first record of the name must win.
    check_first_of_name(p, archive, text_bytes("first"), text_bytes("second"));
}

TEST_F(ida, truncated_or_damaged_archives_give_a_result_and_never_more) {
    // Truncating or damaging this archive must yield one of the listed codes and nothing beyond
    // what the archive holds.
    sweep(p,
          ida_archive({{"S", text_bytes("stored"), 0, 0},
                       {"P", ida_member(text_bytes("packed packed packed"), IDA_PACKED | IDA_ADD, 7), IDA_PACKED | IDA_ADD, 7},
                       {"R", ida_member(bytes(40, 'r'), IDA_PACKED | IDA_RLE | IDA_NOT, 1), IDA_PACKED | IDA_RLE | IDA_NOT, 1}}),
          {ERR_OK, ERR_NOT_SUPPORTED, ERR_CORRUPT, ERR_NO_MEMORY, ERR_INTERNAL, ERR_WRITE});
}

}  // namespace
