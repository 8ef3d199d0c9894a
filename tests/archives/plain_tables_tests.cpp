// The plain offset-table archives (Accent DAT, Active PAK and PAK2, VFS, Mink ARC2): each format's
// directory rules as a table of cases, through the built plug-ins.
#include "directory_rules.h"
#include "plain_table_writer.h"

namespace {

// ONE.TXT holds 12 bytes and TWO.BIN 5, so the two members' data take 17 bytes in every format
// below.
archive_members two_members() { return {{"ONE.TXT", text_bytes("first member")}, {"TWO.BIN", {1, 2, 3, 4, 5}}}; }

// Copies the first n bytes; n must not exceed b's size.
bytes first_bytes(const bytes& b, size_t n) { return bytes(b.begin(), b.begin() + (long)n); }

// Accent DAT: records at 4 (offset 4..7, name 8..20), 21 (offset 21..24) and the end record at 38 (offset
// 38..41, name 42..54); the data from 55; 72 bytes in all.
TEST_F(directory_rules, accentdat) {
    const archive_members m = two_members();
    const bytes b = accentdat_archive(m);
    const archive_members dots = {{"A.B.C.D", {1}}, m[1]};
    const archive_members twelve = {{"ABCDEFGH.TXT", {1}}, m[1]};
    // These are the 17 bytes the second member gets when its offset is moved back to 55. A
    // member's size follows from the next record's offset, so ONE.TXT ends where it starts and
    // TWO.BIN runs on to the end record's 72.
    bytes both = m[0].data;
    both.insert(both.end(), m[1].data.begin(), m[1].data.end());
    // A count of 4 at 0 makes 4 records of 17 bytes from 4, which reach 72, the file's end. A
    // count of 0xF0F0F0F1 gives 4 + 17 x 0xF0F0F0F1 = 16 x 2^32 + 5 bytes, which is 5 in 32 bits.
    // An offset of 54 falls in the records, and 68 lies past the second member's 67. An appended
    // byte leaves the end record's 72 short of the 73-byte file.
    run("accentdat-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"two members at one offset, the first empty", patched(b, [](bytes& x) { set_u32(x, 21, 55); }), ERR_OK,
         {{"ONE.TXT", {}}, {"TWO.BIN", both}}},
        {"names with several dots", accentdat_archive(dots), ERR_OK, as_files(dots)},
        {"a name of 12 characters", accentdat_archive(twelve), ERR_OK, as_files(twelve)},
        {"a name of 13 characters", accentdat_archive({{"ABCDEFGHI.TXT", {1}}, m[1]}), NO, {}},
        {"24 bytes", first_bytes(b, 24), NO, {}},
        {"one record", patched(b, [](bytes& x) { set_u32(x, 0, 1); }), NO, {}},
        {"a directory reaching the end", patched(b, [](bytes& x) { set_u32(x, 0, 4); }), NO, {}},
        {"a count whose directory wraps to 5 bytes in 32 bits", patched(b, [](bytes& x) { set_u32(x, 0, 0xF0F0F0F1); }),
         NO, {}},
        {"an offset inside the directory", patched(b, [](bytes& x) { set_u32(x, 4, 54); }), NO, {}},
        {"offsets decreasing", patched(b, [](bytes& x) { set_u32(x, 4, 68); }), NO, {}},
        {"an end record short of the end", with_byte_appended(b), NO, {}},
        {"an end record with a name", patched(b, [](bytes& x) { set_u8(x, 42, 'X'); }), NO, {}},
        {"an empty name", patched(b, [](bytes& x) { set_u8(x, 8, 0); }), NO, {}},
        {"a directory part", accentdat_archive({{"D\\X", {1}}}), NO, {}},
    });
}

