// lzss_decode over a few MiB of packed data of three kinds, and memcpy and zlib inflate producing the same
// output sizes as yardsticks.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "bench_inputs.h"
#include "bytestream.h"

namespace {

enum class kind { picture, noise, runs };

// Builds about size bytes of one kind. The picture is 2048-byte rows, size / 2048 of them, so 4
// MiB gives 2048 rows and a size that is not a multiple of 2048 loses its tail. Runs is size
// copies of the single value 0x42.
bytes unpacked(kind k, size_t size) {
    switch (k) {
    case kind::picture: return picture_bytes(2048, static_cast<uint32_t>(size / 2048));
    case kind::noise: return noise_bytes(size);
    case kind::runs: return bytes(size, 0x42);
    }
    // Reached only for a value outside the three enumerators, which then gives an empty input.
    return {};
}

void lzss_decode_bench(benchmark::State& state, kind k) {
    // state.range(0) counts MiB, so Arg(4) makes a 4 MiB input.
    const size_t size = static_cast<size_t>(state.range(0)) * MiB;
    const bytes data = unpacked(k, size);
    // Packing is done once, before the timed loop, so only decoding is measured.
    bytes packed = lzss_pack_fast(data);
    const lzss_params p = lzss_bench_params();
    bytes out(data.size());
    for (auto _ : state) {
        // Each iteration opens a fresh stream over the same packed block with owns false, so the
        // stream never frees packed; opening the stream is part of the timed work.
        bytestream s(nullptr);
        s.open_memory("packed", packed.data(), static_cast<uint32_t>(packed.size()), false, 0);
        // The output capacity passed is out.size(), which equals the unpacked size, and any
        // nonzero answer counts as a failure.
        int r = lzss_decode(&s, &p, out.data(), static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(out.size()));
        if (r != 0) state.SkipWithError("lzss_decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Checked once after the loop, so the comparison stays out of the timing; it sees what the
    // last iteration wrote.
    if (out != data) state.SkipWithError("lzss_decode gave other bytes");
    // Throughput counts unpacked bytes, the same measure the memcpy and inflate yardsticks use.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    // Packed size over unpacked size: 1 MiB packed from 4 MiB reads 0.25.
    state.counters["packed_ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}
BENCHMARK_CAPTURE(lzss_decode_bench, picture, kind::picture)->Name("lzss_decode/picture")->ArgName("MiB")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lzss_decode_bench, noise, kind::noise)->Name("lzss_decode/noise")->ArgName("MiB")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lzss_decode_bench, runs, kind::runs)->Name("lzss_decode/runs")->ArgName("MiB")->Arg(4)->Unit(benchmark::kMillisecond);

void lzss_scan_bench(benchmark::State& state) {
    const bytes data = unpacked(kind::picture, static_cast<size_t>(state.range(0)) * MiB);
    bytes packed = lzss_pack_fast(data);
    const lzss_params p = lzss_bench_params();
    for (auto _ : state) {
        bytestream s(nullptr);
        s.open_memory("packed", packed.data(), static_cast<uint32_t>(packed.size()), false, 0);
        uint32_t size = 0;
        lzss_scan(&s, &p, static_cast<uint32_t>(packed.size()), &size);
        // lzss_scan only works out the unpacked size, so that size is the one result there is to
        // check.
        if (size != data.size()) state.SkipWithError("lzss_scan gave another size");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(lzss_scan_bench)->Name("lzss_scan/picture")->ArgName("MiB")->Arg(4)->Unit(benchmark::kMillisecond);

// Yardsticks over the same output size.

void memcpy_bench(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) * MiB;
    // The same picture generator as the decode benchmark, at 4, 16 and 48 MiB.
    bytes src = picture_bytes(2048, static_cast<uint32_t>(size / 2048));
    bytes dst(size);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(memcpy_bench)->Name("memcpy/picture")->ArgName("MiB")->Arg(4)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond);

void inflate_bench(benchmark::State& state, kind k) {
    const bytes data = unpacked(k, static_cast<size_t>(state.range(0)) * MiB);
    // compressBound gives room for the worst case; compress2 then lowers packed_size to what it
    // wrote, and the resize trims to that.
    uLongf packed_size = compressBound(static_cast<uLong>(data.size()));
    bytes packed(packed_size);
    // A failure throws before timing begins, at level 6.
    if (compress2(packed.data(), &packed_size, data.data(), static_cast<uLong>(data.size()), 6) != Z_OK)
        throw std::runtime_error("compress2 failed");
    packed.resize(packed_size);
    bytes out(data.size());
    for (auto _ : state) {
        // Zeroed, so zalloc, zfree and opaque are null and zlib uses its default allocators;
        // setting up and ending the state each iteration puts that cost in the timing.
        z_stream z{};
        inflateInit(&z);
        z.next_in = packed.data();
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // The whole input and all of the output room go to one call with Z_FINISH; anything but
        // Z_STREAM_END means the data was not fully inflated.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["packed_ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}
BENCHMARK_CAPTURE(inflate_bench, picture, kind::picture)->Name("zlib_inflate/picture")->ArgName("MiB")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inflate_bench, noise, kind::noise)->Name("zlib_inflate/noise")->ArgName("MiB")->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
