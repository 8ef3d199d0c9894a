// Test helpers: a temporary directory removed at the end, and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Writes data to path() + "/" + name and returns the full path.
    std::string write(const std::string& name, const bytes& data) const;

private:
    std::string path_;
};

bytes read_file(const std::string& path);
// Writes a file of `size` bytes at path that holds each piece at its offset and holes everywhere else, so that a
// file of gigabytes takes next to no room where the file system keeps holes. False when it cannot be written.
bool write_sparse_file(const std::string& path, uint64_t size, const std::vector<std::pair<uint64_t, bytes>>& pieces);
// write_sparse_file into d under name: the full path, or "" when the file system refuses.
std::string sparse_file(const temp_dir& d, const std::string& name, uint64_t size,
                        const std::vector<std::pair<uint64_t, bytes>>& pieces);
// Whether the file at path is mostly holes: it takes less than half the room on disk that its size says.
bool mostly_holes(const std::string& path);
bool file_exists(const std::string& path);
void write_file(const std::string& path, const bytes& data);
// Every regular file below dir, as paths relative to it, sorted.
std::vector<std::string> list_files(const std::string& dir);

// Little-endian and big-endian appenders for building inputs.
void put_u8(bytes& b, uint32_t v);
void put_u16le(bytes& b, uint32_t v);
void put_u32le(bytes& b, uint32_t v);
void put_u16be(bytes& b, uint32_t v);
void put_u32be(bytes& b, uint32_t v);
void put_str(bytes& b, const std::string& s);  // without NUL
void append(bytes& b, const bytes& more);
// A u32 as its four little-endian bytes, for pieces of a file.
bytes le32(uint32_t v);
// The little-endian field at `at` overwritten with v, for a test's edit of a valid input (the bytes must be
// there already).
void set_u16(bytes& b, size_t at, uint32_t v);
void set_u32(bytes& b, size_t at, uint32_t v);

// The archive layout of a magic text, a u32 count, one u32 offset and u32 size per member (little-endian, from
// the start of the archive) and the members back to back in order.
bytes offset_table_archive(const std::string& magic, const std::vector<bytes>& members);

// The rows of `rows` (row_bytes each) in the other order: top row first from bottom row first, or back.
bytes flip_rows(const bytes& rows, size_t row_bytes);
