// EMV archives: a run of same-sized 15-bit pictures, each packed with LZSS.
//
//   0   width, height   u16 each, 1..0x7FFF
//   4   N               u16 entry count, at least 1
//   6   20 bytes, not read
//   26  N entries back to back, ending exactly at the end of the archive:
//         0  4 bytes, not read
//         4  u32 L, the code length, at least 1
//         8  L bytes of LZSS (reference layout 0, ring of zeros from 4078) that make exactly 2 x width x height
//            bytes
//
// Entries have no names: entry i is written as <archive>-0000i.G16, a G16 picture of the "EMVs" form, which
// the G16 picture plug-in reads:
//
//   0   "EMVs"
//   4   x, y            u16 0 each
//   8   width, height   u16 each
//   12  the entry's L code bytes, unchanged
//
// Shortcuts name the entry's bytes (the 8-byte head included) and carry the tail "E\n<width>\n<height>\n", from
// which ExtractShortcut makes the same file.
//
// Failures: ERR_NOT_SUPPORTED for a header or entry out of range, entries that do not end at the end of the
// archive, and code that does not make the picture; ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED;
// ERR_NO_MEMBER for a name that is not a member's; ExtractShortcut: ERR_BAD_SHORTCUT for a tail not in the
// form above or a member too short to hold an entry, ERR_CORRUPT for a window outside the archive file.
#include <cstring>

#include "directory.h"
#include "frames.h"
#include "lzss.h"

namespace {

constexpr uint32_t EMV_HEADER_SIZE = 26;
constexpr uint32_t ENTRY_HEAD_SIZE = 8;
constexpr uint32_t G16_EMVS_HEADER_SIZE = 12;
constexpr uint32_t MAX_SIDE = 0x7FFF;

struct emv_entry {
    uint32_t offset;  // of the entry's head, in the archive's window
    uint32_t size;    // L + 8
    uint16_t width;
    uint16_t height;
};

lzss_params emv_lzss() {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    return p;
}

// Reads the entry at *p into e and moves *p past it; false when the entry does not fit in the window. p <=
// window holds before each entry, so window - p cannot wrap.
bool read_entry(bytestream& s, uint64_t window, uint64_t* p, emv_entry& e) {
    // The head must fit before L is measured against what follows it (p + 8 + L wraps in 32 bits).
    if (window - *p < ENTRY_HEAD_SIZE || s.seek(*p + 4, SEEK_FROM_START) != (int64_t)*p + 4) return false;
    const uint32_t length = s.read_u32le();
    if (length == 0 || length > window - *p - ENTRY_HEAD_SIZE) return false;
    e.offset = (uint32_t)*p;
    e.size = ENTRY_HEAD_SIZE + length;
    *p += e.size;
    return true;
}

// The member file: the "EMVs" header and length code bytes from the stream's position.
BYTE* make_g16_emvs(bytestream& s, uint32_t length, uint32_t width, uint32_t height, uint32_t* file_size) {
    uint64_t size = 0;
    if (!size_add(length, G16_EMVS_HEADER_SIZE, &size)) return nullptr;
    BYTE* file = heap_alloc(size);
    if (!file) return nullptr;
    memcpy(file, "EMVs", 4);
    file[8] = (BYTE)width;
    file[9] = (BYTE)(width >> 8);
    file[10] = (BYTE)height;
    file[11] = (BYTE)(height >> 8);
    s.read(file + G16_EMVS_HEADER_SIZE, length);
    *file_size = (uint32_t)size;
    return file;
}

struct emv_format {
    using entry_type = emv_entry;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, emv_entry** entries_out, uint32_t* count_out) {
        const uint64_t window = s.size();
        if (window <= EMV_HEADER_SIZE) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t width = s.read_u16le(), height = s.read_u16le(), count = s.read_u16le();
        if (width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE || count == 0) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* entries) {
            uint64_t p = EMV_HEADER_SIZE;
            for (uint32_t i = 0; i < count; i++) {
                emv_entry& e = entry_at(i);
                if (!read_entry(s, window, &p, e)) return false;
                e.width = (uint16_t)width;
                e.height = (uint16_t)height;
            }
            *entries = count;
            return p == window;
        };
        ERRCODE r = judge_then_fill<emv_entry>(pass, entries_out, count_out);
        // Each entry's code must make one picture.
        const lzss_params params = emv_lzss();
        for (uint32_t i = 0; r == ERR_OK && i < *count_out; i++) {
            const emv_entry& e = (*entries_out)[i];
            uint32_t made = 0;
            lzss_result scan = LZSS_BAD_DATA;
            const int64_t code_at = (int64_t)e.offset + ENTRY_HEAD_SIZE;
            if (s.seek(code_at, SEEK_FROM_START) == code_at)
                scan = lzss_scan(&s, &params, e.size - ENTRY_HEAD_SIZE, &made);
            if (scan == LZSS_NO_MEMORY)
                r = ERR_NO_MEMORY;
            else if (scan != LZSS_OK || made != 2ull * width * height)
                r = ERR_NOT_SUPPORTED;
            if (r != ERR_OK) {
                heap_free(*entries_out);
                *entries_out = nullptr;
            }
        }
        return r;
    }

    static const char* content_extension(bytestream&, const emv_entry&) { return ".G16"; }

    static ERRCODE write_member(bytestream& s, const emv_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        if (writes_shortcut(s, cb)) {
            // Unsigned, as every shortcut number is written.
            char tail[32];
            format_bounded(tail, sizeof(tail), "E\n%u\n%u\n", (unsigned)e.width, (unsigned)e.height);
            return write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress, tail,
                                         (uint32_t)strlen(tail));
        }
        s.seek((uint64_t)e.offset + ENTRY_HEAD_SIZE, SEEK_FROM_START);
        uint32_t file_size = 0;
        BYTE* file = make_g16_emvs(s, e.size - ENTRY_HEAD_SIZE, e.width, e.height, &file_size);
        if (!file) return ERR_NO_MEMORY;
        bytestream member(s.callback_info());
        ERRCODE r = member.open_memory(s.name(), file, file_size, true, 0)
                        ? write_member_data(member, 0, file_size, out_dir, name, cb, with_progress)
                        : ERR_OPEN;
        member.close();
        return r;
    }

    struct tail_type {
        uint32_t width, height;
    };

    // "E\n", then the width and the height, 1..0x7FFF each and each ended by a LF, and nothing after them.
    static bool parse_tail(const char* tail, uint32_t length, uint32_t, uint32_t entry_size, tail_type& t) {
        uint32_t at = 2;
        if (length <= 4 || tail[0] != 'E' || tail[1] != '\n' || !read_tail_number(tail, length, &at, &t.width) ||
            !read_tail_number(tail, length, &at, &t.height) || at != length || tail[length - 1] != '\n' ||
            t.width < 1 || t.width > MAX_SIDE || t.height < 1 || t.height > MAX_SIDE)
            return false;
        // An entry holds its 8-byte head and at least one code byte; a smaller size would wrap the code length.
        return entry_size >= ENTRY_HEAD_SIZE + 1;
    }

    // The entry's bytes as they are: a shortcut text there is code, not a link to follow.
    static ERRCODE decode_shortcut(bytestream& s, const tail_type& t, BYTE** out, uint32_t* out_size) {
        s.seek(ENTRY_HEAD_SIZE, SEEK_FROM_START);
        BYTE* file = make_g16_emvs(s, s.size() - ENTRY_HEAD_SIZE, t.width, t.height, out_size);
        if (!file) return ERR_NO_MEMORY;
        *out = file;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(emv_format)
VMX_SHORTCUT_EXPORT(emv_format)
