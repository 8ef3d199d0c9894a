// The size-table LZSS archive writer and its LZSS packer.
#include "gencszpak_writer.h"

#include "lzss_writer.h"

bytes gencszpak_pack(const bytes& data) {
    lzss_writer_params p;
    // Flag bits are written complemented.
    p.invert_flags = true;
    p.written_only = true;  // the reader's dry run refuses references to ring bytes nothing has written
    return lzss_pack(data, p);
}

bytes gencszpak_member(gencszpak_kind kind, const bytes& data) {
    bytes out;
    switch (kind) {
    case gencszpak_kind::stored:
        // A stored member has no head at all.
        return data;
    case gencszpak_kind::type_a:
        put_u16le(out, 1);
        break;
    case gencszpak_kind::type_b:
        put_u16le(out, 1);
        put_u32le(out, (uint32_t)data.size());
        break;
    case gencszpak_kind::type_c:
        // Type C holds its data unpacked after a zero word and the length, so it returns before
        // packing.
        put_u16le(out, 0);
        put_u32le(out, (uint32_t)data.size());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
    // Only types A and B reach this point.
    bytes packed = gencszpak_pack(data);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

bytes gencszpak_archive(const std::vector<bytes>& slots) {
    bytes out;
    // An empty element yields a size of 0 and no bytes, so the following slots stay aligned with
    // their sizes.
    put_u32le(out, (uint32_t)slots.size());
    for (const bytes& m : slots) put_u32le(out, (uint32_t)m.size());
    for (const bytes& m : slots) out.insert(out.end(), m.begin(), m.end());
    return out;
}
