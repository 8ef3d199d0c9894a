// Elf DAT archives: unnamed members, stored or packed with a byte-oriented LZ code that copies from the output
// made so far (no ring).
//
//   0          256 bytes, not examined
//   256        u16 count N, at least 1
//   258        N u16, not examined
//   258 + 2N   N directory entries of 6 bytes: u32 W (bits 0-23: offset from the start of the window; bit 24:
//              packed; bits 25-31 ignored), u16 stored size S
//   D = 258 + 8N   member data, to the end; members lie anywhere in it, in any order, and may overlap
//
// Packed code: a flag byte gives 8 commands, bit 0 first. 0: the next byte is output. 1: bytes d, e; distance
// ((e & 15) << 8) | d, length (e >> 4) + 3, or the next byte when e >= 0xF0; the bytes are copied one at a
// time from distance bytes back (overlap repeats; distance 0 copies the block's own zeros, and so does a
// distance reaching before the start). There is no end marker: decoding stops at the unpacked size, which the
// dry run over the stored bytes gives (input ending inside a copy's two bytes is ignored).
//
// Members are written as <archive>-00001 and so on, with ".GP4" when the GP4 header search accepts the
// member's (unpacked) content in any placement. A packed member's shortcut carries the tail
// "C\n<unpacked size>\n", which ExtractShortcut decodes.
//
// Refusals (ERR_NOT_SUPPORTED): 266 bytes or fewer; N = 0; a directory that reaches the end; S = 0; S larger
// than the data area; an offset below D or not below the end; a member past the end; a packed member whose
// last copy lacks its length byte, or that gives no bytes. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE, ERR_CANCELLED,
// ERR_NO_MEMBER as their names say; ExtractShortcut as packed_member.h says.
#include <cstring>

#include "bitstreams.h"
#include "frames.h"
#include "gp4.h"
#include "packed_member.h"

namespace {

constexpr uint32_t HEADER_SKIP = 256;
constexpr uint32_t SMALLEST_ARCHIVE = 266;  // an archive must be longer
constexpr uint32_t OFFSET_MASK = 0xFFFFFF;
constexpr uint32_t PACKED_BIT = 1u << 24;

// Reads at most `budget` bytes from the stream's position through a small buffer, then zeros: the dry run of
// every packed member runs in IsSupported, and byte-by-byte reads through the stream would cost a call each.
class budget_reader {
public:
    budget_reader(bytestream& s, uint32_t budget) : s_(s), budget_(budget) {}
    BYTE next() {
        if (pos_ == len_) {
            pos_ = len_ = 0;
            if (budget_ == 0) return 0;
            const uint32_t want = budget_ < sizeof(buf_) ? budget_ : (uint32_t)sizeof(buf_);
            budget_ -= want;
            len_ = s_.read(buf_, want);
            if (len_ == 0) return 0;
        }
        return buf_[pos_++];
    }

private:
    bytestream& s_;
    uint32_t budget_;
    uint32_t pos_ = 0, len_ = 0;
    BYTE buf_[4096];
};

// The unpacked size of stored bytes from the stream's position, 0 when the member is broken.
uint64_t elfdat_scan(bytestream& s, uint32_t stored_size) {
    budget_reader in(s, stored_size);
    uint64_t n = stored_size, sum = 0;
    while (n >= 1) {
        const BYTE flags = in.next();
        n--;
        for (int bit = 0; bit < 8; bit++) {
            if (n == 0) return sum;
            if ((flags >> bit & 1) == 0) {
                in.next();
                n--;
                sum++;
                continue;
            }
            if (n < 2) return sum;  // a copy cut inside its two bytes is ignored
            in.next();
            const BYTE e = in.next();
            n -= 2;
            if (e < 0xF0) {
                sum += (e >> 4) + 3u;
            } else {
                if (n < 1) return 0;  // a copy without its length byte breaks the member
                sum += in.next();
                n--;
            }
        }
    }
    return sum;
}

bool elfdat_unpacks_to(bytestream& s, uint32_t stored_size, uint32_t unpacked_size) {
    return elfdat_scan(s, stored_size) == unpacked_size;
}

// Decodes into a zero-filled block of unpacked_size bytes. The dry run gave that size from these stored bytes,
// so decoding never reads past them; a copy still stops at the end of the block, and a source before its start
// reads 0.
uint32_t elfdat_unpack(bytestream& s, BYTE* block, uint32_t stored_size, uint32_t unpacked_size) {
    budget_reader in(s, stored_size);
    uint32_t made = 0;
    while (made < unpacked_size) {
        const BYTE flags = in.next();
        for (int bit = 0; bit < 8 && made < unpacked_size; bit++) {
            if ((flags >> bit & 1) == 0) {
                block[made++] = in.next();
                continue;
            }
            const uint32_t d = in.next(), e = in.next();
            uint32_t length = e < 0xF0 ? (e >> 4) + 3 : in.next();
            const uint32_t distance = (e & 15) << 8 | d;
            // made < unpacked_size holds here.
            if (length > unpacked_size - made) length = unpacked_size - made;
            for (; length > 0; length--, made++) block[made] = distance > made ? 0 : block[made - distance];
        }
    }
    return unpacked_size;
}

const member_codec elfdat_codec = {elfdat_unpacks_to, elfdat_unpack};

struct elfdat_entry {
    uint32_t offset;  // relative to the archive's window
    uint32_t size;    // stored size
    uint32_t unpacked_size;
    bool packed;
    // What looking at the member found (the frames name a member before they write it, and a packed member is
    // unpacked once): set by examine_member, the block owned by the entry until the member is written.
    mutable bool examined;
    mutable ERRCODE examine_result;
    mutable const char* extension;
    mutable BYTE* unpacked;
};

packed_member_place place_of(const elfdat_entry& e) {
    return {e.offset, e.size, e.packed ? e.unpacked_size : e.size, e.packed};
}

// The member's content as it is: the stored bytes, or the unpacked block. A shortcut text among them is the
// member's data and is never followed.
bool open_member(bytestream& archive, bytestream& member, const elfdat_entry& e) {
    if (e.packed) return member.open_memory(archive.name(), e.unpacked, e.unpacked_size, false, 0);
    return open_member_plain(member, archive, e.offset, e.size);
}

ERRCODE examine_member(bytestream& archive, const elfdat_entry& e) {
    if (e.examined) return e.examine_result;
    e.examined = true;
    e.extension = "";
    e.examine_result = ERR_OK;
    if (e.packed) {
        e.unpacked = heap_alloc(e.unpacked_size);
        if (!e.unpacked) return e.examine_result = ERR_NO_MEMORY;
        archive.seek(e.offset, SEEK_FROM_START);
        elfdat_unpack(archive, e.unpacked, e.size, e.unpacked_size);
    }
    bitstream member(archive.callback_info());
    if (!open_member(archive, member, e))
        e.examine_result = ERR_OPEN;
    else if (find_gp4_header(member, nullptr, gp4_search::any_placement))
        e.extension = ".GP4";
    return e.examine_result;
}

struct elfdat_format {
    using entry_type = elfdat_entry;
    static constexpr bool numbered = true;

