// "SGS.DAT 1.00" archives: a table of 32-byte entries whose names may hold directories, members stored or packed
// with an LZSS code that copies from the output made so far.
//
//   0        "SGS.DAT 1.00"              12 bytes
//   12       N: entries                  u32, at least 1
//   16       N entries of 32 bytes
//   D = 16 + 32 N                        member data; D below the window's size T
//
// Entry: name (19 bytes: 1..18 characters, zero-terminated, byte 18 always 0), flags (bit 0: packed), u32 stored
// size S (1..T - D), u32 unpacked size, u32 offset O (D <= O < T, O + S <= T).
// Names: no byte below 0x20 (0x80..0xFF allowed), no drive, a non-empty file name; directory parts are created
// under the output folder before the member is written.
//
// Packed code: flag bytes, bit 7 first; 0: the next byte is output; 1: bytes b1, b2, distance
// ((b2 & 15) << 8) | b1, length (b2 >> 4) + 1, copied one byte at a time from distance back. A copy may not reach
// before the start of the output nor past the unpacked size; the member is good when the output is exactly full
// and every stored byte used. A packed member's shortcut carries "C\n<unpacked size>\n".
//
// Refusals (ERR_NOT_SUPPORTED): fewer than 48 bytes; the signature; N = 0; D not below T; an entry rule above
// broken; a broken packed member when extracting (one claiming more than 8 bytes a stored byte, the most the code
// gives, is broken too). ExtractShortcut: ERR_CORRUPT for a broken member, else as packed_member.h says.
// ERR_NO_MEMORY, ERR_OPEN, ERR_CANCELLED, ERR_NO_MEMBER as their names say; ERR_WRITE for a directory or file that
// cannot be made, and for a name with a ".." part or a leading separator, which creates nothing.
#include <cstring>

#include "directory.h"
#include "frames.h"
#include "le_loads.h"
#include "member_dirs.h"
#include "packed_member.h"

namespace {

const char SIGNATURE[12] = {'S', 'G', 'S', '.', 'D', 'A', 'T', ' ', '1', '.', '0', '0'};
constexpr uint32_t SMALLEST_ARCHIVE = 48;
constexpr uint32_t TABLE_START = 16;
constexpr uint32_t ENTRY_SIZE = 32;
constexpr uint32_t NAME_FIELD = 19;
constexpr BYTE PACKED_FLAG = 1;
// A flag byte and eight copies of two bytes give 128 bytes from 17: never more than 8 bytes a stored byte.
constexpr uint64_t MOST_BYTES_PER_STORED_BYTE = 8;

// Runs the code over stored_size bytes from the stream's position for unpacked_size bytes; block null: a dry run.
// True when the member is good.
bool sgs_run(bytestream& s, BYTE* block, uint32_t stored_size, uint32_t unpacked_size) {
    if (unpacked_size > MOST_BYTES_PER_STORED_BYTE * stored_size) return false;
    uint32_t left = stored_size, made = 0;
    while (left > 0 && made != unpacked_size) {
        const BYTE flags = s.read_byte();
        left--;
        for (int bit = 7; bit >= 0 && left > 0; bit--) {
            if ((flags >> bit & 1) == 0) {
                if (made >= unpacked_size) return false;
                const BYTE b = s.read_byte();
                left--;
                if (block) block[made] = b;
                made++;
                continue;
            }
            if (left < 2) return false;
            const uint32_t b1 = s.read_byte(), b2 = s.read_byte();
            left -= 2;
            const uint32_t distance = (b2 & 15) << 8 | b1, length = (b2 >> 4) + 1;
            // made <= unpacked_size holds here.
            if (distance > made || length > unpacked_size - made) return false;
            if (block)
                for (uint32_t k = 0; k < length; k++, made++) block[made] = block[made - distance];
            else
                made += length;
        }
    }
    return made == unpacked_size && left == 0;
}

bool sgs_unpacks_to(bytestream& s, uint32_t stored_size, uint32_t unpacked_size) {
    return sgs_run(s, nullptr, stored_size, unpacked_size);
}

uint32_t sgs_unpack(bytestream& s, BYTE* block, uint32_t stored_size, uint32_t unpacked_size) {
    return sgs_run(s, block, stored_size, unpacked_size) ? unpacked_size : 0;
}

const member_codec sgs_codec = {sgs_unpacks_to, sgs_unpack};

struct sgs_entry {
    char name[NAME_FIELD];
    BYTE flags;
    uint32_t size;  // stored
    uint32_t unpacked_size;
    uint32_t offset;
};

bool packed(const sgs_entry& e) { return (e.flags & PACKED_FLAG) != 0; }

// The member as written: a packed one unpacked into a block the member stream owns, a stored one as a window.
ERRCODE sgs_open_member(bytestream& archive, bytestream& member, const sgs_entry& e) {
    if (!packed(e)) return open_member_plain(member, archive, e.offset, e.size) ? ERR_OK : ERR_OPEN;
    archive.seek(e.offset, SEEK_FROM_START);
    if (!sgs_unpacks_to(archive, e.size, e.unpacked_size)) return ERR_NOT_SUPPORTED;
    BYTE* block = heap_alloc(e.unpacked_size);
    if (!block) return ERR_NO_MEMORY;
    archive.seek(e.offset, SEEK_FROM_START);
    if (sgs_unpack(archive, block, e.size, e.unpacked_size) != e.unpacked_size) {
        heap_free(block);
        return ERR_NOT_SUPPORTED;
    }
    if (!member.open_memory(archive.name(), block, e.unpacked_size, true, 0)) {
        heap_free(block);
        return ERR_OPEN;
    }
    return ERR_OK;
}

struct sgs_format {
    using entry_type = sgs_entry;

