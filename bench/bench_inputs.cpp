// Inputs of the benchmarks: picture-like bytes, a fast LZSS packer and temporary files.
#include "bench_inputs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Xorshift generator with shifts 13, 17 and 5; a state of zero stays zero, so both seeds used in
// this file are nonzero.
struct xorshift {
    uint32_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

}  // namespace

bytes picture_bytes(uint32_t width, uint32_t height) {
    bytes out(static_cast<size_t>(width) * height);
    xorshift r{0x9E3779B9u};
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // The pattern changes every 64 rows and every 256 columns; for example x = 300, y =
            // 130 gives (2 + 1) % 4 = 3, the grain band.
            uint32_t band = (y / 64 + x / 256) % 4;
            uint8_t v;
            switch (band) {
            case 0: v = 17; break;                                            // flat
            case 1: v = static_cast<uint8_t>(32 + x / 16 + y / 32); break;    // gradient
            case 2: v = static_cast<uint8_t>(64 + ((x ^ y) & 3) * 8); break;  // ordered dither
            // The top four bits of each draw give values 128..143.
            default: v = static_cast<uint8_t>(128 + (r.next() >> 28)); break;  // grain
            }
            // Outlined circles every 128 pixels.
            int dx = static_cast<int>(x % 128) - 64, dy = static_cast<int>(y % 128) - 64;
            int d = dx * dx + dy * dy;
            // This draws a ring whose squared distance from the tile's centre (64, 64) lies
            // strictly between 40² and 42².
            if (d > 1600 && d < 1764) v = 255;
            out[static_cast<size_t>(y) * width + x] = v;
        }
    }
    return out;
}

bytes noise_bytes(size_t n) {
    bytes out(n);
    xorshift r{12345};
    for (auto& b : out) b = static_cast<uint8_t>(r.next() >> 24);
    return out;
}

lzss_params lzss_bench_params() {
    lzss_params p{};
    p.mode = LZSS_POSITION_LENGTH_LOW;
    p.start = LZSS_RING_START;
    p.fill = 0;
    return p;
}

bytes lzss_pack_fast(const bytes& data) {
    // Matches are searched in the data itself: a source at most 4078 bytes back still sits in the ring at
    // (LZSS_RING_START + index) mod 4096 while the copy runs.
    constexpr size_t max_back = 4096 - 18;
    // This caps how many earlier positions are tried for each byte, which trades match length for
    // speed.
    constexpr int chain_limit = 32;
    // head maps a 16-bit hash of three bytes to the newest position with that hash; prev links
    // each position to the one before it with the same hash, and -1 ends a chain.
    std::vector<int64_t> head(1 << 16, -1);
    std::vector<int64_t> prev(data.size(), -1);
    // The hash reads bytes i..i+2; insert checks i + 2 < size, and the search hashes only when at
    // least three bytes remain.
    auto hash = [&](size_t i) { return ((data[i] << 8) ^ (data[i + 1] << 4) ^ data[i + 2]) & 0xFFFF; };
    auto insert = [&](size_t i) {
        if (i + 2 < data.size()) {
            uint32_t h = hash(i);
            prev[i] = head[h];
            head[h] = static_cast<int64_t>(i);
        }
    };

    bytes out;
    size_t i = 0;
    while (i < data.size()) {
        // The flag byte is reserved here and filled once up to eight items follow it: a set bit
        // marks a literal, a clear bit a reference.
        size_t flag_at = out.size();
        out.push_back(0);
        uint8_t flags = 0;
        for (int bit = 0; bit < 8 && i < data.size(); bit++) {
            size_t best_len = 0, best_src = 0;
            // Lengths are stored as length - 3 in four bits, so 18 is the longest match.
            size_t max_len = data.size() - i < 18 ? data.size() - i : 18;
            if (max_len >= 3) {
                int64_t cand = head[hash(i)];
                // Chains run to older positions, so once a candidate lies more than max_back bytes
                // behind, every later one does too.
                for (int n = 0; n < chain_limit && cand >= 0 && i - static_cast<size_t>(cand) <= max_back; n++) {
                    size_t j = static_cast<size_t>(cand);
                    size_t len = 0;
                    while (len < max_len && data[j + len] == data[i + len]) len++;
                    if (len > best_len) {
                        best_len = len;
                        best_src = j;
                        if (len == max_len) break;
                    }
                    cand = prev[j];
                }
            }
            if (best_len >= 3) {
                // The low 8 ring bits go in the first byte, the high 4 in the second byte's top
                // nibble, and length - 3 in its low nibble; for example ring 0xABC with length 5
                // gives 0xBC, 0xA2.
                uint32_t ring = static_cast<uint32_t>(LZSS_RING_START + best_src) & 0xFFF;
                out.push_back(static_cast<uint8_t>(ring & 0xFF));
                out.push_back(static_cast<uint8_t>(((ring >> 4) & 0xF0) | (best_len - 3)));
                // Every consumed position is inserted, so later searches can start inside this
                // match.
                for (size_t k = 0; k < best_len; k++) insert(i++);
            } else {
                flags |= static_cast<uint8_t>(1u << bit);
                out.push_back(data[i]);
                insert(i++);
            }
        }
        out[flag_at] = flags;
    }
    return out;
}

temp_file::temp_file(const bytes& data) {
    const char* base = getenv("TMPDIR");
    // TMPDIR is used when it is set and non-empty, else /tmp.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vmx-bench-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    // mkstemp rewrites the XXXXXX in place, which is why the name sits in a writable,
    // zero-terminated buffer.
    int fd = mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    size_t done = 0;
    // write may take fewer bytes than asked, so this loops until all are written.
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) throw std::runtime_error("write failed");
        done += static_cast<size_t>(n);
    }
    close(fd);
    // path_ is set only after the file is fully written and closed.
    path_ = name.data();
}

temp_file::~temp_file() { unlink(path_.c_str()); }
