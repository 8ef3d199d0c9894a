// Advapi32 stand-ins for the registry: HKEY_CURRENT_USER kept in a text file in the registry editor's export
// format (REGEDIT4), at $VEXILMORA_REGISTRY, else $XDG_CONFIG_HOME/vexilmora/registry.reg, else
// ~/.config/vexilmora/registry.reg. For example:
//
//     REGEDIT4
//
//     [HKEY_CURRENT_USER\Software\Tessaroon\leafpak2-arc]
//     "ExpandMode"=dword:00000001
//     "Name"="text with \\ and \" escaped"
//     "Blob"=hex:01,02,03
//     @="the key's default value"
//
// Every call reads the file anew (nothing is cached, so other processes and other plug-ins see each write).
// A missing file is an empty registry. A file that cannot be parsed reads as a registry without keys; the
// layer then refuses to write (ERROR_REGISTRY_CORRUPT) rather than destroy it. A write keeps every other line
// of the file as it was (other keys, values, comments) and replaces the file atomically: a temporary file in
// the same directory, then rename. Writers in several processes are serialised with flock on the directory.
//
// As in Windows, HKEY_CURRENT_USER and HKEY_CURRENT_USER\Software always exist, even when the file has no
// section for them. Other keys exist when the file has a section for them or for a key below them. Key and
// value names compare case-insensitively (ASCII letters folded, CP932 double-byte characters whole). Other
// predefined roots (HKEY_LOCAL_MACHINE...) are empty and read-only here.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "layer_internal.h"

using vmx_layer::is_lead;

namespace {

typedef std::vector<std::string> key_path;  // components below HKEY_CURRENT_USER

// ---- Names ------------------------------------------------------------------------------------------

bool same_name(const std::string& a, const std::string& b) {
    return _mbsicmp(reinterpret_cast<const unsigned char*>(a.c_str()),
                    reinterpret_cast<const unsigned char*>(b.c_str())) == 0;
}

// Is `prefix` equal to the first components of `path`?
bool path_starts_with(const key_path& path, const key_path& prefix) {
    if (prefix.size() > path.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!same_name(path[i], prefix[i])) return false;
    return true;
}

bool same_path(const key_path& a, const key_path& b) { return a.size() == b.size() && path_starts_with(a, b); }

// Splits a key name at `\` (not at a 0x5C trail byte). Empty components (doubled or trailing separators) are
// skipped; false for a name that starts with a separator.
bool split_key(const std::string& text, key_path* out) {
    out->clear();
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (is_lead(c) && i + 1 < text.size()) {
            cur.push_back(text[i]);
            cur.push_back(text[++i]);
        } else if (c == '\\') {
            if (i == 0) return false;
            if (!cur.empty()) out->push_back(cur);
            cur.clear();
        } else {
            cur.push_back(text[i]);
        }
    }
    if (!cur.empty()) out->push_back(cur);
    return true;
}

// ---- The file model -----------------------------------------------------------------------------------

struct reg_value {
    std::string name;  // "" is the default value (@)
    DWORD type = REG_NONE;
    std::string data;  // the value's bytes
};

struct reg_item {
    std::string raw;  // the line(s) as in the file, without the final line end
    bool is_value = false;
    reg_value value;
};

struct reg_section {
    std::string header;  // the raw "[...]" line
    bool hkcu = false;   // a key of HKEY_CURRENT_USER (others are kept but never used)
    key_path path;
    std::vector<reg_item> items;
};

struct reg_file {
    bool exists = false;
    bool parsed = true;
    std::vector<std::string> preamble;  // the "REGEDIT4" line and what precedes the first section
    std::vector<reg_section> sections;
};

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted string at s[*pos] == '"' in the editor's escaping (\\ and \"; a backslash before anything
// else stays); double-byte characters are taken whole. A lead byte that ends a string is written after a
// backslash, so that it does not take the closing quote for its second byte. Advances past the closing quote.
bool parse_quoted(const std::string& s, size_t* pos, std::string* out) {
    size_t i = *pos;
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out->clear();
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (is_lead(c) && i + 1 < s.size()) {
            out->push_back(s[i]);
            out->push_back(s[i + 1]);
            i += 2;
        } else if (c == '\\' && i + 1 < s.size() &&
                   (s[i + 1] == '\\' || s[i + 1] == '"' || is_lead(static_cast<unsigned char>(s[i + 1])))) {
            out->push_back(s[i + 1]);
            i += 2;
        } else if (c == '"') {
            *pos = i + 1;
            return true;
        } else {
            out->push_back(s[i]);
            ++i;
        }
    }
    return false;
}

