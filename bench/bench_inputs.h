// Inputs of the benchmarks, made in memory: picture-like bytes, an LZSS packer fast enough for megabytes, and
// a temporary file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lzss.h"

using bytes = std::vector<uint8_t>;

constexpr size_t MiB = 1024 * 1024;

// 8-bit picture rows of the kind game pictures hold: flat areas, gradients, dithered and noisy patches, and
// outlined shapes. Deterministic.
bytes picture_bytes(uint32_t width, uint32_t height);
// Bytes from a fixed pseudo-random sequence.
bytes noise_bytes(size_t n);

// Greedy LZSS packing in layout 0 (start LZSS_RING_START, fill 0) with a hash chain; what lzss_decode reads.
bytes lzss_pack_fast(const bytes& data);
lzss_params lzss_bench_params();

// A file under the temporary directory, removed by the destructor.
class temp_file {
public:
    explicit temp_file(const bytes& data);
    ~temp_file();
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
