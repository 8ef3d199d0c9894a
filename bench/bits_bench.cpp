// Each bit reader reading a 1 MiB memory stream to its end, n bits at a time.
#include <benchmark/benchmark.h>

#include "bench_inputs.h"
#include "bitstreams.h"

namespace {

template <typename Reader>
void read_bits_bench(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    bytes data = noise_bytes(MiB);
    // The count rounds down; with n = 13, 8388608 bits give 645277 reads and leave 7 bits unread.
    const uint64_t reads = static_cast<uint64_t>(data.size()) * 8 / n;
    for (auto _ : state) {
        // A new reader is opened in each iteration, so every pass starts at the first bit of the
        // same data.
        Reader s(nullptr);
        s.open_memory("bits", data.data(), static_cast<uint32_t>(data.size()), false, 0);
        uint32_t sum = 0;
        for (uint64_t i = 0; i < reads; i++) sum += s.read_bits(n);
        // Keeping the sum stops the compiler from dropping the reads.
        benchmark::DoNotOptimize(sum);
    }
    // Each iteration counts as the whole MiB, even when a few trailing bits go unread.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

template <typename Reader>
void read_bit_bench(benchmark::State& state) {
    bytes data = noise_bytes(MiB);
    for (auto _ : state) {
        Reader s(nullptr);
        s.open_memory("bits", data.data(), static_cast<uint32_t>(data.size()), false, 0);
        uint32_t sum = 0;
        for (size_t i = 0; i < data.size() * 8; i++) sum += s.read_bit();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// The same loop as read_bits_bench, but it uses dual_bitstream's read_bits_lsb.
void dual_lsb_bench(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    bytes data = noise_bytes(MiB);
    const uint64_t reads = static_cast<uint64_t>(data.size()) * 8 / n;
    for (auto _ : state) {
        dual_bitstream s(nullptr);
        s.open_memory("bits", data.data(), static_cast<uint32_t>(data.size()), false, 0);
        uint32_t sum = 0;
        for (uint64_t i = 0; i < reads; i++) sum += s.read_bits_lsb(n);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// Each reader class gets both benchmarks, with read_bits run for n = 1, 5, 13 and 32.
#define BITS_BENCH(cls)                                                                                   \
    BENCHMARK_TEMPLATE(read_bits_bench, cls)->Name("read_bits/" #cls "/1MiB")->ArgName("n")->Arg(1)->Arg(5)->Arg(13)->Arg(32) \
        ->Unit(benchmark::kMicrosecond);                                                                  \
    BENCHMARK_TEMPLATE(read_bit_bench, cls)->Name("read_bit/" #cls "/1MiB")->Unit(benchmark::kMicrosecond)

BITS_BENCH(bitstream);
BITS_BENCH(dual_bitstream);
BITS_BENCH(lsb_bitstream);
BITS_BENCH(bitstream32);
BITS_BENCH(lsb_bitstream32_rev);
BITS_BENCH(lsb_bitstream16);
BITS_BENCH(lsb_bitstream16_rev);
BENCHMARK(dual_lsb_bench)->Name("read_bits_lsb/dual_bitstream/1MiB")->ArgName("n")->Arg(1)->Arg(5)->Arg(13)->Arg(32)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
