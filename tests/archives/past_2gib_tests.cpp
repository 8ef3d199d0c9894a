// Archives that reach past 2 GiB. Each is made sparse in the test's folder: the few bytes the format needs on
// either side of the 2 GiB mark, holes between them, so that a file of gigabytes takes next to no room and the
// plug-in reads only what the format asks for. The member past the mark is listed, extracted exactly, and its
// shortcut text reads back the same bytes.
#include <sys/stat.h>

#include "archive_test_util.h"
#include "bytestream.h"
#include "fpa_writer.h"
#include "name12_writer.h"
#include "path_archive_writer.h"
#include "plain_table_writer.h"
#include "record24_writer.h"
#include "short_entry_writer.h"
#include "table_archive_writer.h"

namespace {

constexpr uint64_t GIB2 = 0x80000000ull;

struct far_archive {
    const char* plugin;
    std::string file_name;
    uint64_t size;
    std::vector<std::pair<uint64_t, bytes>> pieces;
    std::string member;  // the member that lies past 2 GiB, as the plug-in names it
    bytes content;       // its bytes as extracted
    std::vector<std::pair<std::string, bytes>> beside = {};  // files written beside it: a companion directory
};

const bytes FAR_TEXT = text_bytes("the member past 2 GiB\n");

// typesdat: a chain of records, each a u32 size, a u32, then its data; a first member of 2 GiB of zeros puts
// the second record past the mark.
far_archive typesdat_row() {
    bytes second = le32((uint32_t)FAR_TEXT.size());
    append(second, le32(0));
    append(second, FAR_TEXT);
    append(second, le32(0));
    return {"typesdat-arc", "FAR.DAT", 8 + GIB2 + second.size(), {{0, le32((uint32_t)GIB2)}, {8 + GIB2, second}},
            "FAR-00002", FAR_TEXT};
}

// kogadopak: a data area of 2 GiB + 16 bytes, the member at its end, and the directory after it.
far_archive kogadopak_row() {
    const uint32_t area = (uint32_t)GIB2 + 16;
    bytes head = text_bytes("HyPack");
    head.push_back(0);
    head.push_back(2);
    append(head, le32(area));
    append(head, le32(1));
    const uint32_t at = area - (uint32_t)FAR_TEXT.size();
    bytes record(24, 0);
    set_str(record, 0, "FAR");
    set_str(record, 21, "TXT");
    append(record, le32(at));
    append(record, le32((uint32_t)FAR_TEXT.size()));
    append(record, le32((uint32_t)FAR_TEXT.size()));
    append(record, le32(0));
    return {"kogadopak-arc", "FAR.PAK", 16ull + area + record.size(),
            {{0, head}, {16ull + at, FAR_TEXT}, {16ull + area, record}}, "FAR.TXT", FAR_TEXT};
}

// The first n bytes of a writer's archive: its header and directory, without the member data that follows.
bytes head_of(const bytes& archive, size_t n) { return bytes(archive.begin(), archive.begin() + n); }

const uint32_t FAR_SIZE = (uint32_t)FAR_TEXT.size();

// elfarc3: one record at the start, its member at 2 GiB, the gap before it unused.
far_archive elfarc3_row() {
    bytes head = head_of(elfarc3_archive({{"FAR.TXT", FAR_TEXT}}), 28);
    set_u32(head, 20, (uint32_t)GIB2);
    return {"elfarc3-arc", "FAR.ARC", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}

// war: the member at 2 GiB and the scrambled directory after it.
far_archive war_row() {
    const uint32_t directory = (uint32_t)GIB2 + FAR_SIZE;
    bytes head = text_bytes("WARC 1.0");
    append(head, le32(directory));
    bytes record(16, 0);
    set_str(record, 0, "FAR.TXT");
    append(record, le32((uint32_t)GIB2));
    append(record, le32(FAR_SIZE));
    for (size_t i = 0; i < record.size(); i++) record[i] ^= WAR_TEST_KEY[i & 1];
    return {"war-arc", "FAR.WAR", directory + 24ull, {{0, head}, {GIB2, FAR_TEXT}, {directory, record}}, "FAR.TXT",
            FAR_TEXT};
}

// had: two members from 2 GiB on and the directory after them, found from the end; the marked form, so that
// the scan stops at its mark whatever the data's bytes.
far_archive had_row() {
    const bytes next = text_bytes("next\n");
    bytes tail = had_archive({{"FAR.TXT", FAR_TEXT}, {"NEXT.TXT", next}}, true);
    // Each offset follows the data, the mark, its separator and its name.
    const size_t first = FAR_SIZE + next.size() + 2 + 1 + 7, second = first + 4 + 1 + 8;
    set_u32(tail, first, (uint32_t)GIB2);
    set_u32(tail, second, (uint32_t)GIB2 + FAR_SIZE);
    return {"had-arc", "FAR.HAD", GIB2 + tail.size(), {{GIB2, tail}}, "FAR.TXT", FAR_TEXT};
}

// doarc: the first member starts where the directory ends, so a first member of nearly 2 GiB, never read, puts
// the second at the mark; offsets count 16 bytes and the last member runs to the end, so it holds its padding.
far_archive doarc_row() {
    const bytes held = doarc_held({{"FAR.TXT", FAR_TEXT}})[0].data;
    bytes head = head_of(doarc_archive({{"FILL.DAT", bytes(16)}, {"FAR.TXT", FAR_TEXT}}), 48);
    set_u32(head, 28, (uint32_t)(GIB2 / 16));
    set_u32(head, 44, (uint32_t)((GIB2 + held.size()) / 16));
    return {"doarc-arc", "FAR.ARC", GIB2 + held.size(), {{0, head}, {GIB2, held}}, "FAR.TXT", held};
}

// doarc3 and doarc2: the records from 2, the one member at 2 GiB, the terminator at its end.
far_archive name12_row(const char* plugin, const bytes& archive) {
    bytes head = head_of(archive, 34);
    set_u32(head, 14, (uint32_t)GIB2);
    set_u32(head, 30, (uint32_t)GIB2 + FAR_SIZE);
    return {plugin, "FAR.ARC", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}
far_archive doarc3_row() { return name12_row("doarc3-arc", doarc3_archive({{"FAR.TXT", FAR_TEXT}})); }
far_archive doarc2_row() { return name12_row("doarc2-arc", doarc2_archive({{"FAR.TXT", FAR_TEXT}})); }

// accentdat: the one member at 2 GiB, the end record at the archive's end.
far_archive accentdat_row() {
    bytes head = head_of(accentdat_archive({{"FAR.TXT", FAR_TEXT}}), 38);
    set_u32(head, 4, (uint32_t)GIB2);
    set_u32(head, 21, (uint32_t)GIB2 + FAR_SIZE);
    return {"accentdat-arc", "FAR.DAT", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}

// activepak2: the one member at 2 GiB, the end record at the archive's end.
far_archive activepak2_row() {
    bytes head = head_of(activepak2_archive({{"FAR.TXT", FAR_TEXT}}), 34);
    set_u32(head, 14, (uint32_t)GIB2);
    set_u32(head, 30, (uint32_t)GIB2 + FAR_SIZE);
    return {"activepak2-arc", "FAR.PAK", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}

// vfs: the one record's member at 2 GiB.
far_archive vfs_row() {
    bytes head = head_of(vfs_archive({{"FAR.TXT", FAR_TEXT}}), 48);
    set_u32(head, 16 + 19, (uint32_t)GIB2);
    return {"vfs-arc", "FAR.VFS", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}

// activepak: the offset table's member at 2 GiB, its end entry at the archive's end.
far_archive activepak_row() {
    bytes head = head_of(activepak_archive({{"FAR.TXT", FAR_TEXT}}), 52);
    set_u32(head, 8, (uint32_t)GIB2);
    set_u32(head, 16, (uint32_t)GIB2 + FAR_SIZE);
    return {"activepak-arc", "FAR.PAK", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}

// minkarc2: the header at 0, the directory from 2 GiB and the data area after it.
far_archive minkarc2_row() {
    const bytes archive = minkarc2_archive({{"FAR.TXT", FAR_TEXT}});
    bytes head = head_of(archive, 48);
    const bytes rest(archive.begin() + 48, archive.end());
    set_u32(head, 8, (uint32_t)(GIB2 + rest.size()));
    set_u32(head, 24, (uint32_t)GIB2 - 40);  // X (40) + Y = the directory's start
    set_u32(head, 28, (uint32_t)GIB2);
    set_u32(head, 32, (uint32_t)GIB2 + 28);
    return {"minkarc2-arc", "FAR.ARC", GIB2 + rest.size(), {{0, head}, {GIB2, rest}}, "FAR.TXT", FAR_TEXT};
}

// fpa: the header at 0, the packed directory block from 2 GiB, the data after it.
far_archive fpa_row() {
    const bytes archive = fpa_archive({{"FAR.TXT", FAR_TEXT}});
    bytes head = head_of(archive, 16);
    const bytes rest(archive.begin() + 16, archive.end());
    set_u32(head, 4, (uint32_t)GIB2);
    set_u32(head, 8, (uint32_t)GIB2 + (uint32_t)(rest.size() - FAR_SIZE));
    set_u32(head, 12, (uint32_t)(GIB2 + rest.size()));
    return {"fpa-arc", "FAR.FPA", GIB2 + rest.size(), {{0, head}, {GIB2, rest}}, "FAR.TXT", FAR_TEXT};
}

// elfarc: the table ends at its first record of zeros, and the first member's offset, on the 20-byte grid of
// the table, marks where the data starts: at the first such place past 2 GiB.
far_archive elfarc_row() {
    const uint32_t at = 16 + 20 * (uint32_t)((GIB2 - 16 + 19) / 20);
    short_archive_options o;
    o.edit = [&](bytes& plain) { set_u32(plain, 14, at); };
    const bytes head = head_of(elfarc_archive({{"FAR.TXT", FAR_TEXT}}, o), 36);
    return {"elfarc-arc", "FAR.ARC", (uint64_t)at + FAR_SIZE, {{0, head}, {at, FAR_TEXT}}, "FAR.TXT",
            FAR_TEXT};
}

// elfdat3, silkysdat2: the scrambled table's offset, counted from the data's start, is 2 GiB.
far_archive counted20_row(const char* plugin, uint32_t data_start,
                          bytes (*archive)(const archive_members&, const short_archive_options&)) {
    short_archive_options o;
    o.edit = [](bytes& plain) { set_u32(plain, 14, (uint32_t)GIB2); };
    const bytes head = head_of(archive({{"FAR.TXT", FAR_TEXT}}, o), data_start);
    return {plugin, "FAR.DAT", data_start + GIB2 + FAR_SIZE, {{0, head}, {data_start + GIB2, FAR_TEXT}}, "FAR.TXT",
            FAR_TEXT};
}
far_archive elfdat3_row() { return counted20_row("elfdat3-arc", elfdat2_data_start(1), elfdat3_archive); }
far_archive silkysdat2_row() { return counted20_row("silkysdat2-arc", silkysdat2_data_start(1), silkysdat2_archive); }

// silkysdat3: the plain table's member at 2 GiB.
far_archive silkysdat3_row() {
    short_archive_options o;
    o.edit = [](bytes& plain) { set_u32(plain, 15, (uint32_t)GIB2); };
    const bytes head = head_of(silkysdat3_archive({{"FAR.TXT", FAR_TEXT}}, o), silkysdat3_data_start(1));
    return {"silkysdat3-arc", "FAR.DAT", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}

// escudedat: the one member starts at 2 GiB, after the table, and ends at the archive's end; numbered.
far_archive escudedat_row() {
    bytes head = head_of(escude_archive({FAR_TEXT}), 20);
    set_u32(head, 8, (uint32_t)GIB2);
    return {"escudedat-arc", "FAR.DAT", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR-00001", FAR_TEXT};
}

// customta: the one entry's member at 2 GiB.
far_archive customta_row() {
    bytes head = head_of(fklib_archive({{"FAR.TXT", FAR_TEXT}}), 40);
    set_u32(head, 32, (uint32_t)GIB2);
    return {"customta-arc", "FAR.DAT", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT};
}

// bid: a swapped member 2 GiB after the directory: its shortcut carries the tail, and ExtractShortcut restores
// the window past the mark.
far_archive bid_row() {
    const bytes swapped = nibble_swapped(FAR_TEXT);
    bytes head = head_of(bid_archive({{"FAR.SIN", swapped}}), 32);
    set_u32(head, 24, (uint32_t)GIB2);
    return {"bid-arc", "FAR.BID", 32 + GIB2 + FAR_SIZE, {{0, head}, {32 + GIB2, swapped}}, "FAR.SIN", FAR_TEXT};
}

// fgf: the numbered layout's one slot names a member at 2 GiB.
far_archive fgf_row() {
    bytes head = head_of(fgf_numbered_archive({FAR_TEXT}), 6156);
    set_u32(head, 16, (uint32_t)GIB2);
    return {"fgf-arc", "FAR.FGF", GIB2 + FAR_SIZE, {{0, head}, {GIB2, FAR_TEXT}}, "FAR-00001", FAR_TEXT};
}

// blackpkgdat: the ".LST" beside the archive names a member at 2 GiB.
far_archive blackpkgdat_row() {
    bytes directory = blackpkg_archive({{"FAR.TXT", FAR_TEXT}}).directory;
    set_u32(directory, 14, (uint32_t)GIB2);
    return {"blackpkgdat-arc", "FAR.DAT", GIB2 + FAR_SIZE, {{GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT,
            {{"FAR.LST", directory}}};
}

// jastdat: the ".HED" beside the archive: the member at 2 GiB, the end record at the archive's end.
far_archive jastdat_row() {
    bytes directory = jast_archive("FAR.DAT", {{"FAR.TXT", FAR_TEXT}}).directory;
    set_u32(directory, 32, (uint32_t)GIB2);
    set_u32(directory, 52, (uint32_t)GIB2 + FAR_SIZE);
    return {"jastdat-arc", "FAR.DAT", GIB2 + FAR_SIZE, {{GIB2, FAR_TEXT}}, "FAR.TXT", FAR_TEXT,
            {{"FAR.HED", directory}}};
}

class past_2gib : public archive_test {
protected:
    // Whether this folder's file system keeps holes: a 3 GiB file of one written byte must take next to no room.
    bool sparse_files_work() {
        const std::string probe = sparse_file(dir, "probe", 3 * (GIB2 / 2), {{3 * (GIB2 / 2) - 1, {1}}});
        struct stat st;
        const bool sparse = !probe.empty() && stat(probe.c_str(), &st) == 0 && (uint64_t)st.st_blocks * 512 < GIB2;
        if (!probe.empty()) unlink(probe.c_str());
        return sparse;
    }

    // The bytes a viewer reads through the shortcut text at path: the stream resolves it as any plug-in's does,
    // with the host's reader for a text with a tail.
    bytes read_through_shortcut(const std::string& path) {
        bytestream s(host.cb());
        if (!s.open_file_resolve(path.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE)) return {};
        bytes b(s.size());
        b.resize(s.read(b.data(), (uint32_t)b.size()));
        return b;
    }

    void expect_far_member_read(const far_archive& r) {
        SCOPED_TRACE(r.plugin);
        vmx::plugin* p = plugin(r.plugin);
        ASSERT_TRUE(p);
        for (const auto& [name, data] : r.beside) dir.write(name, data);
        const std::string file = sparse_file(dir, r.file_name, r.size, r.pieces);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(p->is_supported(file, 0, host.cb()), ERR_OK);

        host.cb()->flags = CB_WRITE_SHORTCUTS;
        extraction links = extract_all(p, file);
        host.cb()->flags = 0;
        EXPECT_EQ(links.result, ERR_OK);
        ASSERT_TRUE(links.files.count(r.member)) << "not listed: " << r.member;
        EXPECT_EQ(read_through_shortcut(links.out_dir + r.member), r.content);

        extraction one = extract_one(p, file, r.member);
        EXPECT_EQ(one.result, ERR_OK);
        EXPECT_EQ(one.files, (std::map<std::string, bytes>{{r.member, r.content}}));
        unlink(file.c_str());
        for (const auto& beside : r.beside) unlink(dir.file(beside.first).c_str());
    }
};

TEST_F(past_2gib, members_past_the_mark_list_extract_and_read_back_through_their_shortcuts) {
    if (!sparse_files_work()) GTEST_SKIP() << "this file system cannot make sparse files";
    for (const far_archive& r :
         {typesdat_row(), kogadopak_row(), elfarc3_row(), war_row(), had_row(), doarc_row(), doarc3_row(), doarc2_row(),
          accentdat_row(), activepak2_row(), vfs_row(), activepak_row(), minkarc2_row(), fpa_row(), elfarc_row(),
          elfdat3_row(), silkysdat2_row(), silkysdat3_row(), escudedat_row(), customta_row(), bid_row(), fgf_row(),
          blackpkgdat_row(), jastdat_row()})
        expect_far_member_read(r);
}

}  // namespace
