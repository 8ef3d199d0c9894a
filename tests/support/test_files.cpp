// Test helpers: temporary directories and whole-file I/O.
#include "test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>

temp_dir::temp_dir() {
    // An unset or empty TMPDIR falls back to /tmp.
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vmx-test-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the template.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

// Removes depth first: a directory's entries go before its rmdir, which only succeeds once it is
// empty; failures are not reported.
static void remove_tree(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (d) {
        while (dirent* e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string child = path + "/" + e->d_name;
            struct stat st;
            // lstat rather than stat means a symbolic link to a directory is unlinked as a link
            // and never followed into.
            if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                remove_tree(child);
            else
                unlink(child.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

temp_dir::~temp_dir() { remove_tree(path_); }

std::string temp_dir::file(const std::string& name) const { return path_ + "/" + name; }

std::string temp_dir::write(const std::string& name, const bytes& data) const {
    std::string p = file(name);
    write_file(p, data);
    return p;
}

bytes read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    return bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool write_sparse_file(const std::string& path, uint64_t size, const std::vector<std::pair<uint64_t, bytes>>& pieces) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    // ftruncate sets the full length with nothing written, leaving holes; each pwrite then places
    // a piece at its offset. Once ok is false, the && skips further writes, but the descriptor is
    // still closed.
    bool ok = ftruncate(fd, (off_t)size) == 0;
    for (const auto& piece : pieces)
        ok = ok && pwrite(fd, piece.second.data(), piece.second.size(), (off_t)piece.first) ==
                       (ssize_t)piece.second.size();
    return close(fd) == 0 && ok;
}

std::string sparse_file(const temp_dir& d, const std::string& name, uint64_t size,
                        const std::vector<std::pair<uint64_t, bytes>>& pieces) {
    const std::string path = d.file(name);
    return write_sparse_file(path, size, pieces) ? path : "";
}

bool mostly_holes(const std::string& path) {
    struct stat st;
    // st_blocks is taken in 512-byte units: a 4 GiB file holding 8 blocks occupies 4096 bytes, far
    // below 2 GiB, so it counts as mostly holes.
    return stat(path.c_str(), &st) == 0 && (uint64_t)st.st_blocks * 512 < (uint64_t)st.st_size / 2;
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const bytes& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path);
    f.write((const char*)data.data(), (std::streamsize)data.size());
}

std::vector<std::string> list_files(const std::string& dir) {
    std::vector<std::string> out;
    // A std::function lets the lambda call itself for subdirectories; rel carries the path
    // relative to dir, empty at the top.
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& abs,
                                                                          const std::string& rel) {
        DIR* d = opendir(abs.c_str());
        if (!d) return;
        while (dirent* e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string a = abs + "/" + e->d_name, r = rel.empty() ? e->d_name : rel + "/" + e->d_name;
            struct stat st;
            // Entries lstat cannot read are skipped; anything not a directory, symbolic links
            // included, is listed without being followed.
            if (lstat(a.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                walk(a, r);
            else
                out.push_back(r);
        }
        closedir(d);
    };
    walk(dir, "");
    // readdir gives no fixed order, so the sort keeps the list the same across runs and file
    // systems.
    std::sort(out.begin(), out.end());
    return out;
}

void put_u8(bytes& b, uint32_t v) { b.push_back((uint8_t)v); }
void put_u16le(bytes& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
// Low half first: 0x12345678 is appended as 78 56 34 12.
void put_u32le(bytes& b, uint32_t v) {
    put_u16le(b, v & 0xFFFF);
    put_u16le(b, v >> 16);
}
void put_u16be(bytes& b, uint32_t v) {
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}
// High half first: 0x12345678 is appended as 12 34 56 78.
void put_u32be(bytes& b, uint32_t v) {
    put_u16be(b, v >> 16);
    put_u16be(b, v & 0xFFFF);
}
void put_str(bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
void append(bytes& b, const bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
bytes le32(uint32_t v) {
    bytes b;
    put_u32le(b, v);
    return b;
}
void set_u16(bytes& b, size_t at, uint32_t v) {
    // at() throws std::out_of_range rather than growing b, so an edit past the end of the built
    // input throws.
    b.at(at) = (uint8_t)v;
    b.at(at + 1) = (uint8_t)(v >> 8);
}
void set_u32(bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b.at(at + i) = (uint8_t)(v >> (8 * i));
}

bytes offset_table_archive(const std::string& magic, const std::vector<bytes>& members) {
    bytes b;
    put_str(b, magic);
    put_u32le(b, (uint32_t)members.size());
    // Member data starts after the magic, the count and 8 bytes per record: "YS ver1.00" with 2
    // members starts it at 10 + 4 + 16 = 30.
    uint32_t offset = (uint32_t)(magic.size() + 4 + 8 * members.size());
    for (const bytes& m : members) {
        put_u32le(b, offset);
        put_u32le(b, (uint32_t)m.size());
        offset += (uint32_t)m.size();
    }
    for (const bytes& m : members) b.insert(b.end(), m.begin(), m.end());
    return b;
}

bytes flip_rows(const bytes& rows, size_t row_bytes) {
    bytes out;
    // r counts down from the number of whole rows, dropping trailing bytes short of a row: 10
    // bytes with row_bytes 4 give the second row, then the first.
    for (size_t r = rows.size() / row_bytes; r-- > 0;)
        out.insert(out.end(), rows.begin() + (long)(r * row_bytes), rows.begin() + (long)((r + 1) * row_bytes));
    return out;
}