// Parses `name=data` (continuation lines already joined, each "\\\n" removed).
bool parse_value(const std::string& text, reg_value* v) {
    size_t i = 0;
    if (text[0] == '@') {
        v->name.clear();
        i = 1;
    } else if (!parse_quoted(text, &i, &v->name)) {
        return false;
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || text[i] != '=') return false;
    ++i;
    std::string rest = trim(text.substr(i));
    if (!rest.empty() && rest[0] == '"') {
        size_t p = 0;
        std::string s;
        if (!parse_quoted(rest, &p, &s) || !trim(rest.substr(p)).empty()) return false;
        v->type = REG_SZ;
        v->data = s;
        v->data.push_back('\0');
        return true;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        std::string digits = rest.substr(6);
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t x = 0;
        for (char c : digits) {
            int d = hex_digit(c);
            if (d < 0) return false;
            x = (x << 4) | static_cast<uint32_t>(d);
        }
        v->type = REG_DWORD;
        v->data.assign(4, '\0');
        for (int k = 0; k < 4; ++k) v->data[k] = static_cast<char>((x >> (8 * k)) & 0xFF);
        return true;
    }
    if (rest.compare(0, 3, "hex") == 0) {
        size_t p = 3;
        DWORD type = REG_BINARY;
        if (p < rest.size() && rest[p] == '(') {
            size_t close = rest.find(')', p);
            if (close == std::string::npos || close == p + 1 || close - p - 1 > 8) return false;
            type = 0;
            for (size_t k = p + 1; k < close; ++k) {
                int d = hex_digit(rest[k]);
                if (d < 0) return false;
                type = (type << 4) | static_cast<DWORD>(d);
            }
            p = close + 1;
        }
        if (p >= rest.size() || rest[p] != ':') return false;
        ++p;
        std::string bytes;
        std::string cur;
        auto flush = [&](bool last) {
            if (cur.empty()) return last;  // only a trailing empty item ("hex:" or a list that ends) is fine
            if (cur.size() > 2) return false;
            int value = 0;
            for (char c : cur) {
                int d = hex_digit(c);
                if (d < 0) return false;
                value = value * 16 + d;
            }
            bytes.push_back(static_cast<char>(value));
            cur.clear();
            return true;
        };
        for (; p < rest.size(); ++p) {
            char c = rest[p];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
            if (c == ',') {
                if (cur.empty() || !flush(false)) return false;
            } else {
                cur.push_back(c);
            }
        }
        if (!flush(true)) return false;
        v->type = type;
        v->data = bytes;
        return true;
    }
    return false;  // includes "-" (a deletion: import syntax, not an export)
}

bool is_root_name(const std::string& s, const char* full, const char* abbrev) {
    return same_name(s, full) || same_name(s, abbrev);
}

// Parses the whole text; false when any line cannot be understood.
bool parse_registry(const std::string& text, reg_file* file) {
    std::vector<std::string> lines;
    size_t start = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;  // a UTF-8 byte order mark
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the final line end

    bool header_seen = false;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        std::string t = trim(line);
        if (!header_seen) {
            if (t.empty()) {
                file->preamble.push_back(line);
                continue;
            }
            if (t != "REGEDIT4" && t != "Windows Registry Editor Version 5.00") return false;
            header_seen = true;
            file->preamble.push_back(line);
            continue;
        }
        if (t.empty() || t[0] == ';') {
            if (file->sections.empty())
                file->preamble.push_back(line);
            else
                file->sections.back().items.push_back(reg_item{line, false, {}});
            continue;
        }
        if (t[0] == '[') {
            if (t.size() < 3 || t.back() != ']' || t[1] == '-') return false;
            key_path full;
            if (!split_key(t.substr(1, t.size() - 2), &full) || full.empty()) return false;
            reg_section sec;
            sec.header = line;
            sec.hkcu = is_root_name(full[0], "HKEY_CURRENT_USER", "HKCU");
            sec.path.assign(full.begin() + 1, full.end());
            file->sections.push_back(sec);
            continue;
        }
        if (t[0] == '"' || t[0] == '@') {
            if (file->sections.empty()) return false;
            reg_item item;
            item.raw = line;
            item.is_value = true;
            std::string joined = t;
            // A hex list goes on over lines that end with a backslash.
            // (No other value line can end with a backslash: a string ends with its quote.)
            while (!joined.empty() && joined.back() == '\\' && n + 1 < lines.size()) {
                joined.pop_back();
                ++n;
                item.raw += "\n" + lines[n];
                joined += trim(lines[n]);
            }
            if (!parse_value(joined, &item.value)) return false;
            file->sections.back().items.push_back(item);
            continue;
        }
        return false;
    }
    return header_seen || file->sections.empty();
}

