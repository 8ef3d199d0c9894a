// The input stream: four ways of holding data behind one window, and the shortcut resolution every open runs.
#include "bytestream.h"

#include <cstring>

#include "checked.h"
#include "shortcut.h"

namespace {

// File offsets of the window's bytes can pass 2 GiB; SetFilePointer takes them as a low and a high part.
bool set_file_position(HANDLE file, uint64_t position) {
    LONG high = (LONG)(position >> 32);
    SetLastError(0);
    DWORD low = SetFilePointer(file, (LONG)(uint32_t)position, &high, FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != 0);
}

}  // namespace

bool file_size_32(HANDLE file, uint32_t* size) {
    // Only the last error tells a failed query from a size whose low part is INVALID_FILE_SIZE.
    SetLastError(ERROR_SUCCESS);
    const DWORD low = GetFileSize(file, nullptr);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
    *size = low;
    return true;
}

bytestream::bytestream(_callbackinfo* cb) : cb(cb) {}

bytestream::~bytestream() {
    if (memory_mode) {
        if (view) UnmapViewOfFile(view);
        if (mapping) CloseHandle(mapping);
    } else if (file != INVALID_HANDLE_VALUE && !borrowed_handle) {
        CloseHandle(file);
    }
    heap_free(buffer);
    heap_free(owned_mem);
}

void bytestream::set_name(const char* new_name) {
    // A name longer than the field is cut here; the open itself uses the full name it was given.
    size_t n = new_name ? strlen(new_name) : 0;
    name_whole = n > 0 && n <= sizeof(path) - 1;
    if (n > sizeof(path) - 1) n = sizeof(path) - 1;
    if (n) memcpy(path, new_name, n);
    path[n] = 0;
}

void bytestream::set_input_path(const char* host_name) {
    input_known = host_name && strlen(host_name) < sizeof(input);
    if (input_known) memcpy(input, host_name, strlen(host_name) + 1);
}

bool bytestream::open_file(const char* name, uint32_t access, uint32_t disposition, uint32_t offset, uint32_t size) {
    close();
    set_name(name);
    buffer = heap_alloc(STREAM_BUFFER_SIZE);
    if (!buffer) {
        last_error = ERR_NO_MEMORY;
        return false;
    }
    DWORD share = 0;
    if (access & GENERIC_READ)
        share = FILE_SHARE_READ;
    else if (access & GENERIC_WRITE)
        share = FILE_SHARE_WRITE;
    file = CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        last_error = ERR_OPEN;
        return false;
    }
    borrowed_handle = false;
    base = offset;
    file_pos = 0;
    // A window that would start past the end is an empty window, and every window ends where the file does:
    // a shortcut may name one past the end, and a size that promises bytes no read can give would let size
    // checks pass and readers loop on a stream that only fails.
    uint32_t file_size = 0;
    const uint32_t held = file_size_32(file, &file_size) && file_size > offset ? file_size - offset : 0;
    window_size = size < held ? size : held;
    in_file = true;
    last_error = 0;
    seek(0, SEEK_FROM_START);
    return true;
}

bool bytestream::open_handle(const char* name, HANDLE handle, uint32_t offset, uint32_t size) {
    close();
    set_name(name);
    buffer = heap_alloc(STREAM_BUFFER_SIZE);
    if (!buffer) {
        last_error = ERR_NO_MEMORY;
        return false;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        last_error = ERR_OPEN;
        return false;
    }
    if (offset == CURRENT_POSITION) {
        LONG high = 0;
        SetLastError(0);
        DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
        if (low == INVALID_SET_FILE_POINTER && GetLastError() != 0) {
            last_error = ERR_OPEN;
            return false;
        }
        offset = low;
    }
    uint32_t file_size = 0;
    if (!file_size_32(handle, &file_size)) {
        last_error = ERR_OPEN;
        return false;
    }
    if (size != 0) {
        if ((uint64_t)file_size < (uint64_t)offset + size) {
            last_error = ERR_OPEN;
            return false;
        }
        window_size = size;
    } else {
        window_size = file_size > offset ? file_size - offset : 0;
    }
    file = handle;
    borrowed_handle = true;
    base = offset;
    file_pos = 0;
    in_file = true;
    last_error = 0;
    seek(0, SEEK_FROM_START);
    return true;
}

