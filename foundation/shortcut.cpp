// Bounded formatting, the output-path check every archive writer uses, and shortcut text writing.
#if defined(_WIN32)
#define __USE_MINGW_ANSI_STDIO 1  // the old run-time's _snprintf may leave a buffer unterminated
#endif
#include "shortcut.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bytestream.h"
#include "checked.h"
#include "code_page_932.h"
#include "progress.h"
#include "system_code_page.h"

bool format_bounded(char* buf, size_t size, const char* fmt, ...) {
    if (!buf || size == 0) return false;
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buf, size, fmt, args);
    va_end(args);
    if (n < 0 || (size_t)n >= size) {
        buf[0] = 0;
        return false;
    }
    return true;
}

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

using char_length_rule = size_t (*)(const char* p);

// The end of the path part that starts at p: the next separator or the terminator. The second byte of a
// double-byte character, as char_length forms it, is never a separator.
const char* part_end(const char* p, char_length_rule char_length = cp932::char_length) {
    while (*p && !is_separator(*p)) p += char_length(p);
    return p;
}

// The length of path's folder, its parts split as char_length says.
size_t folder_length_as(const char* path, char_length_rule char_length) {
    size_t folder = 0;
    for (const char* p = path; *p;) {
        const char* end = part_end(p, char_length);
        if (!*end) break;
        folder = (size_t)(end - path) + 1;
        p = end + 1;
    }
    return folder;
}

// Windows opens a device for these names in any directory and with any extension: the stem ends at the first
// '.' or ':', and spaces before that end do not count.
bool is_device_name(const char* part, size_t n) {
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                          "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5",
                                          "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$",
#if defined(_WIN32)
                                          // Windows also takes the superscript digits 1, 2 and 3 of code page
                                          // 1252 (bytes 0xB9, 0xB2, 0xB3) for the port numbers.
                                          "COM\xB9", "COM\xB2", "COM\xB3", "LPT\xB9", "LPT\xB2", "LPT\xB3",
#endif
    };
    size_t stem = 0;
    while (stem < n && part[stem] != '.' && part[stem] != ':') stem++;
    while (stem > 0 && part[stem - 1] == ' ') stem--;
    for (const char* d : devices) {
        size_t len = strlen(d), i = 0;
        if (len != stem) continue;
        while (i < len && (part[i] >= 'a' && part[i] <= 'z' ? part[i] - 32 : part[i]) == d[i]) i++;
        if (i == len) return true;
    }
    return false;
}

// ".." leaves the directory; on Windows a part of dots and spaces only is trimmed to it.
bool is_parent_part(const char* part, size_t n) {
#if defined(_WIN32)
    if (n < 2) return false;
    size_t dots = 0;
    for (size_t i = 0; i < n; i++) {
        if (part[i] == '.')
            dots++;
        else if (part[i] != ' ')
            return false;
    }
    return dots >= 2;
#else
    return n == 2 && part[0] == '.' && part[1] == '.';
#endif
}

// Whether a part of path is a device name, the path split as code page 932 splits it. On Windows also with every
// '\\' and '/' byte taken as a separator: a system of another code page reads a byte such as 0x81 as a character
// of its own, so the byte after it separates there and a device name can stand behind it ("\x81\\COM1").
bool names_a_device(const char* path) {
    for (const char* part = path;;) {
        const char* end = part_end(part);
        if (is_device_name(part, (size_t)(end - part))) return true;
        if (!*end) break;
        part = end + 1;
    }
#if defined(_WIN32)
    for (const char* part = path;;) {
        const size_t n = strcspn(part, "\\/");
        if (is_device_name(part, n)) return true;
        if (!part[n]) break;
        part += n + 1;
    }
#endif
    return false;
}

}  // namespace

bool member_name_is_safe(const char* name) {
    if (!name || !name[0] || is_separator(name[0])) return false;
    if (name[1] == ':') return false;  // a drive
#if defined(_WIN32)
    // "COM1:" opens the port and "ab:c" writes a stream of ab. ':' is never the second byte of a character.
    if (strchr(name, ':') || names_a_device(name)) return false;
#endif
    for (const char* part = name;;) {
        const char* end = part_end(part);
        if (is_parent_part(part, (size_t)(end - part))) return false;
        if (!*end) break;
        part = end + 1;
    }
    return true;
}

