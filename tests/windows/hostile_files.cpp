// make_hostile_files DIR: archives for the Windows check's own cases (check_dlls.sh).
//
// Archives whose second member has a name that only Windows refuses: TGL PAK archives with a ':' or a device name,
// and path-entry archives (egodat) with a device name behind a byte that code page 932 reads as the first of two
// (0x81, 0xE0: on a system of another code page the separator after it splits) or with a superscript port number.
// The first member of every one is ONE.TXT holding "first member". DIR/members.txt lists, tab-separated, each
// archive's file name, its plug-in, that member's name and a folder the check makes in the output folder
// beforehand (so that the device behind it would be reached; empty for none).
//
// The cases of the walk below the output folder (member_walk_cases.h), which the archive tests run on Linux: an
// archive of each case for each of its writers, and DIR/walk.txt listing, tab-separated, the case, the archive's
// file name, its plug-in, the member's name, what the case places in the output folder first ("kind:path" items
// split by spaces, "-" for none; kind folder, file, folder-link, file-link or hard-link), the result on Windows
// (ERR_OK or the code's name) and every entry below the output folder afterwards ("path=what" items split by
// spaces; what is folder, link, or the text a file holds: first, second, old or kept). Names and paths are in code
// page 1252.
//
// And plain.dat, ONE.TXT first and a member "sub\two.txt" holding "second member", for an output folder that is a
// link.
//
// And far.pak, a HyPack archive made sparse (holes but for its few bytes) whose data area is 2 GiB + 16 bytes: its
// one member, FAR.BMP (a small bitmap), lies at the end of that area and the directory after it, both past 2 GiB;
// and edge.pak, the same up to a file of exactly 4 GiB - 1 bytes. They are left out where the file system cannot
// make sparse files.
//
// And nested.pak, a HyPack archive whose packed members are archives of other plug-ins: read through a member's
// shortcut text, each is the block the HyPack plug-in unpacked. DIR/nested.txt lists, tab-separated, each member's
// name and the plug-in that reads it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "archive_samples.h"
#include "chained_writer.h"
#include "low_writer.h"
#include "member_walk_cases.h"
#include "path_archive_writer.h"
#include "tglpak_writer.h"
#include "vmxhost.h"

namespace {

const char* standing_name(standing_kind kind) {
    switch (kind) {
    case standing_kind::folder: return "folder";
    case standing_kind::file: return "file";
    case standing_kind::folder_link: return "folder-link";
    case standing_kind::file_link: return "file-link";
    case standing_kind::hard_link: return "hard-link";
    }
    return "?";
}

// What an entry holds, in a word.
const char* entry_word(const std::string& shown) {
    const struct {
        const char* shown;
        const char* word;
    } words[] = {{WALK_FOLDER, "folder"}, {WALK_LINK, "link"}, {WALK_FIRST, "first"},
                 {WALK_SECOND, "second"}, {WALK_OLD, "old"},   {WALK_KEPT, "kept"}};
    for (const auto& w : words)
        if (shown == w.shown) return w.word;
    return "?";
}

// The cases' archives and DIR/walk.txt.
bool write_walk_cases(const std::string& dir) {
    FILE* list = fopen((dir + "/walk.txt").c_str(), "w");
    if (!list) return false;
    int k = 0;
    for (const walk_case& c : member_walk_cases()) {
        k++;
        // Tabs that follow each other are one separator to the shell's read: an empty field would vanish.
        std::string standing = c.standing.empty() ? "-" : "";
        for (const standing_entry& e : c.standing) {
            if (!standing.empty()) standing += ' ';
            standing += standing_name(e.kind);
            standing += ':' + e.path;
        }
        for (const walk_writer& w : member_walk_writers()) {
            const std::optional<walk_outcome>& windows =
                w.makes_folders ? c.windows_directory_member : c.windows_file_member;
            const walk_outcome& want = windows ? *windows : w.makes_folders ? c.directory_member : c.file_member;
            std::string entries;
            for (const auto& [path, shown] : want.entries) {
                if (!entries.empty()) entries += ' ';
                entries += path + "=" + entry_word(shown);
            }
            const std::string file = "walk-" + std::to_string(k) + "-" + w.plugin + ".arc";
            write_file(dir + "/" + file, w.archive(c.member));
            fprintf(list, "%s\t%s\t%s\t%s\t%s\t%s\t%s\n", c.what, file.c_str(), w.plugin, c.member.c_str(),
                    standing.c_str(), vmx::errcode_name(want.result).c_str(), entries.c_str());
        }
    }
    return fclose(list) == 0;
}

}  // namespace

