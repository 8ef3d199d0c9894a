// The FPA archive writer.
#include "fpa_writer.h"

#include "plain_table_writer.h"

namespace {

// Ring positions are 12 bits, so copies address 4096 bytes.
constexpr uint32_t RING_SIZE = 4096;

}  // namespace

bytes fpa_directory(const archive_members& members) {
    bytes out;
    // Offsets count from the start of the member data, so the first member is at 0 and the end
    // record holds the total length.
    uint32_t offset = 0;
    for (const archive_member& m : members) {
        put_str(out, name83_fields(m.name));
        put_u32le(out, offset);
        offset += (uint32_t)m.data.size();
    }
    put_str(out, std::string(11, ' '));
    put_u32le(out, offset);
    return out;
}

void fpa_put_literal(bit_writer& w, uint8_t byte) {
    w.put_bit(1);
    w.put_bits(8, byte);
}

void fpa_put_copy(bit_writer& w, uint32_t ring_position, uint32_t length) {
    w.put_bit(0);
    w.put_bits(12, ring_position);
    // Lengths 2..17 fit in 4 bits as length - 2.
    w.put_bits(4, length - 2);
}

void fpa_put_end(bit_writer& w) {
    // A copy token at ring position 0 with no length marks the end, which is why fpa_pack never
    // copies from position 0.
    w.put_bit(0);
    w.put_bits(12, 0);
}

bytes fpa_pack_literals(const bytes& directory) {
    bit_writer w = fpa_bits();
    for (uint8_t b : directory) fpa_put_literal(w, b);
    fpa_put_end(w);
    return w.finish();
}

bytes fpa_pack(const bytes& directory) {
    bit_writer w = fpa_bits();
    bytes ring(RING_SIZE, 0);
    // Writing starts at ring position 1; positions not yet written read 0.
    uint32_t at = 1;
    size_t i = 0;
    while (i < directory.size()) {
        uint32_t best_from = 0, best_length = 0;
        for (uint32_t from = 1; from < RING_SIZE; from++) {
            uint32_t n = 0;
            // The k-th byte copied is the ring's, or one this copy has just written over it.
            for (; n < 17 && i + n < directory.size(); n++) {
                // back is how far p lies ahead of the write position; back < n means this copy has
                // already put directory[i + back] there. With from = at - 1, for instance, back is
                // n - 1, so the copy repeats the last byte written for as long as the data repeats
                // it.
                const uint32_t p = (from + n) % RING_SIZE, back = (p + RING_SIZE - at) % RING_SIZE;
                if ((back < n ? directory[i + back] : ring[p]) != directory[i + n]) break;
            }
            // Strict > keeps the lowest position among equally long matches.
            if (n > best_length) best_from = from, best_length = n;
        }
        const uint32_t n = best_length >= 2 ? best_length : 1;
        if (n == 1)
            fpa_put_literal(w, directory[i]);
        else
            fpa_put_copy(w, best_from, n);
        // The emitted bytes enter the ring where the decoder would put them.
        for (uint32_t k = 0; k < n; k++) {
            ring[at] = directory[i + k];
            at = (at + 1) % RING_SIZE;
        }
        i += n;
    }
    fpa_put_end(w);
    return w.finish();
}

bytes fpa_archive(const bytes& packed, uint32_t unpacked_length, const archive_members& members) {
    // The header is four u32 words (16 bytes); the ABP_ block's 24 bytes of tag, length and 16
    // filler bytes come before the packed bits, and the member data follow them.
    const uint32_t directory = 16, data_start = directory + 24 + (uint32_t)packed.size();
    uint32_t data_size = 0;
    for (const archive_member& m : members) data_size += (uint32_t)m.data.size();
    bytes out;
    put_u32le(out, 2);
    put_u32le(out, directory);
    put_u32le(out, data_start);
    put_u32le(out, data_start + data_size);
    put_str(out, "ABP_");
    put_u32le(out, unpacked_length);
    put_str(out, std::string(16, 'x'));
    out.insert(out.end(), packed.begin(), packed.end());
    for (const archive_member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

bytes fpa_archive(const archive_members& members) {
    const bytes directory = fpa_directory(members);
    return fpa_archive(fpa_pack(directory), (uint32_t)directory.size(), members);
}