// ---- Where the file lives and how it is read and written ----------------------------------------------

std::string registry_path() {
    const char* env = getenv("VEXILMORA_REGISTRY");
    if (env && *env) return env;
    env = getenv("XDG_CONFIG_HOME");
    if (env && env[0] == '/') return std::string(env) + "/vexilmora/registry.reg";
    std::string home;
    env = getenv("HOME");
    if (env && *env) {
        home = env;
    } else {
        struct passwd pw, *found = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) home = found->pw_dir;
    }
    if (home.empty()) return std::string();
    return home + "/.config/vexilmora/registry.reg";
}

// Reads and parses the file. A missing file is an empty, parsed registry.
reg_file load_registry(const std::string& path) {
    reg_file file;
    if (path.empty()) return file;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        if (errno != ENOENT && errno != ENOTDIR) file.parsed = false;  // there, but unreadable
        return file;
    }
    file.exists = true;
    std::string text;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed || !parse_registry(text, &file)) {
        file = reg_file();
        file.exists = true;
        file.parsed = false;
    }
    return file;
}

std::string serialize(const reg_file& file) {
    std::string out;
    for (const auto& line : file.preamble) out += line + "\n";
    for (const auto& sec : file.sections) {
        out += sec.header + "\n";
        for (const auto& item : sec.items) out += item.raw + "\n";
    }
    return out;
}

bool make_parent_dirs(const std::string& path) {
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        std::string dir = path.substr(0, i);
        if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string parent_dir(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a write replaces: the file a symbolic link at path names, else path itself. Writers lock and rename
// there, so that writers through the link and writers through the file's own path exclude each other.
std::string replaced_file(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string target = real;
            free(real);
            return target;
        }
    }
    return path;
}

// Writes the text to a temporary file beside target (from replaced_file) and renames it over target. Returns a
// Win32 error code.
LSTATUS replace_file(const std::string& target, const std::string& text) {
    struct stat st;
    bool existed = stat(target.c_str(), &st) == 0;
    if (!make_parent_dirs(target)) return static_cast<LSTATUS>(vmx_layer::error_from_errno(errno, nullptr));
    std::string tmpl = target + ".tmp.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return static_cast<LSTATUS>(vmx_layer::error_from_errno(errno, nullptr));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            int err = w < 0 ? errno : ENOSPC;
            close(fd);
            unlink(name.data());
            return static_cast<LSTATUS>(vmx_layer::error_from_errno(err, nullptr));
        }
        done += static_cast<size_t>(w);
    }
    fchmod(fd, existed ? (st.st_mode & 07777) : 0644);
    if (fsync(fd) != 0 || close(fd) != 0) {
        int err = errno;
        unlink(name.data());
        return static_cast<LSTATUS>(vmx_layer::error_from_errno(err, nullptr));
    }
    if (rename(name.data(), target.c_str()) != 0) {
        int err = errno;
        unlink(name.data());
        return static_cast<LSTATUS>(vmx_layer::error_from_errno(err, nullptr));
    }
    return ERROR_SUCCESS;
}

