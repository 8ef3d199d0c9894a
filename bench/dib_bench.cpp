// DIB_FormatCheck and DIB_MakePixel on 4096 x 4096 bitmaps of each conversion path, read from memory.
#include <benchmark/benchmark.h>

#include "bench_inputs.h"
#include "bmp_writer.h"
#include "checked.h"
#include "dib.h"

namespace {

// At 4096 x 4096, one byte a pixel is 16 MiB.
constexpr int SIDE = 4096;

enum class shape { plain8, top_down8, top_down24, rgb16, rgb32, rle8 };

// Every shape starts from the same picture_bytes, so the shapes differ only in pixel format, row
// order and compression.
bytes make_input(shape k) {
    bmp_image img;
    img.width = SIDE;
    img.height = SIDE;
    bytes pixels = picture_bytes(SIDE, SIDE);
    bmp_options o;
    switch (k) {
    case shape::plain8:
    case shape::top_down8:
    case shape::rle8:
        img.bit_count = 8;
        // This is a grey palette; i = 3 gives 0x030303.
        for (int i = 0; i < 256; i++) img.palette.push_back(0x010101u * i);
        for (int y = 0; y < SIDE; y++) img.rows.emplace_back(pixels.begin() + y * SIDE, pixels.begin() + (y + 1) * SIDE);
        o.top_down = k == shape::top_down8;
        if (k == shape::rle8) o.compression = BMP_RLE8;
        break;
    case shape::top_down24:
    case shape::rgb16:
    case shape::rgb32: {
        // Bytes per pixel: 2 for rgb16, 4 for rgb32 and 3 for top_down24.
        const int bpp = k == shape::rgb16 ? 2 : k == shape::rgb32 ? 4 : 3;
        img.bit_count = static_cast<uint16_t>(bpp * 8);
        for (int y = 0; y < SIDE; y++) {
            bytes row(static_cast<size_t>(SIDE) * bpp);
            for (int x = 0; x < SIDE; x++)
                for (int c = 0; c < bpp; c++) row[x * bpp + c] = static_cast<uint8_t>(pixels[y * SIDE + x] + c * 40);
            img.rows.push_back(std::move(row));
        }
        o.top_down = k == shape::top_down24;
        break;
    }
    }
    return make_bmp(img, o);
}

void make_pixel_bench(benchmark::State& state, shape k) {
    // The file is built once; each iteration only reopens a memory stream over it and decodes.
    bytes file = make_input(k);
    uint64_t block_size = 0;
    for (auto _ : state) {
        bytestream s(nullptr);
        s.open_memory("bitmap", file.data(), static_cast<uint32_t>(file.size()), false, 0);
        BITMAPDATA bmd;
        _pixelinfo info{};
        if (!DIB_FormatCheck(s, bmd, false, &info, false)) state.SkipWithError("DIB_FormatCheck refused");
        BYTE* bits = nullptr;
        if (DIB_MakePixel(s, bmd, &info, nullptr, &bits) != ERR_OK) state.SkipWithError("DIB_MakePixel failed");
        // The output is measured from the header after decoding, with rows padded to four bytes;
        // 24-bit at width 4096 is 98304 bits, so 12288 bytes a row and 48 MiB in all.
        block_size = static_cast<uint64_t>((info.header.biWidth * info.header.biBitCount + 31) / 32 * 4) *
                     info.header.biHeight;
        benchmark::DoNotOptimize(bits);
        // DIB_MakePixel hands back the pixel block, which each iteration frees.
        heap_free(bits);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block_size));
    // input_MiB reports the file's size, so packed and plain inputs can be compared against the
    // bytes processed.
    state.counters["input_MiB"] = static_cast<double>(file.size()) / MiB;
}

BENCHMARK_CAPTURE(make_pixel_bench, plain8, shape::plain8)->Name("DIB_MakePixel/8bit_bottom_up/4096x4096")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(make_pixel_bench, top_down8, shape::top_down8)->Name("DIB_MakePixel/8bit_top_down/4096x4096")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(make_pixel_bench, top_down24, shape::top_down24)->Name("DIB_MakePixel/24bit_top_down/4096x4096")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(make_pixel_bench, rgb16, shape::rgb16)->Name("DIB_MakePixel/16bit_555/4096x4096")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(make_pixel_bench, rgb32, shape::rgb32)->Name("DIB_MakePixel/32bit/4096x4096")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(make_pixel_bench, rle8, shape::rle8)->Name("DIB_MakePixel/8bit_rle/4096x4096")
    ->Unit(benchmark::kMillisecond);

}  // namespace
