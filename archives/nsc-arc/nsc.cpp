// NSC archives: a magic, a table of member offsets, then the members.
//
//   0   "NSCF"
//   4   N + 1 u32 offsets from the archive's start, increasing: the first is the table's end (8 + 4N), the last
//       the archive size; member i runs from offset i to offset i + 1
//
// The table's length is found from the offsets themselves: it ends where the smallest offset read so far points.
// Members have no names: they are written as <archive>-00001 and so on, with ".AIG" when a member of more than 16
// bytes starts with the AIG picture magic ("GCmpSH0" and a zero byte), else no extension.
//
// Refusals (ERR_NOT_SUPPORTED): below 12 bytes; another magic; a table that runs to the end without reaching its
// smallest offset, or whose smallest offset is not its end, whose largest is not the archive size or that holds
// one offset only; offsets that do not increase. ERR_NO_MEMBER for a name no member has: one with an extension
// other than ".AIG" or none is refused before the archive is opened. ERR_NO_MEMORY, ERR_OPEN, ERR_WRITE,
// ERR_CANCELLED as their names say.
#include "directory.h"
#include "frames.h"
#include "sniff.h"

namespace {

struct nsc_entry {
    uint32_t offset;  // relative to the archive's window
    uint32_t size;
};

enum nsc_kind : uint32_t {
    NSC_NO_KIND = 0,  // an extension no member is written with
    NSC_PLAIN = 1,
    NSC_AIG = 2,
};

// The kind of member a requested extension names, compared under the host's case rule.
nsc_kind kind_of_extension(const char* extension, const _callbackinfo* cb) {
    if (member_names_equal(extension, ".AIG", cb)) return NSC_AIG;
    return extension[0] ? NSC_NO_KIND : NSC_PLAIN;
}

struct nsc_format {
    using entry_type = nsc_entry;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, nsc_entry** entries, uint32_t* count) {
        const uint32_t window = s.size();
        if (window < 12) return ERR_NOT_SUPPORTED;
        s.seek(0, SEEK_FROM_START);
        if (s.read_u32le() != 0x4643534E) return ERR_NOT_SUPPORTED;  // "NSCF"
        uint32_t smallest = 0x7FFFFFFF, largest = 0, k = 0, position = 4;
        do {
            if (window - position < 4) return ERR_NOT_SUPPORTED;
            const uint32_t v = s.read_u32le();
            position += 4;
            if (v < smallest) smallest = v;
            if (v > largest) largest = v;
            k++;
        } while (smallest > position);
        if (smallest != position || largest != window || k < 2) return ERR_NOT_SUPPORTED;
        const uint32_t n = k - 1;
        auto pass = [&](auto entry_at, uint32_t* members) {
            s.seek(4, SEEK_FROM_START);
            uint32_t previous = s.read_u32le();
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t next = s.read_u32le();
                if (next <= previous || next > window) return false;
                entry_at(i) = {previous, next - previous};
                previous = next;
            }
            *members = n;
            return true;
        };
        return judge_then_fill<nsc_entry>(pass, entries, count);
    }

    static bool extension_possible(const char* extension, const _callbackinfo* cb) {
        return kind_of_extension(extension, cb) != NSC_NO_KIND;
    }

    // The magic and the size only, not the whole AIG check: the name depends on nothing else, so that a name
    // extraction wrote is always found again.
    static const char* content_extension(bytestream& s, const nsc_entry& e) {
        bytestream member(s.callback_info());
        if (!open_member_plain(member, s, e.offset, e.size)) return "";
        return member.size() > 16 && member_starts_with(member, "GCmpSH0\0", 8) ? ".AIG" : "";
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(nsc_format)