bool bytestream::open_mapped(const char* name, HANDLE handle, uint32_t offset) {
    close();
    set_name(name);
    memory_mode = true;
    uint32_t file_size = 0;
    if (!file_size_32(handle, &file_size)) {
        close();
        last_error = ERR_OPEN;
        return false;
    }
    mapping = CreateFileMappingA(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping) {
        close();
        last_error = ERR_OPEN;
        return false;
    }
    view = (BYTE*)MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        close();
        last_error = ERR_OPEN;
        return false;
    }
    if (offset >= file_size) {
        close();
        last_error = ERR_PAST_END;
        return false;
    }
    set_name(name);
    base = offset;
    window_start = view + offset;
    window_size = file_size - offset;
    in_file = true;
    last_error = 0;
    seek(0, SEEK_FROM_START);
    return true;
}

bool bytestream::open_memory(const char* name, BYTE* block, uint32_t block_size, bool owns, uint32_t offset) {
    // Reopening on the block this stream already owns hands the block over instead of freeing it.
    if (owned_mem == block) owned_mem = nullptr;
    close();
    set_name(name);
    memory_mode = true;
    if (offset > block_size) offset = block_size;
    owned_mem = owns ? block : nullptr;
    base = offset;
    window_start = block + offset;
    window_size = block_size - offset;
    last_error = 0;
    seek(0, SEEK_FROM_START);
    return true;
}

bool bytestream::open_handle_auto(const char* name, HANDLE handle, uint32_t offset) {
    set_input_path(name);
    // A size that cannot be told goes to open_handle, which fails on it.
    uint32_t file_size = 0;
    const bool small = handle != INVALID_HANDLE_VALUE && file_size_32(handle, &file_size) && file_size < MAPPED_LIMIT;
    bool opened = small ? open_mapped(name, handle, offset) : open_handle(name, handle, offset, 0);
    return opened && resolve_shortcut();
}

bool bytestream::open_file_resolve(const char* name, uint32_t access, uint32_t disposition, uint32_t offset,
                                   uint32_t size) {
    set_input_path(name);
    return open_file(name, access, disposition, offset, size) && resolve_shortcut();
}

bool bytestream::open_memory_resolve(const char* name, BYTE* block, uint32_t block_size, bool owns, uint32_t offset) {
    return open_memory(name, block, block_size, owns, offset) && resolve_shortcut();
}

bool bytestream::reopen_on_block(BYTE* block, uint32_t block_size, const char* new_name) {
    // close() clears path, which new_name may be, so the name is kept aside first.
    char kept[sizeof(path)];
    format_bounded(kept, sizeof(kept), "%s", new_name ? new_name : path);
    close();
    return open_memory_resolve(kept, block, block_size, true, 0);
}

bool bytestream::open_handle_resolve(const char* name, HANDLE handle, uint32_t offset, uint32_t size) {
    set_input_path(name);
    return open_handle(name, handle, offset, size) && resolve_shortcut();
}

namespace {

// Reads one shortcut line into buf (LF not stored). False at the end of the stream or when the line does not
// fit in size - 1 bytes: such a text is not a shortcut.
bool read_text_line(bytestream& s, char* buf, size_t size) {
    size_t n = 0;
    for (;;) {
        int16_t c = s.get_char();
        if (c < 0) return false;
        if (c == '\n') break;
        if (n + 1 >= size) return false;
        buf[n++] = (char)c;
    }
    buf[n] = 0;
    return true;
}

// A decimal line of digits only, at most 0xFFFFFFFF; an empty line is 0.
bool read_number_line(bytestream& s, uint32_t* value) {
    uint64_t v = 0;
    for (;;) {
        int16_t c = s.get_char();
        if (c < 0) return false;
        if (c == '\n') break;
        if (c < '0' || c > '9') return false;
        v = v * 10 + (uint64_t)(c - '0');
        if (v > 0xFFFFFFFFu) return false;
    }
    *value = (uint32_t)v;
    return true;
}

}  // namespace