    // The count is 16 bits, so the entries take at most 2 MiB whatever the file says.
    static ERRCODE read_index(bytestream& s, elfdat_entry** entries, uint32_t* count) {
        const uint32_t size = s.size();
        if (size <= SMALLEST_ARCHIVE) return ERR_NOT_SUPPORTED;
        s.seek(HEADER_SKIP, SEEK_FROM_START);
        const uint32_t n = s.read_u16le();
        const uint32_t data_start = 258 + 8 * n;  // at most 524538
        if (n == 0 || data_start >= size) return ERR_NOT_SUPPORTED;
        auto* list = (elfdat_entry*)heap_alloc_array(n, sizeof(elfdat_entry));
        if (!list) return ERR_NO_MEMORY;
        s.seek(258 + 2 * n, SEEK_FROM_START);
        for (uint32_t i = 0; i < n; i++) {
            const uint32_t word = s.read_u32le();
            const uint32_t stored = s.read_u16le();
            elfdat_entry& e = list[i];
            e.offset = word & OFFSET_MASK;
            e.size = stored;
            e.packed = (word & PACKED_BIT) != 0;
            // data_start < size, so size - data_start cannot wrap.
            if (stored == 0 || stored > size - data_start || e.offset < data_start || e.offset >= size ||
                !range_fits(e.offset, stored, size)) {
                heap_free(list);
                return ERR_NOT_SUPPORTED;
            }
        }
        const ERRCODE r = scan_each_place_once(
            list, n, [](const elfdat_entry& e) { return e.packed; },
            [&](elfdat_entry& e) {
                s.seek(e.offset, SEEK_FROM_START);
                e.unpacked_size = (uint32_t)elfdat_scan(s, e.size);  // at most 85 x 65535
                return e.unpacked_size != 0;
            });
        if (r != ERR_OK) {
            heap_free(list);
            return r;
        }
        *entries = list;
        *count = n;
        return ERR_OK;
    }

    // A failure is kept with the entry and answered by write_member before anything is written, not here: a
    // name asked for with another extension then still answers ERR_NO_MEMBER.
    static const char* content_extension(bytestream& s, const elfdat_entry& e) {
        examine_member(s, e);
        return e.extension;
    }

    static ERRCODE write_member(bytestream& s, const elfdat_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        ERRCODE r = examine_member(s, e);
        if (r == ERR_OK) {
            bitstream member(s.callback_info());
            r = open_member(s, member, e)
                    ? write_packed_member(s, member, place_of(e), out_dir, name, cb, with_progress)
                    : ERR_OPEN;
        }
        heap_free(e.unpacked);
        e.unpacked = nullptr;
        return r;
    }

    static void free_entries(elfdat_entry* entries, uint32_t count) {
        for (uint32_t i = 0; i < count; i++) heap_free(entries[i].unpacked);
        heap_free(entries);
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(elfdat_format)
VMX_SHORTCUT_EXPORT(packed_member_shortcut<elfdat_codec>)
