// Reading a 4 MiB file through the stream: buffered by name (open_file) or by handle (open_handle), and mapped
// (open_mapped); a byte at a time, 16-bit words, and chunks.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "bench_inputs.h"
#include "bytestream.h"
#include "stream_test_access.h"

namespace {

// The three ways the stream is opened on the input file.
enum class open_kind { file, handle, mapped };

// Made on first use and kept for the life of the program, so every benchmark reads the same 4 MiB
// of noise.
const temp_file& input() {
    static temp_file f(noise_bytes(4 * MiB));
    return f;
}

// Opens s over the input the given way; the descriptor (if any) stays open until the returned guard goes.
std::shared_ptr<int> open_input(bytestream& s, open_kind k, benchmark::State& state) {
    const std::string& path = input().path();
    if (k == open_kind::file) {
        // The stream opens and owns its own handle by name, so there is no descriptor to guard and
        // nullptr comes back.
        if (!s.open_file(path.c_str(), GENERIC_READ, OPEN_EXISTING, 0, WHOLE_FILE)) state.SkipWithError("open_file");
        return nullptr;
    }
    int fd = ::open(path.c_str(), O_RDONLY);
    // Both handle and mapped opens borrow the descriptor, so it must outlive the stream; the guard
    // closes it when the caller drops it.
    auto guard = std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    // The descriptor number is carried in the HANDLE value.
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
    // Offset 0 with size 0 asks open_handle for the window from the start to the end of the file.
    bool ok = k == open_kind::handle ? stream_test_access::open_handle(s, path.c_str(), h, 0, 0)
                                     : stream_test_access::open_mapped(s, path.c_str(), h, 0);
    if (!ok) state.SkipWithError("open failed");
    return guard;
}

// Each iteration opens, reads every byte with one call each, and closes, so open cost is included.
void read_byte_bench(benchmark::State& state, open_kind k) {
    for (auto _ : state) {
        bytestream s(nullptr);
        auto guard = open_input(s, k, state);
        const uint32_t n = s.size();
        uint32_t sum = 0;
        // The sum is there only so the reads cannot be optimized away.
        for (uint32_t i = 0; i < n; i++) sum += s.read_byte();
        benchmark::DoNotOptimize(sum);
        // The guard was made after s and is destroyed before it, so the stream is closed here
        // while the descriptor is still open.
        s.close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4 * MiB));
}

void read_u16_bench(benchmark::State& state, open_kind k) {
    for (auto _ : state) {
        bytestream s(nullptr);
        auto guard = open_input(s, k, state);
        // Half the size in words; 4 MiB is even, so no byte is left over.
        const uint32_t n = s.size() / 2;
        uint32_t sum = 0;
        for (uint32_t i = 0; i < n; i++) sum += s.read_u16le();
        benchmark::DoNotOptimize(sum);
        s.close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4 * MiB));
}

void read_chunks_bench(benchmark::State& state, open_kind k) {
    const uint32_t chunk = static_cast<uint32_t>(state.range(0));
    bytes buf(chunk);
    for (auto _ : state) {
        bytestream s(nullptr);
        auto guard = open_input(s, k, state);
        uint64_t total = 0;
        while (uint32_t got = s.read(buf.data(), chunk)) total += got;
        if (total != 4 * MiB) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buf.data());
        s.close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4 * MiB));
}

// Registers the byte, word and chunk readers for one open kind; the chunk reader runs at 16, 4096
// and 65536 bytes.
#define STREAM_BENCH(kind_name, k)                                                                        \
    BENCHMARK_CAPTURE(read_byte_bench, kind_name, k)->Name("stream_read_byte/" #kind_name "/4MiB")        \
        ->Unit(benchmark::kMillisecond);                                                                  \
    BENCHMARK_CAPTURE(read_u16_bench, kind_name, k)->Name("stream_read_u16le/" #kind_name "/4MiB")        \
        ->Unit(benchmark::kMillisecond);                                                                  \
    BENCHMARK_CAPTURE(read_chunks_bench, kind_name, k)->Name("stream_read_chunks/" #kind_name "/4MiB")    \
        ->ArgName("chunk")->Arg(16)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond)

STREAM_BENCH(open_file, open_kind::file);
STREAM_BENCH(open_handle, open_kind::handle);
STREAM_BENCH(open_mapped, open_kind::mapped);

}  // namespace
