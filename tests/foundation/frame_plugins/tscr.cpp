// Test-only archive plug-in "tscr": members scrambled with a one-byte XOR key, written by a writer of its own
// whose shortcut texts carry the key as tail "K\n<key>", which ExtractShortcut takes back.
//
//   0  "TSCR"
//   4  u32le count 1..10000
//   8  count entries of 76 bytes: name[64] (NUL-terminated), u32le offset, u32le size, u8 key 1..255, 3 unused
//
// Failures: wrong magic, a count out of range, an entry out of the window, without NUL or with key 0 ->
// ERR_NOT_SUPPORTED; ExtractShortcut with another tail -> ERR_BAD_SHORTCUT.
#include "frames.h"

namespace {

struct tscr_entry {
    char name[65];
    uint32_t offset;
    uint32_t size;
    uint8_t key;
};

// The member's bytes at offset of s, unscrambled, in a new block (size 0: a one-byte block).
ERRCODE read_member(bytestream& s, uint32_t offset, uint32_t size, uint8_t key, BYTE** out) {
    BYTE* data = heap_alloc(size ? size : 1);
    if (!data) return ERR_NO_MEMORY;
    if (s.seek(offset, SEEK_FROM_START) < 0 || s.read(data, size) != size) {
        heap_free(data);
        return ERR_CORRUPT;
    }
    for (uint32_t i = 0; i < size; i++) data[i] ^= key;
    *out = data;
    return ERR_OK;
}

struct tscr_format {
    using entry_type = tscr_entry;

    static ERRCODE read_index(bytestream& s, tscr_entry** entries, uint32_t* count) {
        BYTE head[8];
        if (s.read(head, 8) != 8 || memcmp(head, "TSCR", 4) != 0) return ERR_NOT_SUPPORTED;
        uint32_t n = head[4] | head[5] << 8 | head[6] << 16 | (uint32_t)head[7] << 24;
        if (n == 0 || n > 10000) return ERR_NOT_SUPPORTED;
        auto* list = (tscr_entry*)heap_alloc_array(n, sizeof(tscr_entry));
        if (!list) return ERR_NO_MEMORY;
        for (uint32_t i = 0; i < n; i++) {
            tscr_entry& e = list[i];
            BYTE rest[4];
            if (s.read(e.name, 64) != 64 || !memchr(e.name, 0, 64)) {
                heap_free(list);
                return ERR_NOT_SUPPORTED;
            }
            e.offset = s.read_u32le();
            e.size = s.read_u32le();
            s.read(rest, 4);
            e.key = rest[0];
            if (s.error() || e.key == 0 || !range_fits(e.offset, e.size, s.size())) {
                heap_free(list);
                return ERR_NOT_SUPPORTED;
            }
        }
        *entries = list;
        *count = n;
        return ERR_OK;
    }

    static ERRCODE write_member(bytestream& s, const tscr_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        if (writes_shortcut(s, cb)) {
            char tail[8];
            format_bounded(tail, sizeof tail, "K\n%u", (unsigned)e.key);
            return write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress, tail,
                                         (uint32_t)strlen(tail));
        }
        progress_reporter reporter(100, 2, cb);
        if (with_progress && reporter.update(0, false)) return ERR_CANCELLED;
        HANDLE f = create_member_file(out_dir, name);
        if (f == INVALID_HANDLE_VALUE) return ERR_WRITE;
        BYTE* data = nullptr;
        ERRCODE r = read_member(s, e.offset, e.size, e.key, &data);
        if (r == ERR_OK) {
            DWORD written = 0;
            if (e.size && (!WriteFile(f, data, e.size, &written, nullptr) || written != e.size)) r = ERR_WRITE;
            heap_free(data);
        }
        CloseHandle(f);
        return r;
    }
};

// "K\n" and decimal digits that end at a LF or at the end; the key must be 1..255.
bool parse_tail(const char* tail, int length, uint8_t* key) {
    if (!tail || length < 3 || tail[0] != 'K' || tail[1] != '\n') return false;
    uint32_t value = 0;
    int i = 2;
    for (; i < length && tail[i] != '\n'; i++) {
        if (tail[i] < '0' || tail[i] > '9') return false;
        value = value * 10 + (uint32_t)(tail[i] - '0');
        if (value > 255) return false;
    }
    if (i == 2 || (i < length && i + 1 != length) || value == 0) return false;
    *key = (uint8_t)value;
    return true;
}

}  // namespace

VMX_ARCHIVE_EXPORTS(tscr_format)

extern "C" VMX_EXPORT ERRCODE ExtractShortcut(const char* archive_path, int offset, int member_size, const char* tail,
                                              int tail_length, _callbackinfo* cb, BYTE** out_data, int* out_size) {
    uint8_t key = 0;
    if (!parse_tail(tail, tail_length, &key) || member_size < 0 || offset < 0) return ERR_BAD_SHORTCUT;
    bytestream s(cb);
    if (!s.open_file(archive_path, GENERIC_READ, OPEN_EXISTING, (uint32_t)offset, (uint32_t)member_size)) {
        s.close();
        return ERR_OPEN;
    }
    BYTE* data = nullptr;
    ERRCODE r = read_member(s, 0, (uint32_t)member_size, key, &data);
    s.close();
    if (r != ERR_OK) return r;
    *out_data = data;
    *out_size = member_size;
    return ERR_OK;
}
