// Archives that reach past 2 GiB. Each is made sparse in the test's folder: the few bytes the format needs on
// either side of the 2 GiB mark, holes between them, so that a file of gigabytes takes next to no room and the
// plug-in reads only what the format asks for. The member past the mark is listed, extracted exactly, and its
// shortcut text reads back the same bytes.
#include <sys/stat.h>

#include "archive_test_util.h"
#include "bytestream.h"
#include "path_archive_writer.h"

namespace {

constexpr uint64_t GIB2 = 0x80000000ull;

struct far_archive {
    const char* plugin;
    std::string file_name;
    uint64_t size;
    std::vector<std::pair<uint64_t, bytes>> pieces;
    std::string member;  // the member that lies past 2 GiB, as the plug-in names it
    bytes content;       // its bytes as extracted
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
    }
};

TEST_F(past_2gib, members_past_the_mark_list_extract_and_read_back_through_their_shortcuts) {
    if (!sparse_files_work()) GTEST_SKIP() << "this file system cannot make sparse files";
    for (const far_archive& r : {typesdat_row(), kogadopak_row()}) expect_far_member_read(r);
}

}  // namespace