// Active PAK2: records at 2 (base 2..9, extension 10..12, zero 13, offset 14..17), 18 (offset 30) and the end
// record at 34 (offset 46); the data from 50; 67 bytes in all.
TEST_F(directory_rules, activepak2) {
    const archive_members m = two_members();
    const bytes b = activepak2_archive(m);
    // Names are an 8-byte base and a 3-byte extension, padded with spaces, so "READ.ME" is stored
    // as "READ" and four spaces, then "ME" and a space. Sizes follow from the next offset: moving
    // the second offset at 30 to 50 makes it equal to the first, and 67 puts a member's start on
    // the end record's offset. An appended byte leaves that end offset of 67 short of the file.
    run("activepak2-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"a base READ and four spaces, an extension ME and a space", activepak2_archive({{"READ.ME", {1}}, m[1]}),
         ERR_OK, {{"READ.ME", {1}}, {"TWO.BIN", m[1].data}}},
        {"an extension of three spaces", activepak2_archive({{"README", {1}}, m[1]}), ERR_OK,
         {{"README", {1}}, {"TWO.BIN", m[1].data}}},
        {"a base of 8 characters", activepak2_archive({{"ABCDEFGH.TXT", {1}}}), ERR_OK, {{"ABCDEFGH.TXT", {1}}}},
        {"33 bytes", first_bytes(activepak2_archive({{"A", {1, 2}}}), 33), NO, {}},
        {"a base padded with zero bytes", patched(b, [](bytes& x) { set_str(x, 2, std::string("ONE\0\0\0\0\0", 8)); }),
         NO, {}},
        {"a base starting with a space", patched(b, [](bytes& x) { set_u8(x, 2, ' '); }), NO, {}},
        {"a zero byte in an extension", patched(b, [](bytes& x) { set_u8(x, 11, 0); }), NO, {}},
        {"a control byte in a base", patched(b, [](bytes& x) { set_u8(x, 3, 0x1F); }), NO, {}},
        {"the byte after the extension set", patched(b, [](bytes& x) { set_u8(x, 13, 1); }), NO, {}},
        {"one record", patched(b, [](bytes& x) { set_u16(x, 0, 1); }), NO, {}},
        {"a directory reaching the end", patched(b, [](bytes& x) { set_u16(x, 0, 5); }), NO, {}},
        {"an offset inside the directory", patched(b, [](bytes& x) { set_u32(x, 14, 49); }), NO, {}},
        {"offsets not rising", patched(b, [](bytes& x) { set_u32(x, 30, 50); }), NO, {}},
        {"a member starting at the end", patched(b, [](bytes& x) { set_u32(x, 30, 67); }), NO, {}},
        {"an end record short of the end", with_byte_appended(b), NO, {}},
    });
}

// VFS: records at 16 (name 16..27, offset 35..38, size 39..42) and 48 (offset 67..70, size 71..74); the data
// from 80; 97 bytes in all.
TEST_F(directory_rules, vfs) {
    const archive_members m = two_members();
    const bytes b = vfs_archive(m);
    const archive_members twelve = {{"ABCDEFGH.TXT", {1}}, m[1]};
    // Each record carries its own offset and size, and a byte after the members is accepted. A
    // size of 0xFFFFFFF0 for TWO.BIN at 92 sums to 2^32 + 76, which is 76 in 32 bits and would
    // look inside the 97-byte file. An offset of 79 lands in the directory, which ends at 80.
    run("vfs-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"a name of 12 characters, whole", vfs_archive(twelve), ERR_OK, as_files(twelve)},
        {"members in another order", patched(b, [](bytes& x) {
             // Swaps the two records' data: ONE.TXT now names the 5 bytes at 92 and TWO.BIN the 12
             // at 80, so the records need not follow the data's order.
             set_u32(x, 35, 92);
             set_u32(x, 39, 5);
             set_u32(x, 67, 80);
             set_u32(x, 71, 12);
         }),
         ERR_OK, {{"ONE.TXT", m[1].data}, {"TWO.BIN", m[0].data}}},
        {"bytes after the members", with_byte_appended(b), ERR_OK, as_files(m)},
        {"15 bytes", first_bytes(b, 15), NO, {}},
        {"another start", patched(b, [](bytes& x) { set_u8(x, 1, 'X'); }), NO, {}},
        {"an empty directory", patched(b, [](bytes& x) { set_u32(x, 8, 0); }), NO, {}},
        {"a directory off the record grid", patched(b, [](bytes& x) { set_u32(x, 8, 48); }), NO, {}},
        {"a directory reaching the end", patched(b, [](bytes& x) { set_u32(x, 8, 96); }), NO, {}},
        {"size 0", patched(b, [](bytes& x) { set_u32(x, 39, 0); }), NO, {}},
        {"an offset inside the directory", patched(b, [](bytes& x) { set_u32(x, 35, 79); }), NO, {}},
        {"a member running past the end", cut(b, 1), NO, {}},
        {"a size that wraps offset + size", patched(b, [](bytes& x) { set_u32(x, 71, 0xFFFFFFF0); }), NO, {}},
        {"an empty name", patched(b, [](bytes& x) { set_u8(x, 16, 0); }), NO, {}},
        {"two dots", vfs_archive({{"A.B.C", {1}}}), NO, {}},
    });
}

