// Chained-record archives of unnamed members, some stored with every byte plus 10.
//
//   per record, from 0:
//   0            C: marker and data length    u32, 2..T - 1 (T: the window's size)
//   4            D                            u32, not 0; C - 1 when the marker is 0x0B
//   8            E                            u16
//   10           not examined                 E bytes
//   10 + E       not examined                 u32
//   14 + E       F                            u16, 0
//   16 + E       marker                       0x0B or 0x0D: the data is stored plus 10 (mod 256); else plain
//   17 + E       data                         C - 1 bytes, ending within the window
//   then the next record; the chain ends with a u32 0 that is the window's last four bytes
//
// Members are written as <archive>-00001 and so on, with ".GWD" when the GWD check accepts the member's bytes (the
// plus 10 taken off), ".WAV" for a wave (at least 16 bytes), else no extension. The shortcut of a member stored
// plus 10 carries the tail "D\n", which ExtractShortcut reads back.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 16 bytes or fewer; a record begun with 16 bytes or fewer, or E + 16
// or fewer, left; a rule above broken; a chain that does not leave exactly its four zero bytes; no record.
// ExtractShortcut: ERR_BAD_SHORTCUT for any tail but "D\n", ERR_OPEN, ERR_CORRUPT for a window that does not lie
// inside the archive file, ERR_NO_MEMORY. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as
// their names say.
#include "chained.h"

namespace {

constexpr uint32_t SMALLEST_WINDOW = 16;
constexpr uint32_t RECORD_HEADER = 16;  // before the E bytes are added and the marker
constexpr BYTE SCRAMBLED_MARKER = 0x0B;
constexpr BYTE SCRAMBLED_MARKER_2 = 0x0D;
constexpr BYTE SCRAMBLE_ADDEND = 10;
const char SCRAMBLED_TAIL[] = "D\n";
constexpr uint32_t SCRAMBLED_TAIL_LENGTH = 2;

struct bluebell_entry {
    uint32_t offset;  // of the data, after the marker
    uint32_t size;    // C - 1
    bool scrambled;
};

void unscramble(BYTE* block, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) block[i] = (BYTE)(block[i] - SCRAMBLE_ADDEND);
}

// The member's bytes as written: a scrambled member from a block of its own (the stream owns it), a plain one as
// a window on the archive.
ERRCODE open_bluebell_member(bytestream& archive, bytestream& member, const bluebell_entry& e) {
    if (!e.scrambled) return open_member_plain(member, archive, e.offset, e.size) ? ERR_OK : ERR_OPEN;
    BYTE* block = heap_alloc(e.size);
    if (!block) return ERR_NO_MEMORY;
    archive.seek(e.offset, SEEK_FROM_START);
    archive.read(block, e.size);
    unscramble(block, e.size);
    if (!member.open_memory(archive.name(), block, e.size, true, 0)) {
        heap_free(block);
        return ERR_OPEN;
    }
    return ERR_OK;
}

struct bluebell_format {
    using entry_type = bluebell_entry;
    using index_type = chain_index<bluebell_entry>;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, index_type& index) {
        const uint64_t size = s.size();
        auto record = [&](uint64_t pos, uint64_t remaining, bluebell_entry& e) -> uint64_t {
            if (remaining <= RECORD_HEADER) return 0;
            s.seek(pos, SEEK_FROM_START);
            const uint32_t c = s.read_u32le();
            const uint32_t d = s.read_u32le();
            const uint32_t extra = s.read_u16le();
            if (remaining <= (uint64_t)extra + RECORD_HEADER) return 0;
            if (c < 2 || c >= size || d == 0) return 0;
            s.seek(extra + 4, SEEK_FROM_CURRENT);
            const uint32_t f = s.read_u16le();
            const BYTE marker = s.read_byte();
            const uint64_t marker_at = pos + RECORD_HEADER + extra;
            if (f != 0 || (marker == SCRAMBLED_MARKER && d != c - 1) || !range_fits(marker_at, c, size)) return 0;
            e.offset = (uint32_t)(marker_at + 1);
            e.size = c - 1;
            e.scrambled = marker == SCRAMBLED_MARKER || marker == SCRAMBLED_MARKER_2;
            return RECORD_HEADER + (uint64_t)extra + c;
        };
        return read_chain<bluebell_entry>(s, SMALLEST_WINDOW, record, index);
    }

    static const char* content_extension(bytestream& s, const bluebell_entry& e) {
        bytestream member(s.callback_info());
        return open_bluebell_member(s, member, e) == ERR_OK ? chained_member_extension(member, false) : "";
    }

    static ERRCODE write_member(bytestream& s, const bluebell_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        if (writes_shortcut(s, cb))
            return write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress,
                                         e.scrambled ? SCRAMBLED_TAIL : nullptr,
                                         e.scrambled ? SCRAMBLED_TAIL_LENGTH : 0);
        bytestream member(s.callback_info());
        ERRCODE r = open_bluebell_member(s, member, e);
        if (r != ERR_OK) return r;
        return write_member_data(member, 0, e.size, out_dir, name, cb, with_progress);
    }

    // A member stored plus 10, named by a shortcut with the tail "D\n": its window, read back and unscrambled.
    struct tail_type {};

    static bool parse_tail(const char* tail, uint32_t length, tail_type&) {
        return length == SCRAMBLED_TAIL_LENGTH && memcmp(tail, SCRAMBLED_TAIL, SCRAMBLED_TAIL_LENGTH) == 0;
    }

    static ERRCODE decode_shortcut(bytestream& s, tail_type, BYTE** block, uint32_t* length) {
        const ERRCODE r = read_whole_window(s, block, length);
        if (r == ERR_OK) unscramble(*block, *length);
        return r;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(bluebell_format)
VMX_SHORTCUT_EXPORT(bluebell_format)
