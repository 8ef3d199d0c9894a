// Chained-record archives of unnamed members.
//
//   per record, from 0:
//   0   C: data size       u32, 1..T - 1 (T: the window's size)
//   4   not examined       u32
//   8   data               C bytes, ending within the window
//   then the next record; the chain ends with a u32 0 that is the window's last four bytes
//
// Members are written as <archive>-00001 and so on, with ".GWD" when the GWD check accepts the member, ".WAV" for
// a wave (at least 16 bytes), else no extension.
//
// Refusals (ERR_NOT_SUPPORTED): a window of 8 bytes or fewer; a record begun with 8 bytes or fewer left; a rule
// above broken; a chain that does not leave exactly its four zero bytes; no record. ERR_NO_MEMORY, ERR_OPEN,
// ERR_WRITE, ERR_CANCELLED, ERR_NO_MEMBER as their names say.
#include "chained.h"

namespace {

constexpr uint32_t SMALLEST_WINDOW = 8;
constexpr uint32_t RECORD_HEADER = 8;

struct typesdat_entry {
    uint32_t offset;
    uint32_t size;
};

struct typesdat_format {
    using entry_type = typesdat_entry;
    using index_type = chain_index<typesdat_entry>;
    static constexpr bool numbered = true;

    static ERRCODE read_index(bytestream& s, index_type& index) {
        const uint64_t size = s.size();
        auto record = [&](uint64_t pos, uint64_t remaining, typesdat_entry& e) -> uint64_t {
            if (remaining <= RECORD_HEADER) return 0;
            s.seek(pos, SEEK_FROM_START);
            const uint32_t data_size = s.read_u32le();
            if (data_size < 1 || data_size >= size || !range_fits(pos + RECORD_HEADER, data_size, size)) return 0;
            e.offset = (uint32_t)(pos + RECORD_HEADER);
            e.size = data_size;
            return RECORD_HEADER + (uint64_t)data_size;
        };
        return read_chain<typesdat_entry>(s, SMALLEST_WINDOW, record, index);
    }

    static const char* content_extension(bytestream& s, const typesdat_entry& e) {
        bytestream member(s.callback_info());
        return open_member_plain(member, s, e.offset, e.size) ? chained_member_extension(member, false) : "";
    }
};

}  // namespace

VMX_ARCHIVE_EXPORTS(typesdat_format)
