// The input stream every plug-in reads through: a buffered file or handle, a mapped view, or a memory block.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "plugin_api.h"

// Whence values of seek.
enum : int { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

constexpr uint32_t STREAM_BUFFER_SIZE = 0x8000;
constexpr uint32_t WHOLE_FILE = 0xFFFFFFFFu;      // open_file size: to the end of the file
constexpr uint32_t CURRENT_POSITION = 0xFFFFFFFFu;  // open_handle offset: where the handle stands
constexpr uint32_t MAPPED_LIMIT = 0xA00000;        // handles of files below this size are mapped
constexpr int MAX_SHORTCUT_DEPTH = 8;              // shortcut inside shortcut data: resolved this deep at most

// Room for a stream's name and its NUL: the longest path the system opens. Windows opens none longer than
// MAX_PATH (259 characters and the NUL); Linux opens paths up to PATH_MAX, and a game's folder below a home
// directory passes 259 bytes.
#if defined(_WIN32)
constexpr size_t STREAM_NAME_BUFFER = MAX_PATH;
#else
constexpr size_t STREAM_NAME_BUFFER = PATH_MAX;
#endif

class bytestream {
public:
    explicit bytestream(_callbackinfo* cb);
    bytestream(const bytestream&) = delete;
    bytestream& operator=(const bytestream&) = delete;

    virtual ~bytestream();
    // The opens. Each closes what was open first; the *_resolve opens and open_handle_auto follow a shortcut
    // text to the member it names (see shortcut.h). A host's handle is borrowed, never closed.
    virtual bool open_file(const char* name, uint32_t access, uint32_t disposition, uint32_t offset, uint32_t size);
    virtual bool open_handle_auto(const char* name, HANDLE handle, uint32_t offset);
    virtual bool open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                                   uint32_t size);
    virtual bool open_memory(const char* name, BYTE* block, uint32_t block_size, bool owns, uint32_t offset);
    virtual bool open_memory_resolve(const char* name, BYTE* block, uint32_t block_size, bool owns, uint32_t offset);
    virtual bool open_handle_resolve(const char* name, HANDLE handle, uint32_t offset, uint32_t size);
    virtual void close();
    virtual uint8_t read_byte();
    virtual int16_t get_char();
    virtual uint16_t read_u16le();
    virtual uint32_t read_u32le();
    virtual uint16_t read_u16be();
    virtual uint32_t read_u32be();
    virtual uint32_t read(void* dst, uint32_t n);
    virtual int32_t error();
    // Moves to a position of the window and answers it: distance from the start, from where the stream stands
    // or back from the end (whence), so a distance may be negative and a position may lie past 2 GiB. Short of
    // the start it stops at 0; past the end it stops at the end with the read error set, which it clears
    // otherwise. -1 on a closed stream. A bit reader's pending bits stay.
    virtual int64_t seek(int64_t distance, int whence);
    // Positions and what remains are 64-bit, as seek's are: a window of up to 4 GiB has positions past 2 GiB.
    virtual int64_t tell();
    virtual uint32_t size();
    virtual int64_t remaining();
    // Where the window starts in the file or block. File sizes are read in 32 bits, so every window ends below
    // 4 GiB and base_offset() plus a position of the window fits 32 bits unsigned.
    virtual uint32_t base_offset();
    virtual const char* name();
    virtual HANDLE handle();
    virtual int64_t advance_base(uint32_t n);
    virtual _callbackinfo* callback_info();

    // Whether the stream is open at all.
    bool is_open() const { return memory_mode || file != INVALID_HANDLE_VALUE; }
    // Whether name() and base_offset() place the window in a file: base_offset() plus a position of the window is
    // where that byte lies in the file name() names. So for a file, a host's handle or a mapped view opened under
    // a name the field holds whole; not for a memory block (a member unpacked or descrambled, the data a host's
    // shortcut reader handed over), whose positions are the block's, nor for a name cut to fit the field (one
    // longer than the system opens). Only such a stream gives a shortcut text, which names its bytes by these two.
    bool positions_in_file() const { return in_file && name_whole; }
    // The input as the host named it to the last open that follows shortcuts (open_handle_auto and the
    // *_resolve opens of a name): unlike name(), it stays when a shortcut led the stream into an archive or the
    // data was unpacked into memory. Companion files are looked for beside it. Null when no name was given or
    // the name does not fit in STREAM_NAME_BUFFER bytes.
    const char* input_path() const { return input_known ? input : nullptr; }
    // Closes the stream and opens it again on an owned block of unpacked or descrambled data, through the
    // virtual open_memory_resolve, under new_name (default: the name it has now, which close would clear). The
    // block is freed with the stream.
    bool reopen_on_block(BYTE* block, uint32_t block_size, const char* new_name = nullptr);

protected:
    // The two ways open_handle_auto holds a host's file: mapped (below MAPPED_LIMIT) or read through a buffer.
    virtual bool open_mapped(const char* name, HANDLE handle, uint32_t offset);
    virtual bool open_handle(const char* name, HANDLE handle, uint32_t offset, uint32_t size);
    virtual bool resolve_shortcut();
    virtual bool is_memory();

    bool place_file_pointer();
    bool refill();
    int64_t move_to(uint64_t target, bool relative);
    void set_name(const char* new_name);
    void set_input_path(const char* host_name);

    _callbackinfo* cb;
    BYTE* owned_mem = nullptr;
    uint32_t base = 0;
    uint32_t avail = 0;
    uint32_t filled = 0;
    uint32_t window_size = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    int32_t last_error = 0;
    BYTE* buffer = nullptr;
    BYTE* read_ptr = nullptr;
    BYTE* window_start = nullptr;
    HANDLE mapping = nullptr;
    BYTE* view = nullptr;
    char path[STREAM_NAME_BUFFER] = {};
    bool name_whole = false;  // path holds the whole name the last open was given, and it was not empty
    bool in_file = false;     // the window lies in the named file: opened on a file, a handle or a mapped view
    char input[STREAM_NAME_BUFFER] = {};
    bool input_known = false;
    bool borrowed_handle = false;
    bool memory_mode = false;
    // Buffered mode: where the file pointer of `file` stands (base + tell + avail).
    uint64_t file_pos = 0;
    // How many levels of shortcut data or unpacked data led to the data being opened now; resolution and
    // unpacking stop at MAX_SHORTCUT_DEPTH and read the data as it is.
    int nesting = 0;

    friend bool open_member_plain(bytestream& out, bytestream& archive, uint32_t offset, uint32_t size);
    // The stream's own tests reach the protected opens through this (tests/support/stream_test_access.h).
    friend struct stream_test_access;
};

// A file's size in 32 bits (the low part of a larger size); false when the system cannot tell it. A file of exactly
// 4 GiB - 1 bytes has a size too, though GetFileSize answers it with the value that also means failure.
bool file_size_32(HANDLE file, uint32_t* size);

// Opens `out` on `size` bytes at `offset` of `archive`'s window as they are: a shortcut text among them is
// data, never followed. Archive plug-ins use it to look at a member's content. `out` reads what `archive` holds,
// never a file opened again by name: a window of the same block or view, or the same file handle, borrowed, so
// `out` is closed before `archive` is.
bool open_member_plain(bytestream& out, bytestream& archive, uint32_t offset, uint32_t size);
