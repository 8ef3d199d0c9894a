// IAF files for tests and samples.
#include "iaf_writer.h"

#include "lzss_writer.h"

// Counts are capped at 255, so a longer run is split into several pairs. For example, 7,7,7,9
// becomes 7,3,9,1, and empty data gives empty output.
bytes iaf_runs(const bytes& data) {
    bytes out;
    for (size_t i = 0; i < data.size();) {
        size_t n = 1;
        while (i + n < data.size() && n < 255 && data[i + n] == data[i]) n++;
        out.push_back(data[i]);
        out.push_back((uint8_t)n);
        i += n;
    }
    return out;
}

// The first eight bytes are "IAF_" and four zeros. A non-negative announced value replaces the
// real length in the size word, and runs sets bit 31 on top of it.
bytes make_iaf(const bytes& bmp_file, iaf_packing packing, int64_t announced) {
    bytes out = {'I', 'A', 'F', '_', 0, 0, 0, 0};
    uint32_t size = announced < 0 ? (uint32_t)bmp_file.size() : (uint32_t)announced;
    bytes packed;
    if (packing == iaf_packing::runs) {
        size |= 0x80000000u;
        packed = iaf_runs(bmp_file);
    } else {
        lzss_writer_params p;
        p.mode = LZSS_POSITION_LENGTH_LOW;
        p.start = LZSS_RING_START;
        p.fill = 0;
        packed = lzss_pack(bmp_file, p);
    }
    put_u32le(out, size);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
