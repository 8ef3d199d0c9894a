// GAINAX DAT files for tests and samples.
#include "gainaxdat_writer.h"

#include "lzss_writer.h"


bytes make_gainaxdat(const bytes& bmp_file, int64_t announced) {
    bytes out;
    put_u32le(out, announced < 0 ? (uint32_t)bmp_file.size() : (uint32_t)announced);
    lzss_writer_params p;
    p.written_only = true;  // the plug-in's dry run refuses references to ring bytes nothing has written
    bytes packed = lzss_pack(bmp_file, p);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