// Active PAK: the offset table at 4 (offsets at 8, 16 and the end entry's at 24), the name table at 28 (base
// 28..35, extension 36..38, zero 39, size 40..43; the second entry's size at 56; the end entry at 60..75); the
// data from 76, TWO.BIN first; 93 bytes in all.
TEST_F(directory_rules, activepak) {
    const archive_members m = two_members();
    const bytes b = activepak_archive(m);
    // Offsets come from the offset table and sizes from the name table. Pointing TWO.BIN's offset
    // at 16 to 81 makes it read the first 5 bytes of ONE.TXT, and this overlap is accepted.
    // ONE.TXT starts at 81, so a size of 13 reaches 94 of the 93-byte file. 0xFFFFFFF0 sums to
    // 2^32 + 65, which is 65 in 32 bits. Bytes written into the end entry's name are not checked.
    run("activepak-arc", {
        {"two members, stored in another order", b, ERR_OK, as_files(m)},
        {"a base READ and four spaces, an extension ME and a space", activepak_archive({{"READ.ME", {1}}, m[1]}),
         ERR_OK, {{"READ.ME", {1}}, {"TWO.BIN", m[1].data}}},
        {"an extension of three spaces", activepak_archive({{"README", {1}}}), ERR_OK, {{"README", {1}}}},
        {"the end entry's name not read", patched(b, [](bytes& x) { set_str(x, 60, "\x01\x02"); }), ERR_OK, as_files(m)},
        {"members sharing data", patched(b, [](bytes& x) { set_u32(x, 16, 81); }), ERR_OK,
         {{"ONE.TXT", m[0].data}, {"TWO.BIN", bytes(m[0].data.begin(), m[0].data.begin() + 5)}}},
        {"27 bytes", first_bytes(b, 27), NO, {}},
        {"a base padded with zero bytes", patched(b, [](bytes& x) { set_str(x, 28, std::string("ONE\0\0\0\0\0", 8)); }),
         NO, {}},
        {"a base starting with a space", patched(b, [](bytes& x) { set_u8(x, 28, ' '); }), NO, {}},
        {"the byte after the extension set", patched(b, [](bytes& x) { set_u8(x, 39, 1); }), NO, {}},
        {"one entry", patched(b, [](bytes& x) { set_u16(x, 2, 1); }), NO, {}},
        {"tables reaching the end", patched(b, [](bytes& x) { set_u16(x, 2, 4); }), NO, {}},
        {"an end entry short of the end", with_byte_appended(b), NO, {}},
        {"size 0", patched(b, [](bytes& x) { set_u32(x, 40, 0); }), NO, {}},
        {"an offset inside the tables", patched(b, [](bytes& x) { set_u32(x, 8, 75); }), NO, {}},
        {"a member running past the end", patched(b, [](bytes& x) { set_u32(x, 40, 13); }), NO, {}},
        {"a size that wraps offset + size", patched(b, [](bytes& x) { set_u32(x, 40, 0xFFFFFFF0); }), NO, {}},
    });
}

// Mink ARC2: the header (size at 8, X 12, D 16, S 20, Y 24, P 28, Q 32, N 36), records at 48 (name 48..63,
// offset 64, size 68) and 76 (offset 92, size 96); the data area from 104; 121 bytes in all.
TEST_F(directory_rules, minkarc2) {
    const archive_members m = two_members();
    const bytes b = minkarc2_archive(m);
    // Offsets count from the data area at 104. The second member, at 12 with 5 bytes, ends at 17,
    // the data's end, so an offset of 17 leaves nothing and a size of 6 reaches 18. A 16-character
    // name fills its 16-byte field with no terminator. An extra 28 directory bytes, one record's
    // worth, are accepted; 1 is off the 28-byte grid. An appended byte leaves the size stored at 8
    // one short of the file.
    run("minkarc2-arc", {
        {"two members", b, ERR_OK, as_files(m)},
        {"a directory longer than its records", minkarc2_archive(m, 28), ERR_OK, as_files(m)},
        {"47 bytes", first_bytes(b, 47), NO, {}},
        {"another start", patched(b, [](bytes& x) { set_u8(x, 0, 'B'); }), NO, {}},
        {"a header size other than 48", patched(b, [](bytes& x) { set_u32(x, 4, 44); }), NO, {}},
        {"an archive size one byte short", with_byte_appended(b), NO, {}},
        {"X + Y not the directory's start", patched(b, [](bytes& x) { set_u32(x, 12, 41); }), NO, {}},
        {"X + Y that wraps to the directory's start",
         patched(b, [](bytes& x) {
             // X at 12 plus Y at 24 must give the directory's start: 0xFFFFFFF0 + 64 is 2^32 + 48,
             // so in 32 bits it would match 48.
             set_u32(x, 12, 0xFFFFFFF0);
             set_u32(x, 24, 64);
         }),
         NO, {}},
        {"a directory off the record grid", minkarc2_archive(m, 1), NO, {}},
        {"a directory too small for its records", patched(b, [](bytes& x) { set_u32(x, 36, 3); }), NO, {}},
        {"P + D not the data's start", patched(b, [](bytes& x) { set_u32(x, 32, 103); }), NO, {}},
        {"N of 0", patched(b, [](bytes& x) { set_u32(x, 36, 0); }), NO, {}},
        {"a name without its terminator", minkarc2_archive({{"ABCDEFGHIJKL.TXT", {1}}}), NO, {}},
        {"an empty name", patched(b, [](bytes& x) { set_u8(x, 48, 0); }), NO, {}},
        {"size 0", patched(b, [](bytes& x) { set_u32(x, 68, 0); }), NO, {}},
        {"an offset at the data's end", patched(b, [](bytes& x) { set_u32(x, 92, 17); }), NO, {}},
        {"a member running past the data", patched(b, [](bytes& x) { set_u32(x, 96, 6); }), NO, {}},
        {"a size that wraps offset + size", patched(b, [](bytes& x) { set_u32(x, 96, 0xFFFFFFF0); }), NO, {}},
        {"a directory part", minkarc2_archive({{"D\\X", {1}}}), NO, {}},
    });
}

}  // namespace
