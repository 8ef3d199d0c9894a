// The NCA archive writer.
#include "nca_writer.h"

#include <cstring>

// The 7-byte signature is followed by a zero byte and a u16 count. Each record is a u32 size, one
// byte and a 13-byte name field of at most 12 name bytes, so the field always ends in zero. There
// are no offsets: the members follow back to back in record order.
bytes nca_archive(const archive_members& members) {
    bytes out;
    put_str(out, "NCARC01");
    put_u8(out, 0);
    put_u16le(out, (uint32_t)members.size());
    for (const archive_member& m : members) {
        put_u32le(out, (uint32_t)m.data.size());
        put_u8(out, 0x5A);  // a byte nobody reads
        char name[13] = {};
        memcpy(name, m.name.data(), m.name.size() < 12 ? m.name.size() : 12);
        out.insert(out.end(), name, name + 13);
    }
    for (const archive_member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}
