// make_hostile_files DIR: TGL PAK archives whose second member has a name that only Windows refuses (a ':' or a
// device name), for the Windows check. DIR/members.txt lists each archive's file name and that member's name,
// separated by a tab; the first member of every archive is ONE.TXT holding "first member".
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tglpak_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_hostile_files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0777);
    // A device behind a colon, with spaces before it, or as a stem; a stream of another file.
    const char* const names[] = {"COM1:", "NUL:", "aux:1.txt", "CON :x", "ab:c", "LPT1:x.txt",
                                 "con",   "nul.txt", "Com1 .txt", "CONIN$", "lpt9"};
    FILE* list = fopen((dir + "/members.txt").c_str(), "w");
    if (!list) return 1;
    int k = 0;
    for (const char* name : names) {
        const std::string file = "names-" + std::to_string(++k) + ".pak";
        const std::string first = "first member";
        write_file(dir + "/" + file,
                   tglpak_archive({{"ONE.TXT", bytes(first.begin(), first.end())}, {name, {1, 2, 3}}}));
        fprintf(list, "%s\t%s\n", file.c_str(), name);
    }
    return fclose(list) == 0 ? 0 : 1;
}