bool bytestream::resolve_shortcut() {
    // Shortcut data that names another shortcut is followed only so deep, then read as it is.
    if (nesting >= MAX_SHORTCUT_DEPTH || size() <= SHORTCUT_MAGIC_LENGTH) {
        seek(0, SEEK_FROM_START);
        return true;
    }
    char magic[SHORTCUT_MAGIC_LENGTH];
    char archive[PATH_BUFFER];
    char tag[PATH_BUFFER];
    uint32_t offset = 0, member_size = 0;
    bool is_shortcut = read(magic, SHORTCUT_MAGIC_LENGTH) == SHORTCUT_MAGIC_LENGTH &&
                       memcmp(magic, SHORTCUT_MAGIC, SHORTCUT_MAGIC_LENGTH) == 0 &&
                       read_text_line(*this, archive, sizeof(archive)) && read_number_line(*this, &offset) &&
                       read_number_line(*this, &member_size) && read_text_line(*this, tag, sizeof(tag));
    // A text that names a network share, a namespace path or a device is not followed: merely looking at a
    // stranger's file must not connect anywhere or open a port or pipe. It reads as the file it is.
    if (!is_shortcut || !shortcut_path_is_followed(archive)) {
        seek(0, SEEK_FROM_START);
        return true;
    }

    void* data = nullptr;
    int data_size = 0;
    // The host takes the tail's length as an int: a longer tail cannot be handed over.
    const int64_t tail_length = size() - tell();
    if (tail_length > 0 && tail_length <= INT32_MAX) {
        BYTE* tail = heap_alloc((uint32_t)tail_length);
        if (tail && read(tail, (uint32_t)tail_length) == (uint32_t)tail_length) {
            // Only a non-zero answer hands the block over; after a zero answer whatever the host left in
            // data is still its own.
            if (!call_shortcut_reader(archive, (int)offset, (int)member_size, tag, tail, (int)tail_length, cb, &data,
                                      &data_size)) {
                data = nullptr;
            } else if (!data || data_size < 0) {
                heap_free(data);
                data = nullptr;
            }
        }
        heap_free(tail);
    }
    close();
    if (data) {
        nesting++;
        bool r = open_memory_resolve(archive, (BYTE*)data, (uint32_t)data_size, true, 0);
        nesting--;
        return r;
    }
    return open_file(archive, GENERIC_READ, OPEN_EXISTING, offset, member_size);
}

void bytestream::close() {
    if (memory_mode) {
        if (view) UnmapViewOfFile(view);
        if (mapping) CloseHandle(mapping);
        view = nullptr;
        mapping = nullptr;
        memory_mode = false;
    } else if (file != INVALID_HANDLE_VALUE) {
        if (!borrowed_handle) CloseHandle(file);
    }
    file = INVALID_HANDLE_VALUE;
    heap_free(buffer);
    buffer = nullptr;
    heap_free(owned_mem);
    owned_mem = nullptr;
    borrowed_handle = false;
    in_file = false;
    name_whole = false;
    path[0] = 0;
    avail = filled = window_size = 0;
    base = 0;
    file_pos = 0;
    read_ptr = window_start = nullptr;
}

bool bytestream::place_file_pointer() {
    // A member stream reads its archive through the archive stream's own handle (open_member_plain), so the other
    // stream may have moved the file pointer since this one last read: each read starts where this one stands.
    return set_file_position(file, file_pos);
}

bool bytestream::refill() {
    if (memory_mode || file == INVALID_HANDLE_VALUE) return false;
    int64_t rest = (int64_t)window_size - tell();
    if (rest <= 0) return false;
    DWORD want = rest < (int64_t)STREAM_BUFFER_SIZE ? (DWORD)rest : STREAM_BUFFER_SIZE;
    DWORD got = 0;
    if (!place_file_pointer() || !ReadFile(file, buffer, want, &got, nullptr) || got == 0) return false;
    file_pos += got;
    read_ptr = buffer;
    avail = filled = got;
    return true;
}

uint8_t bytestream::read_byte() {
    if (avail == 0 && !refill()) {
        last_error = ERR_READ;
        return 0;
    }
    avail--;
    return *read_ptr++;
}

int16_t bytestream::get_char() {
    if (avail == 0 && !refill()) {
        last_error = ERR_READ;
        return -1;
    }
    avail--;
    return *read_ptr++;
}

uint16_t bytestream::read_u16le() {
    if (avail >= 2) {
        uint16_t v = (uint16_t)(read_ptr[0] | read_ptr[1] << 8);
        read_ptr += 2;
        avail -= 2;
        return v;
    }
    uint16_t lo = read_byte();
    uint16_t hi = read_byte();
    return (uint16_t)(lo | hi << 8);
}

uint32_t bytestream::read_u32le() {
    uint32_t lo = read_u16le();
    uint32_t hi = read_u16le();
    return lo | hi << 16;
}

uint16_t bytestream::read_u16be() {
    if (avail >= 2) {
        uint16_t v = (uint16_t)(read_ptr[0] << 8 | read_ptr[1]);
        read_ptr += 2;
        avail -= 2;
        return v;
    }
    uint16_t hi = read_byte();
    uint16_t lo = read_byte();
    return (uint16_t)(hi << 8 | lo);
}

uint32_t bytestream::read_u32be() {
    uint32_t hi = read_u16be();
    uint32_t lo = read_u16be();
    return hi << 16 | lo;
}

