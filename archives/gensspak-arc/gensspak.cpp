// Offset-table archives whose members are all stored or all packed with LZSS, decided per archive.
//
//   0     N records {u32 offset, u32 size} in any order; the first offset is also the directory's length T = 8N
//   8N    member data to the end of the window
//
// T: at least 8, at most the window, a multiple of 8. Every member: T <= offset < window, 1 <= size <= window - T,
// offset + size <= window; taken by offset, the members tile the data area exactly to the window's end. When
// every member passes the LZSS dry run (reference layout 0, a ring of 4096 zeros written from 4078, flags from
// bit 0, 1 = literal) the archive is packed, else stored. Members are numbered by offset and named
// <archive>-NNNNN with ".TIM" (tim_header.h), ".BMP" or ".WAV" when their (unpacked) content is one.
//
// IsSupported is the archive frame over the index record {mode, entries, count}. A packed member's shortcut
// carries the tail "L\n" and its unpacked size "\n".
//
// Refusals: ERR_NOT_SUPPORTED for a directory that breaks the rules above and for a member that does not unpack
// exactly; ERR_BAD_SHORTCUT for a tail not of the form above; ERR_CORRUPT for a shortcut window outside the
// archive file; ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE and ERR_CANCELLED as their names say.
#include <algorithm>
#include <cstring>

#include "bitstreams.h"
#include "directory.h"
#include "frames.h"
#include "lzss.h"
#include "sniff.h"
#include "tim_header.h"

namespace {

enum : uint32_t { ARCHIVE_LZSS = 1, ARCHIVE_STORED = 2 };

lzss_params member_lzss() {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    p.fill = 0;
    p.invert_flags = false;
    return p;
}

struct member_entry {
    uint32_t offset;         // in the window
    uint32_t size;           // stored bytes
    uint32_t unpacked_size;  // what the LZSS member gives
    uint32_t mode;           // the archive's
    // Naming a member opens it, and the frames name before they write: what opening found stays with the entry
    // (an unpacked block until it is written), so that a packed member is unpacked once.
    mutable ERRCODE open_result;
    mutable BYTE* unpacked;
};

struct archive_index {
    uint32_t mode;
    member_entry* entries;
    uint32_t count;
};

// Opens the member's content as it is: a shortcut text among its bytes is data, never followed.
ERRCODE open_member(bytestream& archive, bitstream& member, const member_entry& e) {
    if (e.mode == ARCHIVE_STORED) return open_member_plain(member, archive, e.offset, e.size) ? ERR_OK : ERR_OPEN;
    if (!e.unpacked) {
        BYTE* block = heap_alloc(e.unpacked_size);
        if (!block) return ERR_NO_MEMORY;
        const lzss_params p = member_lzss();
        archive.seek(e.offset, SEEK_FROM_START);
        if (lzss_decode(&archive, &p, block, e.size, e.unpacked_size) != LZSS_OK) {
            heap_free(block);
            return ERR_NOT_SUPPORTED;
        }
        e.unpacked = block;
    }
    member.open_memory(archive.name(), e.unpacked, e.unpacked_size, false, 0);
    return ERR_OK;
}

const char* sniff_extension(bitstream& member) {
    tim_header tim;
    if (check_tim_header(&member, &tim)) return ".TIM";
    member.seek_aligned(0, SEEK_FROM_START);
    return bitmap_or_wave_extension(member);
}

struct gensspak_format {
    using entry_type = member_entry;
    using index_type = archive_index;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, archive_index& index) {
        const uint64_t window = s.size();
        if (window <= 8) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        const uint32_t t = s.read_u32le();
        if (t < 8 || t > window || t % 8 != 0) return ERR_NOT_SUPPORTED;
        const auto pass = [&](auto&& entry_at, uint32_t* members) {
            s.seek(0, SEEK_FROM_START);
            for (uint32_t i = 0; i < t / 8; i++) {
                const uint32_t offset = s.read_u32le(), size = s.read_u32le();
                if (offset < t || offset >= window || size == 0 || size > window - t ||
                    !range_fits(offset, size, window))
                    return false;
                member_entry& e = entry_at(i);
                e.offset = offset;
                e.size = size;
            }
            *members = t / 8;
            return true;
        };
        member_entry* entries = nullptr;
        uint32_t count = 0;
        const ERRCODE r = judge_then_fill<member_entry>(pass, &entries, &count);
        if (r != ERR_OK) return r;
        std::sort(entries, entries + count,
                  [](const member_entry& a, const member_entry& b) { return a.offset < b.offset; });
        // Each member ends where the next begins; equal offsets never tile, whatever order sorting left them in.
        for (uint32_t i = 0; i < count; i++) {
            const uint64_t end = (uint64_t)entries[i].offset + entries[i].size;
            if (end != (i + 1 < count ? entries[i + 1].offset : window)) {
                heap_free(entries);
                return ERR_NOT_SUPPORTED;
            }
        }
        uint32_t mode = ARCHIVE_LZSS;
        const lzss_params p = member_lzss();
        for (uint32_t i = 0; i < count && mode == ARCHIVE_LZSS; i++) {
            // The members tile the data area: a scan that used its member's bytes stands at the next one, and
            // the stream's buffer is kept.
            if (s.tell() != entries[i].offset) s.seek(entries[i].offset, SEEK_FROM_START);
            const lzss_result scan = lzss_scan(&s, &p, entries[i].size, &entries[i].unpacked_size);
            if (scan == LZSS_NO_MEMORY) {
                heap_free(entries);
                return ERR_NO_MEMORY;
            }
            if (scan != LZSS_OK) mode = ARCHIVE_STORED;
        }
        for (uint32_t i = 0; i < count; i++) entries[i].mode = mode;
        index.mode = mode;
        index.entries = entries;
        index.count = count;
        return ERR_OK;
    }

