// The cases of the walk below the output folder (walk_member_path), shared by both targets: an archive whose first
// member is ONE.TXT ("first member") and whose second ("second member") has the case's name, extracted into an
// output folder where the case has placed folders, files and links first. Each case runs through a file member
// (kogadopak-arc, whose members' folders must exist) and through directory members (egodat-arc, sognadat-arc and
// typesdat2-arc, which make them). The archive tests run the cases on Linux (untrusted_archives_tests.cpp);
// tests/windows/hostile_files.cpp writes them for the Windows check, which runs them under wine.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plugin_api.h"
#include "test_files.h"

// What a case places in the output folder before the extraction, in the order given. The output folder stands in a
// box beside a folder elsewhere (empty) and a file elsewhere ("keep me"): the links lead to those, and a hard link
// is a second name of the file elsewhere. A link to a folder stands for a junction (wine shows it as a reparse
// point).
enum class standing_kind { folder, file, folder_link, file_link, hard_link };
struct standing_entry {
    std::string path;  // below the output folder, '/' between levels
    standing_kind kind;
};

// The texts of the files, and what an entry that is no file shows instead.
constexpr char WALK_FIRST[] = "first member";
constexpr char WALK_SECOND[] = "second member";
constexpr char WALK_OLD[] = "old contents";  // a file the case placed
constexpr char WALK_KEPT[] = "keep me";      // the file elsewhere
constexpr char WALK_FOLDER[] = "<folder>";
constexpr char WALK_LINK[] = "<link>";

// An extraction's result and every entry below the output folder afterwards, '/' between levels: a folder, a
// link, or a file's text. Extracting the second member by name leaves the same less ONE.TXT.
struct walk_outcome {
    ERRCODE result;
    std::map<std::string, std::string> entries;
};

struct walk_case {
    const char* what;
    std::string member;
    std::vector<standing_entry> standing;
    walk_outcome file_member;
    walk_outcome directory_member;
    // Where Windows differs: there the file code page splits the name (1252 under wine, where 0xE0 is a character
    // of its own); the names are in that code page.
    std::optional<walk_outcome> windows_file_member = std::nullopt;
    std::optional<walk_outcome> windows_directory_member = std::nullopt;
};

struct walk_writer {
    const char* plugin;
    bool makes_folders;
    bytes (*archive)(const std::string& member);
};

const std::vector<walk_case>& member_walk_cases();
const std::vector<walk_writer>& member_walk_writers();