// Holds an exclusive flock on the registry's directory while a writer reads, changes and replaces the file,
// so that writers in other threads, plug-ins or processes do not lose each other's changes. Best effort:
// without the directory (it is made by the write) or without flock support, the write goes on unlocked.
class writer_lock {
public:
    explicit writer_lock(const std::string& path) {
        std::string dir = parent_dir(path);
        make_parent_dirs(path);
        fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~writer_lock() {
        if (fd_ >= 0) close(fd_);  // releases the lock
    }
    writer_lock(const writer_lock&) = delete;
    writer_lock& operator=(const writer_lock&) = delete;

private:
    int fd_ = -1;
};

// ---- Queries on the model -----------------------------------------------------------------------------

bool is_implicit(const key_path& path) { return path.empty() || (path.size() == 1 && same_name(path[0], "Software")); }

bool key_exists(const reg_file& file, const key_path& path) {
    if (!file.parsed) return false;
    if (is_implicit(path)) return true;
    for (const auto& sec : file.sections)
        if (sec.hkcu && path_starts_with(sec.path, path)) return true;
    return false;
}

// The key's name as the file spells it (each component from the first section that has it), else as given.
key_path spelled(const reg_file& file, const key_path& path) {
    key_path out = path;
    for (size_t i = 0; i < out.size(); ++i) {
        key_path prefix(path.begin(), path.begin() + static_cast<long>(i) + 1);
        bool found = false;
        for (const auto& sec : file.sections) {
            if (sec.hkcu && path_starts_with(sec.path, prefix)) {
                out[i] = sec.path[i];
                found = true;
                break;
            }
        }
        if (!found) {
            if (i == 0 && same_name(out[0], "Software")) out[0] = "Software";
            break;
        }
    }
    return out;
}

// The value of the key (the last definition when a key appears in several sections), or null.
const reg_value* find_value(const reg_file& file, const key_path& path, const std::string& name) {
    const reg_value* found = nullptr;
    for (const auto& sec : file.sections) {
        if (!sec.hkcu || !same_path(sec.path, path)) continue;
        for (const auto& item : sec.items)
            if (item.is_value && same_name(item.value.name, name)) found = &item.value;
    }
    return found;
}

// ---- Writing values in the editor's format ------------------------------------------------------------

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (is_lead(c) && i + 1 < s.size()) {
            out.push_back(s[i]);
            out.push_back(s[++i]);
        } else {
            if (c == '\\' || c == '"' || is_lead(c)) out.push_back('\\');
            out.push_back(s[i]);
        }
    }
    return out + "\"";
}

std::string value_line(const reg_value& v) {
    std::string line = v.name.empty() ? std::string("@") : quote(v.name);
    line += "=";
    char buf[32];
    if (v.type == REG_SZ && !v.data.empty() && v.data.back() == '\0') {
        std::string text = v.data.substr(0, v.data.size() - 1);
        if (text.find_first_of(std::string("\0\r\n", 3)) == std::string::npos) return line + quote(text);
    }
    if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t x = 0;
        for (int k = 3; k >= 0; --k) x = (x << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(k)]);
        snprintf(buf, sizeof buf, "dword:%08x", x);
        return line + buf;
    }
    // Anything else as a hex list, wrapped as the registry editor wraps it.
    if (v.type == REG_BINARY) {
        line += "hex:";
    } else {
        snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        line += buf;
    }
    size_t column = line.size();
    for (size_t i = 0; i < v.data.size(); ++i) {
        snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(v.data[i]));
        line += buf;
        column += 2;
        if (i + 1 < v.data.size()) {
            line += ",";
            ++column;
            if (column >= 76) {
                line += "\\\n  ";
                column = 2;
            }
        }
    }
    return line;
}

std::string section_header(const key_path& path) {
    std::string h = "[HKEY_CURRENT_USER";
    for (const auto& c : path) h += "\\" + c;
    return h + "]";
}

// Appends a new section for the key at the end of the file, after a blank line (an empty file first gets
// the "REGEDIT4" line).
reg_section& append_section(reg_file& file, const key_path& path) {
    bool has_header = false;
    for (const auto& line : file.preamble) {
        std::string t = trim(line);
        if (t == "REGEDIT4" || t == "Windows Registry Editor Version 5.00") has_header = true;
    }
    if (!has_header) file.preamble = {"REGEDIT4", ""};
    const reg_item blank{"", false, {}};
    if (file.sections.empty()) {
        if (!trim(file.preamble.back()).empty()) file.preamble.push_back("");
    } else {
        auto& items = file.sections.back().items;
        if (items.empty() || !trim(items.back().raw).empty()) items.push_back(blank);
    }
    reg_section sec;
    sec.header = section_header(path);
    sec.hkcu = true;
    sec.path = path;
    sec.items.push_back(blank);  // the blank line that ends it
    file.sections.push_back(sec);
    return file.sections.back();
}