    static ERRCODE read_index(bytestream& s, sgs_entry** entries, uint32_t* count) {
        const uint64_t size = s.size();
        if (size < SMALLEST_ARCHIVE) return ERR_NOT_SUPPORTED;
        char signature[12];
        s.seek(0, SEEK_FROM_START);
        if (s.read(signature, 12) != 12 || memcmp(signature, SIGNATURE, 12) != 0) return ERR_NOT_SUPPORTED;
        const uint32_t n = s.read_u32le();
        // In 64 bits: 16 + 32 N cannot wrap.
        const uint64_t data_start = TABLE_START + (uint64_t)ENTRY_SIZE * n;
        if (n == 0 || data_start >= size) return ERR_NOT_SUPPORTED;
        auto pass = [&](auto entry_at, uint32_t* found) {
            s.seek(TABLE_START, SEEK_FROM_START);
            BYTE raw[ENTRY_SIZE];
            for (uint32_t i = 0; i < n; i++) {
                if (s.read(raw, ENTRY_SIZE) != ENTRY_SIZE) return false;
                sgs_entry& e = entry_at(i);
                memcpy(e.name, raw, NAME_FIELD);
                e.flags = raw[19];
                e.size = load_u32le(raw + 20);
                e.unpacked_size = load_u32le(raw + 24);
                e.offset = load_u32le(raw + 28);
                // Byte 18 is 0, so the name is terminated within its field.
                if (raw[18] != 0 || !path_name_ok(e.name)) return false;
                if (e.size < 1 || e.size > size - data_start || e.offset < data_start || e.offset >= size ||
                    !range_fits(e.offset, e.size, size))
                    return false;
            }
            *found = n;
            return true;
        };
        return judge_then_fill<sgs_entry>(pass, entries, count);
    }

    static ERRCODE write_member(bytestream& s, const sgs_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        bytestream member(s.callback_info());
        ERRCODE r = sgs_open_member(s, member, e);
        if (r == ERR_OK) r = create_member_directory(out_dir, name);
        if (r != ERR_OK) return r;
        return write_packed_member(s, member, {e.offset, e.size, e.unpacked_size, packed(e)}, out_dir, name, cb,
                                   with_progress);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(sgs_format)
VMX_SHORTCUT_EXPORT(packed_member_shortcut<sgs_codec>)
