// Member names: comparison under the host's case flag, the numbered names of archives without stored names, and
// names whose extension the member's content chooses.
#include <cstring>

#include "frames.h"

// Exact byte comparison only when the host set CB_CASE_SENSITIVE; with a null cb or the flag
// clear, _mbsicmp compares without regard to case and keeps double-byte characters whole.
bool member_names_equal(const char* a, const char* b, const _callbackinfo* cb) {
    if (cb && (cb->flags & CB_CASE_SENSITIVE)) return strcmp(a, b) == 0;
    return _mbsicmp((const unsigned char*)a, (const unsigned char*)b) == 0;
}

// Compares only the first n bytes, under the same case rule; _mbsnbicmp counts n in bytes, not
// characters.
bool member_names_prefix_equal(const char* a, const char* b, size_t n, const _callbackinfo* cb) {
    if (cb && (cb->flags & CB_CASE_SENSITIVE)) return strncmp(a, b, n) == 0;
    return _mbsnbicmp((const unsigned char*)a, (const unsigned char*)b, n) == 0;
}

namespace {

// fname must hold _MAX_FNAME bytes; it receives the archive's name with folder and extension
// removed.
void archive_base_name(const char* archive_path, char* fname) {
    _splitpath(archive_path, nullptr, nullptr, fname, nullptr);
}

}  // namespace

// Example: out_dir "out\", archive "x\data.pak", index 7, extension ".bmp" give
// "out\data-00007.bmp". An index above 99999 prints more digits, which parse_numbered_member_name
// refuses.
ERRCODE numbered_member_name(char* out, const char* out_dir, const char* archive_path, uint32_t index_from_1,
                             const char* extension) {
    char base[_MAX_FNAME];
    archive_base_name(archive_path, base);
    if (!format_bounded(out, PATH_BUFFER, "%s%s-%05u%s", out_dir, base, (unsigned)index_from_1,
                        extension ? extension : ""))
        return ERR_WRITE;
    return ERR_OK;
}

ERRCODE parse_numbered_member_name(const char* member_name, const char* archive_path, const _callbackinfo* cb,
                                   uint32_t* index_from_1, const char** extension) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT], base[_MAX_FNAME];
    // Checked before _splitpath so that every part fits its buffer.
    if (strlen(member_name) >= PATH_BUFFER) return ERR_NO_MEMBER;
    _splitpath(member_name, drive, dir, fname, ext);
    if (drive[0] || dir[0] || !fname[0]) return ERR_NO_MEMBER;
    archive_base_name(archive_path, base);
    size_t l = strlen(base);
    // The stem must be the archive's base name, '-' and exactly five characters; the base is
    // compared under the host's case rule.
    if (strlen(fname) != l + 6 || !member_names_prefix_equal(fname, base, l, cb) || fname[l] != '-')
        return ERR_NO_MEMBER;
    uint32_t n = 0;
    for (size_t i = l + 1; i < l + 6; i++) {
        if (fname[i] < '0' || fname[i] > '9') return ERR_NO_MEMBER;
        n = n * 10 + (uint32_t)(fname[i] - '0');
    }
    // Indexes count from 1, so "data-00000" names no member.
    if (n == 0) return ERR_NO_MEMBER;
    *index_from_1 = n;
    *extension = member_name + strlen(member_name) - strlen(ext);
    return ERR_OK;
}

// Drops the stored name's folder and extension: "dir\pic.dat" with ".png" gives "pic.png".
ERRCODE content_member_name(char* out, const char* stored_name, const char* extension) {
    char base[_MAX_FNAME];
    _splitpath(stored_name, nullptr, nullptr, base, nullptr);
    return format_bounded(out, PATH_BUFFER, "%s%s", base, extension) ? ERR_OK : ERR_WRITE;
}

bool member_base_equal(const char* stored_name, const char* base, const _callbackinfo* cb) {
    char stored_base[_MAX_FNAME];
    _splitpath(stored_name, nullptr, nullptr, stored_base, nullptr);
    return member_names_equal(stored_base, base, cb);
}