void set_value(reg_file& file, const key_path& path, const reg_value& v) {
    reg_item item;
    item.raw = value_line(v);
    item.is_value = true;
    item.value = v;
    // Replace the last definition of the value when there is one.
    reg_item* existing = nullptr;
    reg_section* last_section = nullptr;
    for (auto& sec : file.sections) {
        if (!sec.hkcu || !same_path(sec.path, path)) continue;
        last_section = &sec;
        for (auto& it : sec.items)
            if (it.is_value && same_name(it.value.name, v.name)) existing = &it;
    }
    if (existing) {
        item.value.name = existing->value.name;  // keep the name's spelling
        item.raw = value_line(item.value);
        *existing = item;
        return;
    }
    if (!last_section) last_section = &append_section(file, spelled(file, path));
    // After the section's last value (or right after its header).
    size_t at = 0;
    for (size_t i = 0; i < last_section->items.size(); ++i)
        if (last_section->items[i].is_value) at = i + 1;
    last_section->items.insert(last_section->items.begin() + static_cast<long>(at), item);
}

// ---- Handles ------------------------------------------------------------------------------------------

struct key_record {
    key_path path;
};

std::mutex g_key_mutex;
std::unordered_set<key_record*>& live_keys() {
    static std::unordered_set<key_record*> set;
    return set;
}

bool is_predefined(HKEY key) {
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    return v >= 0x80000000u && v <= 0x80000006u;
}

enum class key_kind { user, other_root, invalid };

// The path of an open key: HKEY_CURRENT_USER, a key record, another predefined root or an invalid handle.
key_kind key_of(HKEY key, key_path* path) {
    if (key == HKEY_CURRENT_USER) {
        path->clear();
        return key_kind::user;
    }
    if (is_predefined(key)) return key_kind::other_root;
    std::lock_guard<std::mutex> lock(g_key_mutex);
    auto* rec = static_cast<key_record*>(key);
    if (!live_keys().count(rec)) return key_kind::invalid;
    *path = rec->path;
    return key_kind::user;
}

HKEY new_key(const key_path& path) {
    key_record* rec = new (std::nothrow) key_record;
    if (!rec) return nullptr;
    rec->path = path;
    std::lock_guard<std::mutex> lock(g_key_mutex);
    live_keys().insert(rec);
    return static_cast<HKEY>(rec);
}

// Names with a line break cannot be written in the file format; the layer refuses them (Windows takes them).
bool storable_name(const char* name) { return !strpbrk(name, "\r\n"); }

// parent + sub_key, in *full; a Win32 error code.
LSTATUS full_path(HKEY key, const char* sub_key, key_path* full, bool* other_root) {
    *other_root = false;
    switch (key_of(key, full)) {
    case key_kind::invalid: return ERROR_INVALID_HANDLE;
    case key_kind::other_root: *other_root = true; break;
    case key_kind::user: break;
    }
    key_path sub;
    if (sub_key && !split_key(sub_key, &sub)) return ERROR_BAD_PATHNAME;
    if (sub_key && !storable_name(sub_key)) return ERROR_INVALID_PARAMETER;
    full->insert(full->end(), sub.begin(), sub.end());
    return ERROR_SUCCESS;
}

}  // namespace

// RegOpenKeyExA: opens an existing key (a null or empty sub_key opens a new handle to `key` itself).
// ERROR_FILE_NOT_FOUND when the key does not exist (also when the file cannot be parsed); *result is null on
// failure. Options and access rights are not checked.
extern "C" LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM sam, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    key_path path;
    bool other_root;
    LSTATUS st = full_path(key, sub_key, &path, &other_root);
    if (st != ERROR_SUCCESS) return st;
    if (other_root) return ERROR_FILE_NOT_FOUND;
    reg_file file = load_registry(registry_path());
    if (!key_exists(file, path)) return ERROR_FILE_NOT_FOUND;
    HKEY h = new_key(spelled(file, path));
    if (!h) return ERROR_NOT_ENOUGH_MEMORY;
    *result = h;
    return ERROR_SUCCESS;
}

