// zlib and bzip2 streams for tests: the libraries' own compressors.
#include "deflate_writer.h"

#include <bzlib.h>
#include <zlib.h>

#include <stdexcept>

bytes zlib_pack(const bytes& data, int level) {
    uLongf length = compressBound((uLong)data.size());
    bytes out(length);
    if (compress2(out.data(), &length, data.data(), (uLong)data.size(), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(length);
    return out;
}

bytes bzip2_pack(const bytes& data) {
    // The documented bound: 1% more than the input plus 600 bytes.
    unsigned int length = (unsigned int)(data.size() + data.size() / 100 + 600);
    bytes out(length);
    bytes in = data;
    if (BZ2_bzBuffToBuffCompress((char*)out.data(), &length, (char*)in.data(), (unsigned int)in.size(), 9, 0, 0) !=
        BZ_OK)
        throw std::runtime_error("BZ2_bzBuffToBuffCompress failed");
    out.resize(length);
    return out;
}