namespace {

// The HyPack archive of one stored member at the end of a data area of `area` bytes, written sparse at path.
// False when the file system cannot: such a file would take gigabytes.
bool write_far_archive(const std::string& path, uint32_t area) {
    const bytes member = sample_bitmap_8bit();
    const uint32_t at = area - (uint32_t)member.size();
    bytes head;
    put_str(head, "HyPack");
    put_u8(head, 0);
    put_u8(head, 2);
    put_u32le(head, area);
    put_u32le(head, 1);
    bytes record;
    put_str(record, "FAR");
    record.resize(21, 0);
    put_str(record, "BMP");
    put_u32le(record, at);
    put_u32le(record, (uint32_t)member.size());
    put_u32le(record, (uint32_t)member.size());
    put_u32le(record, 0);
    const uint64_t directory = 16ull + area;
    const bool ok = write_sparse_file(path, directory + record.size(),
                                      {{0, head}, {16ull + at, member}, {directory, record}}) &&
                    mostly_holes(path);
    if (!ok) unlink(path.c_str());
    return ok;
}

// nested.pak and DIR/nested.txt.
bool write_nested_archive(const std::string& dir) {
    const struct {
        const char* name;
        const char* extension;
        const char* plugin;
        bytes archive;
    } inner[] = {
        {"pictures", "LOW", "low-arc", low_archive(sample_members())},
        {"hypack", "PAK", "kogadopak-arc",
         hypack_archive({{"README", "TXT", sample_text(), true}, {"CHART", "BMP", sample_bitmap_8bit(), false}})},
        {"bell", "DAT", "bluebelldat-arc", bluebell_archive({{sample_bitmap_8bit(), 0x0B}, {sample_text(), 0x00}})},
    };
    FILE* list = fopen((dir + "/nested.txt").c_str(), "w");
    if (!list) return false;
    std::vector<hypack_member> members;
    for (const auto& i : inner) {
        members.push_back({i.name, i.extension, i.archive, true});
        fprintf(list, "%s.%s\t%s\n", i.name, i.extension, i.plugin);
    }
    write_file(dir + "/nested.pak", hypack_archive(members));
    return fclose(list) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_hostile_files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0777);
    const std::string first_text = "first member";
    const bytes first(first_text.begin(), first_text.end());
    FILE* list = fopen((dir + "/members.txt").c_str(), "w");
    if (!list) return 1;
    // A device behind a colon, with spaces before it, or as a stem; a stream of another file.
    const char* const names[] = {"COM1:", "NUL:", "aux:1.txt", "CON :x", "ab:c", "LPT1:x.txt",
                                 "con",   "nul.txt", "Com1 .txt", "CONIN$", "lpt9"};
    int k = 0;
    for (const char* name : names) {
        const std::string file = "names-" + std::to_string(++k) + ".pak";
        write_file(dir + "/" + file, tglpak_archive({{"ONE.TXT", first}, {name, {1, 2, 3}}}));
        fprintf(list, "%s\ttglpak-arc\t%s\t\n", file.c_str(), name);
    }
    // A device behind a byte that code page 932 pairs with the separator after it; superscript port numbers.
    const struct {
        const char* folder;
        const char* name;
    } paths[] = {
        {"\x81", "\x81\\COM1"},   {"\x81", "\x81\\NUL"},      {"\xE0", "\xE0/con.txt"},
        {"", "COM\xB9"},          {"", "lpt\xB2.txt"},        {"", "sub\\LPT\xB3"},
    };
    k = 0;
    for (const auto& p : paths) {
        const std::string file = "paths-" + std::to_string(++k) + ".dat";
        write_file(dir + "/" + file, egodat_archive({{"ONE.TXT", first}, {p.name, {1, 2, 3}}}));
        fprintf(list, "%s\tegodat-arc\t%s\t%s\n", file.c_str(), p.name, p.folder);
    }
    const std::string second_text = "second member";
    write_file(dir + "/plain.dat", egodat_archive({{"ONE.TXT", first},
                                                   {"sub\\two.txt", bytes(second_text.begin(), second_text.end())}}));
    write_far_archive(dir + "/far.pak", 0x80000010u);
    // The directory's 40 bytes end the file at 4 GiB - 1.
    write_far_archive(dir + "/edge.pak", 0xFFFFFFFFu - 16 - 40);
    return fclose(list) == 0 && write_walk_cases(dir) && write_nested_archive(dir) ? 0 : 1;
}