// RegCreateKeyExA: opens the key, creating it and every missing key above it; *disposition tells
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. A null sub_key is ERROR_INVALID_PARAMETER; a file that
// cannot be parsed is not overwritten (ERROR_REGISTRY_CORRUPT); other roots are read-only
// (ERROR_ACCESS_DENIED). Class, options (also REG_OPTION_VOLATILE: kept like any key) and access are ignored.
extern "C" LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR class_name, DWORD options,
                                   REGSAM sam, LPSECURITY_ATTRIBUTES security, HKEY* result, LPDWORD disposition) {
    if (!result || !sub_key) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    key_path path;
    bool other_root;
    LSTATUS st = full_path(key, sub_key, &path, &other_root);
    if (st != ERROR_SUCCESS) return st;
    if (other_root) return ERROR_ACCESS_DENIED;
    std::string where = registry_path();
    if (where.empty()) return ERROR_ACCESS_DENIED;

    where = replaced_file(where);
    writer_lock lock(where);
    reg_file file = load_registry(where);
    if (!file.parsed) return ERROR_REGISTRY_CORRUPT;
    bool existed = key_exists(file, path);
    key_path name = spelled(file, path);
    if (!existed) {
        // A section for the first missing key and for each key below it, as an export lists them.
        for (size_t n = 1; n <= name.size(); ++n) {
            key_path prefix(name.begin(), name.begin() + static_cast<long>(n));
            if (!key_exists(file, prefix)) append_section(file, prefix);
        }
        st = replace_file(where, serialize(file));
        if (st != ERROR_SUCCESS) return st;
    }
    HKEY h = new_key(name);
    if (!h) return ERROR_NOT_ENOUGH_MEMORY;
    *result = h;
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

// RegQueryValueExA: the value's type into *type, its bytes into data and its size into *data_size. With a
// null data only the size (and type) is given; a buffer too small gives ERROR_MORE_DATA with the size needed
// in *data_size. ERROR_FILE_NOT_FOUND for a missing value or key; ERROR_INVALID_PARAMETER for a non-null
// reserved, or data without data_size.
extern "C" LSTATUS RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD data_size) {
    if (reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
    key_path path;
    bool other_root;
    LSTATUS st = full_path(key, nullptr, &path, &other_root);
    if (st != ERROR_SUCCESS) return st;
    if (other_root) return ERROR_FILE_NOT_FOUND;
    reg_file file = load_registry(registry_path());
    if (!key_exists(file, path)) return ERROR_FILE_NOT_FOUND;
    const reg_value* v = find_value(file, path, value_name ? value_name : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    DWORD size = static_cast<DWORD>(v->data.size());
    if (data) {
        if (*data_size < size) {
            *data_size = size;
            return ERROR_MORE_DATA;
        }
        memcpy(data, v->data.data(), size);
    }
    if (data_size) *data_size = size;
    return ERROR_SUCCESS;
}

// RegSetValueExA: stores data_size bytes of the given type (a null value_name is the default value).
// REG_DWORD of 4 bytes is written as dword:, a REG_SZ that ends in its one NUL as a quoted string, anything
// else as a hex list. A value name with a line break is refused (ERROR_INVALID_PARAMETER): the file format
// cannot hold it; so is such a key name in RegOpenKeyExA/RegCreateKeyExA. ERROR_NOACCESS for null data with a size; ERROR_KEY_DELETED when the key is gone from
// the file; ERROR_REGISTRY_CORRUPT when the file cannot be parsed; ERROR_ACCESS_DENIED on other roots.
extern "C" LSTATUS RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                                  DWORD data_size) {
    if (!data && data_size) return ERROR_NOACCESS;
    if (value_name && !storable_name(value_name)) return ERROR_INVALID_PARAMETER;
    key_path path;
    bool other_root;
    LSTATUS st = full_path(key, nullptr, &path, &other_root);
    if (st != ERROR_SUCCESS) return st;
    if (other_root) return ERROR_ACCESS_DENIED;
    std::string where = registry_path();
    if (where.empty()) return ERROR_ACCESS_DENIED;

    where = replaced_file(where);
    writer_lock lock(where);
    reg_file file = load_registry(where);
    if (!file.parsed) return ERROR_REGISTRY_CORRUPT;
    if (!key_exists(file, path)) return ERROR_KEY_DELETED;
    reg_value v;
    v.name = value_name ? value_name : "";
    v.type = type;
    if (data_size) v.data.assign(reinterpret_cast<const char*>(data), data_size);
    set_value(file, path, v);
    return replace_file(where, serialize(file));
}

// RegCloseKey: frees the handle; closing a predefined root succeeds and does nothing; anything else is
// ERROR_INVALID_HANDLE.
extern "C" LSTATUS RegCloseKey(HKEY key) {
    if (is_predefined(key)) return ERROR_SUCCESS;
    key_record* rec = static_cast<key_record*>(key);
    {
        std::lock_guard<std::mutex> lock(g_key_mutex);
        if (!live_keys().erase(rec)) return ERROR_INVALID_HANDLE;
    }
    delete rec;
    return ERROR_SUCCESS;
}