    // The frames have no way to hear of a failure here: it is kept with the entry and write_member returns it.
    static const char* content_extension(bytestream& s, const member_entry& e) {
        bitstream member(s.callback_info());
        const char* extension = "";
        e.open_result = open_member(s, member, e);
        if (e.open_result == ERR_OK) extension = sniff_extension(member);
        member.close();
        return extension;
    }

    static ERRCODE write_member(bytestream& s, const member_entry& e, const char* out_dir, const char* name,
                                const _callbackinfo* cb, bool with_progress) {
        ERRCODE r = e.open_result;
        if (r == ERR_OK && writes_shortcut(s, cb)) {
            char tail[16] = {};
            if (e.mode == ARCHIVE_LZSS) format_bounded(tail, sizeof(tail), "L\n%u\n", (unsigned)e.unpacked_size);
            r = write_member_shortcut(s, e.offset, e.size, out_dir, name, cb, with_progress, tail,
                                      (uint32_t)strlen(tail));
        } else if (r == ERR_OK) {
            bitstream member(s.callback_info());
            r = open_member(s, member, e);
            if (r == ERR_OK) r = write_member_data(member, 0, member.size(), out_dir, name, cb, with_progress);
            member.close();
        }
        heap_free(e.unpacked);
        e.unpacked = nullptr;
        return r;
    }

    static void free_entries(member_entry* entries, uint32_t count) {
        for (uint32_t i = 0; i < count; i++) heap_free(entries[i].unpacked);
        heap_free(entries);
    }

    using tail_type = uint32_t;  // the unpacked size

    static bool parse_tail(const char* tail, uint32_t length, uint32_t& unpacked) {
        return read_size_tail(tail, length, 'L', &unpacked);
    }

    static ERRCODE decode_shortcut(bytestream& s, uint32_t unpacked, BYTE** block, uint32_t* length) {
        const uint32_t size = s.size();
        if (unpacked > lzss_max_output(size)) return ERR_NOT_SUPPORTED;
        BYTE* data = heap_alloc(unpacked);
        if (!data) return ERR_NO_MEMORY;
        const lzss_params p = member_lzss();
        if (lzss_decode(&s, &p, data, size, unpacked) != LZSS_OK) {
            heap_free(data);
            return ERR_NOT_SUPPORTED;
        }
        *block = data;
        *length = unpacked;
        return ERR_OK;
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(gensspak_format)
VMX_SHORTCUT_EXPORT(gensspak_format)