uint32_t bytestream::read(void* dst, uint32_t n) {
    BYTE* out = (BYTE*)dst;
    uint32_t copied = avail < n ? avail : n;
    if (copied) {
        memcpy(out, read_ptr, copied);
        read_ptr += copied;
        avail -= copied;
    }
    if (copied < n && n - copied < STREAM_BUFFER_SIZE && !memory_mode && refill()) {
        // A small rest comes through the buffer, so that many small reads do not each cost a system call.
        uint32_t more = n - copied < avail ? n - copied : avail;
        memcpy(out + copied, read_ptr, more);
        read_ptr += more;
        avail -= more;
        copied += more;
    } else if (copied < n && !memory_mode && file != INVALID_HANDLE_VALUE) {
        // Past the buffer: one direct read of what the window still holds, leaving the buffer empty.
        int64_t rest = (int64_t)window_size - tell();
        uint32_t want = n - copied;
        if (rest < (int64_t)want) want = rest > 0 ? (uint32_t)rest : 0;
        if (want) {
            DWORD got = 0;
            if (place_file_pointer() && ReadFile(file, out + copied, want, &got, nullptr)) {
                file_pos += got;
                copied += got;
            }
        }
        avail = filled = 0;
    }
    if (copied == 0 && n != 0) last_error = ERR_READ;
    return copied;
}

int32_t bytestream::error() { return last_error; }

int64_t bytestream::seek(int64_t distance, int whence) {
    if (!is_open()) return -1;
    // A distance this long lands outside every window either way; held to it, the sums below cannot overflow.
    constexpr int64_t FARTHEST = (int64_t)1 << 40;
    if (distance > FARTHEST) distance = FARTHEST;
    if (distance < -FARTHEST) distance = -FARTHEST;
    int64_t target;
    if (whence == SEEK_FROM_CURRENT)
        target = tell() + distance;
    else if (whence == SEEK_FROM_END)
        target = (int64_t)window_size - distance;
    else
        target = distance;
    if (target < 0) target = 0;
    return move_to((uint64_t)target, whence == SEEK_FROM_CURRENT);
}

int64_t bytestream::move_to(uint64_t target, bool relative) {
    last_error = 0;
    if (target > window_size) {
        target = window_size;
        last_error = ERR_READ;
    }
    if (memory_mode) {
        read_ptr = window_start + target;
        avail = window_size - (uint32_t)target;
        return (int64_t)target;
    }
    // A forward move that stays inside the buffered bytes only steps the read pointer; any other sets the file
    // position. An absolute move to where the stream stands sets it too: right after an open the buffer is
    // empty and a borrowed handle's own position is unknown.
    const uint64_t here = (uint64_t)tell();
    const uint64_t step = target >= here ? target - here : UINT64_MAX;
    if (step <= avail && (step > 0 || relative)) {
        read_ptr += step;
        avail -= (uint32_t)step;
    } else {
        uint64_t position = (uint64_t)base + target;
        if (set_file_position(file, position)) file_pos = position;
        avail = filled = 0;
    }
    return (int64_t)target;
}

int64_t bytestream::tell() {
    if (memory_mode) return window_size - avail;
    if (file == INVALID_HANDLE_VALUE) return 0;
    return (int64_t)(file_pos - base - avail);
}

uint32_t bytestream::size() { return window_size; }

int64_t bytestream::remaining() {
    if (memory_mode) return avail;
    return window_size - tell();
}

uint32_t bytestream::base_offset() { return base; }
const char* bytestream::name() { return path; }
bool bytestream::is_memory() { return memory_mode; }
HANDLE bytestream::handle() { return memory_mode ? INVALID_HANDLE_VALUE : file; }

int64_t bytestream::advance_base(uint32_t n) {
    if (n > window_size) n = window_size;
    window_size -= n;
    base += n;
    if (memory_mode) window_start += n;
    return seek(0, SEEK_FROM_START);
}

_callbackinfo* bytestream::callback_info() { return cb; }

bool open_member_plain(bytestream& out, bytestream& archive, uint32_t offset, uint32_t size) {
    if (!range_fits(offset, size, archive.window_size)) return false;
    if (archive.memory_mode)
        return out.open_memory(archive.path, archive.window_start + offset, size, false, 0);
    if (archive.file == INVALID_HANDLE_VALUE) return false;
    uint64_t absolute = (uint64_t)archive.base + offset;
    if (absolute > 0xFFFFFFFFu) return false;
    // The member is read through the handle the archive was opened on, borrowed: its name, opened again, could
    // name another file by now (one moved there since, or a name cut to fit a field).
    if (!out.open_handle(archive.path, archive.file, (uint32_t)absolute, size)) return false;
    // open_handle takes size 0 as "to the end of the file"; an empty member is an empty window.
    if (size == 0) {
        out.window_size = 0;
        out.seek(0, SEEK_FROM_START);
    }
    return true;
}
