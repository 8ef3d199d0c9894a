// The cases of the walk below the output folder and the writers they run through.
#include "member_walk_cases.h"

#include <cstring>

#include "chained_writer.h"
#include "path_archive_writer.h"

namespace {

bytes text(const char* s) { return bytes(s, s + strlen(s)); }

using entries = std::map<std::string, std::string>;

// What every case that fails its second member leaves: the first member alone, beside what the case placed.
entries first_and(entries placed) {
    placed["ONE.TXT"] = WALK_FIRST;
    return placed;
}

}  // namespace

const std::vector<walk_case>& member_walk_cases() {
    using k = standing_kind;
    const std::string F = WALK_FOLDER, L = WALK_LINK, S = WALK_SECOND;
    const walk_outcome refused = {ERR_WRITE, first_and({})};
    static const std::vector<walk_case> cases = {
        // At the member's name.
        {"a link to the file elsewhere at the member's name", "x.txt", {{"x.txt", k::file_link}},
         {ERR_WRITE, first_and({{"x.txt", L}})}, {ERR_WRITE, first_and({{"x.txt", L}})}},
        {"a link to the folder elsewhere at the member's name", "x.txt", {{"x.txt", k::folder_link}},
         {ERR_WRITE, first_and({{"x.txt", L}})}, {ERR_WRITE, first_and({{"x.txt", L}})}},
        {"a hard link at the member's name is replaced, its other name keeps its bytes", "x.txt",
         {{"x.txt", k::hard_link}}, {ERR_OK, first_and({{"x.txt", S}})}, {ERR_OK, first_and({{"x.txt", S}})}},
        {"a file at the member's name is replaced", "x.txt", {{"x.txt", k::file}},
         {ERR_OK, first_and({{"x.txt", S}})}, {ERR_OK, first_and({{"x.txt", S}})}},
        {"a folder at the member's name", "x.txt", {{"x.txt", k::folder}}, {ERR_WRITE, first_and({{"x.txt", F}})},
         {ERR_WRITE, first_and({{"x.txt", F}})}},

        // Among the member's folders.
        {"the member's folder missing", "sub\\x.txt", {}, refused,
         {ERR_OK, first_and({{"sub", F}, {"sub/x.txt", S}})}},
        {"the member's folder in the output folder", "sub\\x.txt", {{"sub", k::folder}},
         {ERR_OK, first_and({{"sub", F}, {"sub/x.txt", S}})}, {ERR_OK, first_and({{"sub", F}, {"sub/x.txt", S}})}},
        {"a link to the folder elsewhere as the member's folder", "sub\\x.txt", {{"sub", k::folder_link}},
         {ERR_WRITE, first_and({{"sub", L}})}, {ERR_WRITE, first_and({{"sub", L}})}},
        {"a link to the file elsewhere as the member's folder", "sub\\x.txt", {{"sub", k::file_link}},
         {ERR_WRITE, first_and({{"sub", L}})}, {ERR_WRITE, first_and({{"sub", L}})}},
        {"a file where the member's folder goes", "sub\\x.txt", {{"sub", k::file}},
         {ERR_WRITE, first_and({{"sub", WALK_OLD}})}, {ERR_WRITE, first_and({{"sub", WALK_OLD}})}},
        {"a link to the folder elsewhere as the first of two folders", "sub\\deep\\x.txt", {{"sub", k::folder_link}},
         {ERR_WRITE, first_and({{"sub", L}})}, {ERR_WRITE, first_and({{"sub", L}})}},
        {"a link to the folder elsewhere below a folder of the output folder", "sub\\deep\\x.txt",
         {{"sub", k::folder}, {"sub/deep", k::folder_link}}, {ERR_WRITE, first_and({{"sub", F}, {"sub/deep", L}})},
         {ERR_WRITE, first_and({{"sub", F}, {"sub/deep", L}})}},
        {"two folders missing", "sub\\deep\\x.txt", {}, refused,
         {ERR_OK, first_and({{"sub", F}, {"sub/deep", F}, {"sub/deep/x.txt", S}})}},
        {"a doubled separator", "sub\\\\x.txt", {}, refused, {ERR_OK, first_and({{"sub", F}, {"sub/x.txt", S}})}},

        // Lead bytes: code page 932 reads 0xE0 and the '\' after it as one character, code page 1252 as two; '/'
        // splits on Linux whatever comes before it, as the kernel reads it.
        {"0xE0 and '\\' after it, 0xE0 a link to the folder elsewhere", "\xE0\\x.txt", {{"\xE0", k::folder_link}},
         {ERR_OK, first_and({{"\xE0", L}, {"\xE0\\x.txt", S}})},
         {ERR_OK, first_and({{"\xE0", L}, {"\xE0\\x.txt", S}})}, walk_outcome{ERR_WRITE, first_and({{"\xE0", L}})},
         walk_outcome{ERR_WRITE, first_and({{"\xE0", L}})}},
        {"0xE0 and '\\' after it", "\xE0\\x.txt", {}, {ERR_OK, first_and({{"\xE0\\x.txt", S}})},
         {ERR_OK, first_and({{"\xE0\\x.txt", S}})}, refused,
         walk_outcome{ERR_OK, first_and({{"\xE0", F}, {"\xE0/x.txt", S}})}},
        {"0xE0 and '/' after it, 0xE0 a link to the folder elsewhere", "\xE0/x.txt", {{"\xE0", k::folder_link}},
         {ERR_WRITE, first_and({{"\xE0", L}})}, {ERR_WRITE, first_and({{"\xE0", L}})}},
        {"0xE0 and '/' after it", "\xE0/x.txt", {}, refused,
         {ERR_OK, first_and({{"\xE0", F}, {"\xE0/x.txt", S}})}},
        // Code page 932 reads no ".." part in this name; code page 1252 does, after a folder of its own, so the
        // member still lands in the output folder.
        {"a '..' joined to 0xE0 before it", "\xE0\\..\\x.txt", {}, refused,
         {ERR_OK, first_and({{"\xE0\\..", F}, {"\xE0\\../x.txt", S}})}, walk_outcome{ERR_OK, first_and({{"x.txt", S}})},
         walk_outcome{ERR_OK, first_and({{"\xE0", F}, {"x.txt", S}})}},
        {"a '..' joined to 0xE0 before it, then one more", "\xE0\\..\\..\\x.txt", {}, refused, refused},
        // On Linux 0xE0 takes no '/' after it, so the ".." that follows is a part of its own, and refused; code page
        // 932 on Windows joins the two as above, code page 1252 reads a folder and "..".
        {"a '..' after 0xE0 and '/'", "\xE0/..\\x.txt", {}, refused, refused,
         walk_outcome{ERR_OK, first_and({{"x.txt", S}})}, walk_outcome{ERR_OK, first_and({{"\xE0", F}, {"x.txt", S}})}},
        {"a '..' after 0xE0 and '/', then one more", "\xE0/..\\..\\x.txt", {}, refused, refused},

        // Names that lead out of the output folder.
        {"'..' first", "..\\up.txt", {}, refused, refused},
        {"'..' twice after a folder", "SUB\\..\\..\\up.txt", {}, refused, refused},
        {"'..' back to the output folder", "A\\..\\B\\x.txt", {}, refused, refused},
        {"'..' twice, then a folder", "A\\..\\..\\B\\x.txt", {}, refused, refused},
        {"a leading '\\'", "\\top.txt", {}, refused, refused},
        {"a leading '/'", "/abs.txt", {}, refused, refused},
        // The directory members' readers refuse a drive in a name.
        {"a drive", "C:up.txt", {}, refused, {ERR_NOT_SUPPORTED, {}}},
    };
    return cases;
}

const std::vector<walk_writer>& member_walk_writers() {
    static const std::vector<walk_writer> writers = {
        {"kogadopak-arc", false,
         [](const std::string& member) {
             return hypack_archive({{"ONE.TXT", "", text(WALK_FIRST)}, {member, "", text(WALK_SECOND)}});
         }},
        {"egodat-arc", true,
         [](const std::string& member) {
             return egodat_archive({{"ONE.TXT", text(WALK_FIRST)}, {member, text(WALK_SECOND)}});
         }},
        {"sognadat-arc", true,
         [](const std::string& member) {
             return sgs_archive({{"ONE.TXT", text(WALK_FIRST)}, {member, text(WALK_SECOND)}});
         }},
        {"typesdat2-arc", true,
         [](const std::string& member) {
             return typesdat2_archive({{"ONE.TXT", text(WALK_FIRST)}, {member, text(WALK_SECOND)}});
         }},
    };
    return writers;
}
