// SZDD files for tests and samples.
#include "szdd_writer.h"

#include "lzss_writer.h"

bytes szdd_pack(const bytes& data, const szdd_options& o) {
    bytes out = {0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33};
    put_u8(out, o.mode);
    put_u8(out, o.last_char);
    // A negative announced size stands for the data's real length; any other value is written as
    // given, so a header can claim a size the data does not have.
    put_u32le(out, o.announced < 0 ? (uint32_t)data.size() : (uint32_t)o.announced);
    lzss_writer_params p;
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = 0xFF0;
    p.fill = 0x20;
    p.literals_only = o.literals_only;
    bytes packed = lzss_pack(data, p);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