bool shortcut_path_is_followed(const char* path) {
    // \\server\share, //server/share, \\?\ and \\.\ in any mix of separators; \??\ passes to the system's
    // namespace as it is.
    if (is_separator(path[0]) && is_separator(path[1])) return false;
    if (is_separator(path[0]) && path[1] == '?' && path[2] == '?' && is_separator(path[3])) return false;
    // Both targets judge the parts of code page 932 alike, so that such a text reads the same on both; Windows
    // alone also judges the parts its own code page may make.
    return !names_a_device(path[0] && path[1] == ':' ? path + 2 : path);
}

ERRCODE member_output_path(char* out, const char* out_dir, const char* member_name) {
    if (!member_name_is_safe(member_name) || !format_bounded(out, PATH_BUFFER, "%s%s", out_dir, member_name))
        return ERR_WRITE;
    return ERR_OK;
}

size_t folder_length(const char* path) { return folder_length_as(path, cp932::char_length); }

namespace {

// The two steps of walk_member_path that differ by target: its start in the output folder, and its step at each
// separator byte below it (trail when that byte is the second of a double-byte character).
#if defined(_WIN32)

bool enter_output_folder(member_place*) { return true; }

// The path up to the separator must not be a reparse point. Where the system splits (not at a second byte), a part
// that does not exist is made when asked, and the next part starts.
bool step_past(member_place* place, char* separator, bool trail, missing_folders missing) {
    const char kept = *separator;
    *separator = 0;
    const DWORD attributes = GetFileAttributesA(place->path);
    const bool entered = attributes != INVALID_FILE_ATTRIBUTES
                             ? !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                             : trail || missing == missing_folders::left || CreateDirectoryA(place->path, nullptr);
    *separator = kept;
    if (!trail) place->name = separator + 1;
    return entered;
}

#else

// The layer's separator rule: every '\\' that is not the second byte of a character becomes '/'. Then the
// output folder is opened: the user's choice, which may itself be a link.
bool enter_output_folder(member_place* place) {
    char* const path = place->path;
    for (char* p = path; *p;) {
        const size_t n = cp932::char_length(p);
        if (n == 1 && *p == '\\') *p = '/';
        p += n;
    }
    const char kept = path[place->folder];
    path[place->folder] = 0;
    place->dir = open(place->folder == 0 ? "." : path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    path[place->folder] = kept;
    return place->dir >= 0;
}

// The kernel splits at every '/'; every '\\' left is the second byte of a character, part of a name. The part
// before the '/' is opened inside place->dir without following a link (made there first when asked and missing)
// and becomes place->dir; an empty part (a doubled separator) changes nothing.
bool step_past(member_place* place, char* separator, bool, missing_folders missing) {
    if (*separator != '/') return true;
    *separator = 0;
    const char* part = place->name;
    int next = place->dir;
    if (part[0]) {
        next = openat(place->dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && missing == missing_folders::made && mkdirat(place->dir, part, 0777) == 0)
            next = openat(place->dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(place->dir);
        place->dir = next;
    }
    *separator = '/';
    place->name = separator + 1;
    return next >= 0;
}

#endif

}  // namespace

#if !defined(_WIN32)
member_place::~member_place() {
    if (dir >= 0) close(dir);
}
#endif

bool walk_member_path(const char* out_dir, const char* member_name, missing_folders missing, member_place* place) {
    if (member_output_path(place->path, out_dir, member_name) != ERR_OK) return false;
    place->folder = folder_length_as(out_dir, system_code_page::char_length);
    place->name = place->path + place->folder;
    if (!enter_output_folder(place)) return false;
    for (char* p = place->path + place->folder; *p;) {
        const size_t n = system_code_page::char_length(p);
        if (is_separator(p[0]) && !step_past(place, p, false, missing)) return false;
        if (n == 2 && is_separator(p[1]) && !step_past(place, p + 1, true, missing)) return false;
        p += n;
    }
    return true;
}

#if defined(_WIN32)

namespace {

// Room for a full or final path in UTF-16: a 259-byte path below a current directory, or behind a link.
constexpr DWORD WIDE_PATH = 1024;

// The final path of what path names, every link on the way followed ("\\?\C:\dir\file"), into out; with
// FILE_FLAG_OPEN_REPARSE_POINT among open_flags, a link at the end is opened itself where the system knows it as
// one. links receives the number of names of the file when given. False when it cannot be opened or the result
// does not fit.
bool final_path(const wchar_t* path, DWORD open_flags, wchar_t* out, DWORD* links) {
    HANDLE f = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | open_flags, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    const DWORD n = GetFinalPathNameByHandleW(f, out, WIDE_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    BY_HANDLE_FILE_INFORMATION information;
    const bool counted = !links || GetFileInformationByHandle(f, &information);
    if (links && counted) *links = information.nNumberOfLinks;
    CloseHandle(f);
    return n > 0 && n < WIDE_PATH && counted;
}

// The full path the system makes of path (current directory, "." parts, doubled separators and trailing dots
// resolved), with the long name of every part that exists.
bool long_full_path(const wchar_t* path, wchar_t* out) {
    wchar_t full[WIDE_PATH];
    DWORD n = GetFullPathNameW(path, WIDE_PATH, full, nullptr);
    if (n == 0 || n >= WIDE_PATH) return false;
    n = GetLongPathNameW(full, out, WIDE_PATH);
    return n > 0 && n < WIDE_PATH;
}

// Whether the entry standing at path is the one path names. Under wine a link to a file answers every other question
// as the file it leads to, but its final path is that file's: it must be the final path of the output folder (its
// first folder_end bytes, which may itself lead elsewhere: the user chose it) followed by the rest of path as the
// system reads it, compared as the file system compares names, without regard to case. links receives the number of
// names of the entry.
bool entry_is_the_path(const char* path, size_t folder_end, DWORD* links) {
    const UINT code_page = system_code_page::file_code_page();
    // No folder part: the current directory, of the drive when one is named.
    char folder[PATH_BUFFER];
    if (folder_end > 0)
        format_bounded(folder, sizeof folder, "%.*s", (int)folder_end, path);
    else if (path[0] && path[1] == ':')
        format_bounded(folder, sizeof folder, "%c:.", path[0]);
    else
        format_bounded(folder, sizeof folder, ".");
    wchar_t wide_path[PATH_BUFFER], wide_folder[PATH_BUFFER];
    wchar_t meant[WIDE_PATH], meant_folder[WIDE_PATH], final_folder[WIDE_PATH], final_entry[WIDE_PATH];
    if (!MultiByteToWideChar(code_page, 0, path, -1, wide_path, PATH_BUFFER) ||
        !MultiByteToWideChar(code_page, 0, folder, -1, wide_folder, PATH_BUFFER) ||
        !long_full_path(wide_path, meant) || !long_full_path(wide_folder, meant_folder) ||
        !final_path(wide_folder, 0, final_folder, nullptr) ||
        !final_path(wide_path, FILE_FLAG_OPEN_REPARSE_POINT, final_entry, links))
        return false;
    // The rest: what follows the folder in the meant path, from a separator on.
    const size_t folder_length = wcslen(meant_folder), meant_length = wcslen(meant);
    if (folder_length >= meant_length ||
        CompareStringOrdinal(meant, (int)folder_length, meant_folder, (int)folder_length, TRUE) != CSTR_EQUAL)
        return false;
    const wchar_t* rest = meant + folder_length;
    if (meant_folder[folder_length - 1] == L'\\')
        rest--;
    else if (*rest != L'\\')
        return false;
    // final_folder has no separator at its end but at a drive's root ("\\?\C:\").
    size_t expected = wcslen(final_folder);
    if (final_folder[expected - 1] == L'\\') expected--;
    if (expected + wcslen(rest) >= WIDE_PATH) return false;
    wcscpy(final_folder + expected, rest);
    return CompareStringOrdinal(final_folder, -1, final_entry, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

HANDLE create_member_file(const char* out_dir, const char* member_name) {
    member_place place;
    if (!walk_member_path(out_dir, member_name, missing_folders::left, &place)) return INVALID_HANDLE_VALUE;
    const char* path = place.path;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return INVALID_HANDLE_VALUE;
        // A link the system reports as an ordinary file would be written through.
        DWORD links = 0;
        if (!entry_is_the_path(path, place.folder, &links)) return INVALID_HANDLE_VALUE;
        // A file with other names loses this one and a new file takes it, so the others keep their bytes.
        if (links > 1 && !DeleteFileA(path)) return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

#else

HANDLE create_member_file(const char* out_dir, const char* member_name) {
    member_place place;
    if (!walk_member_path(out_dir, member_name, missing_folders::left, &place)) return INVALID_HANDLE_VALUE;
    // A file standing there is unlinked and the new one created exclusively, so neither a link nor a hard link
    // there is written through; a link or a directory fails the member.
    int fd = -1;
    struct stat st;
    bool gone = fstatat(place.dir, place.name, &st, AT_SYMLINK_NOFOLLOW) != 0
                    ? errno == ENOENT
                    : !S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode) && unlinkat(place.dir, place.name, 0) == 0;
    if (gone) fd = openat(place.dir, place.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    return fd < 0 ? INVALID_HANDLE_VALUE : (HANDLE)(intptr_t)fd;
}

#endif

namespace {

// Whether path names its file from any folder: on Windows a drive and a separator first, on Linux a '/'.
bool is_whole_path(const char* path) {
#if defined(_WIN32)
    return path[0] && path[1] == ':' && is_separator(path[2]);
#else
    return path[0] == '/';
#endif
}

// Whether a shortcut text can name archive's bytes (writes_shortcut): the reader takes the name line whole, and
// follows it by its own rule; a relative name would read back from one folder alone, and name another file from
// any other.
bool shortcut_names(bytestream& archive) {
    const char* name = archive.name();
    return archive.positions_in_file() && strlen(name) < PATH_BUFFER && !strchr(name, '\n') &&
           is_whole_path(name) && shortcut_path_is_followed(name);
}

}  // namespace

bool writes_shortcut(bytestream& archive, const _callbackinfo* cb) {
    return (callbackinfo_or_empty(cb)->flags & CB_WRITE_SHORTCUTS) && shortcut_names(archive);
}

bool format_shortcut_text(char* buf, size_t size, bytestream& archive, uint32_t offset, uint32_t member_size,
                          const char* tag) {
    // base_offset() plus a position of the window fits 32 bits (bytestream.h).
    return shortcut_names(archive) &&
           format_bounded(buf, size, "%s%s\n%u\n%u\n%s\n", SHORTCUT_MAGIC, archive.name(),
                          (unsigned)(archive.base_offset() + offset), (unsigned)member_size, tag);
}

ERRCODE write_member_shortcut(bytestream& archive, uint32_t offset, uint32_t member_size, const char* out_dir,
                              const char* member_name, const _callbackinfo* cb, bool with_progress, const void* tail,
                              uint32_t tail_length) {
    // A writer that did not ask writes_shortcut first is a fault of ours: no file is made that names other bytes.
    if (!shortcut_names(archive)) return ERR_INTERNAL;
    cb = callbackinfo_or_empty(cb);
    HANDLE f = create_member_file(out_dir, member_name);
    if (f == INVALID_HANDLE_VALUE) return ERR_WRITE;
    progress_reporter reporter(100, 2, cb);
    char text[1024];
    char tag[PATH_BUFFER];
    // The tag is the host's text; it is used up to its terminator or the end of its field.
    memcpy(tag, cb->shortcut_tag, sizeof(tag) - 1);
    tag[sizeof(tag) - 1] = 0;
    ERRCODE r = ERR_OK;
    DWORD written = 0;
    if (!format_shortcut_text(text, sizeof(text), archive, offset, member_size, tag))
        r = ERR_WRITE;
    else if (with_progress && reporter.update(0, false))
        r = ERR_CANCELLED;
    else if (!WriteFile(f, text, (DWORD)strlen(text), &written, nullptr) || written != strlen(text))
        r = ERR_WRITE;
    else if (tail_length && (!WriteFile(f, tail, tail_length, &written, nullptr) || written != tail_length))
        r = ERR_WRITE;
    CloseHandle(f);
    return r;
}

ERRCODE write_member_data(bytestream& src, uint32_t offset, uint32_t length, const char* out_dir,
                          const char* member_name, const _callbackinfo* cb, bool with_progress,
                          void (*chunk_filter)(BYTE* chunk, uint32_t length)) {
    HANDLE f = create_member_file(out_dir, member_name);
    if (f == INVALID_HANDLE_VALUE) return ERR_WRITE;
    BYTE* chunk = heap_alloc(WRITE_CHUNK);
    if (!chunk) {
        CloseHandle(f);
        return ERR_NO_MEMORY;
    }
    ERRCODE r = ERR_OK;
    {
        progress_reporter reporter(100, 2, cb);
        uint32_t chunks = length / WRITE_CHUNK + (length % WRITE_CHUNK != 0);
        src.seek(offset, SEEK_FROM_START);
        for (uint32_t k = 0, left = length; left > 0; k++) {
            if (with_progress && reporter.update((int)((uint64_t)k * 100 / chunks), false)) {
                r = ERR_CANCELLED;
                break;
            }
            uint32_t n = left < WRITE_CHUNK ? left : WRITE_CHUNK;
            uint32_t got = src.read(chunk, n);
            // A source that ends inside the member yields zeros, never the previous chunk's bytes.
            if (got < n) memset(chunk + got, 0, n - got);
            if (chunk_filter) chunk_filter(chunk, n);
            DWORD written = 0;
            if (!WriteFile(f, chunk, n, &written, nullptr) || written != n) {
                r = ERR_WRITE;
                break;
            }
            left -= n;
        }
    }
    heap_free(chunk);
    CloseHandle(f);
    return r;
}
