// The reference host's PNG writing (vmx::encode_png) with candidate zlib levels, strategies and row filters, on
// 800 x 600 pictures of the kinds game pictures hold, beside zlib's compress2 at level 1 on the same raw rows.
// Counters: bytes written, and that size over compress2's.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "vmxhost.h"

namespace {

constexpr uint32_t WIDTH = 800, HEIGHT = 600;

struct bench_picture {
    std::string name;
    _pixelinfo info;
    bytes block;  // bottom-up rows; 800 pixels of 1 or 3 bytes need no padding
};

uint32_t next_random(uint32_t* state) {
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    return *state;
}

_pixelinfo header(uint32_t bits) {
    _pixelinfo info;
    memset(&info, 0, sizeof info);
    info.header.biSize = 40;
    info.header.biWidth = WIDTH;
    info.header.biHeight = HEIGHT;
    info.header.biPlanes = 1;
    info.header.biBitCount = (WORD)bits;
    info.transparent[3] = 0xFF;  // no transparent colour
    return info;
}

// 24-bit pixels (blue, green, red) from a function of the position.
template <typename Colour>
bench_picture true_colour(const std::string& name, Colour colour) {
    bench_picture p{name, header(24), bytes((size_t)WIDTH * HEIGHT * 3)};
    for (uint32_t y = 0; y < HEIGHT; y++)
        for (uint32_t x = 0; x < WIDTH; x++) colour(x, y, &p.block[((size_t)y * WIDTH + x) * 3]);
    return p;
}

std::vector<bench_picture> make_pictures() {
    std::vector<bench_picture> all;
    // Cel art: flat regions of a few colours with dark outlines.
    all.push_back(true_colour("flat", [](uint32_t x, uint32_t y, uint8_t* bgr) {
        static const uint8_t colours[6][3] = {{200, 180, 150}, {60, 90, 200}, {240, 240, 250},
                                              {90, 160, 90},   {30, 30, 120}, {170, 120, 210}};
        const bool outline = x % 160 < 2 || y % 120 < 2;
        const uint8_t* c = colours[(x / 160 + 2 * (y / 120)) % 6];
        for (int i = 0; i < 3; i++) bgr[i] = outline ? 16 : c[i];
    }));
    // Skies and shading: smooth in both directions.
    all.push_back(true_colour("gradient", [](uint32_t x, uint32_t y, uint8_t* bgr) {
        bgr[0] = (uint8_t)(255 - y * 255 / HEIGHT);
        bgr[1] = (uint8_t)((x + y) * 255 / (WIDTH + HEIGHT));
        bgr[2] = (uint8_t)(x * 255 / WIDTH);
    }));
    // A gradient in few levels with an ordered 4 x 4 dither, as pictures made for 16 or 256 colours look.
    all.push_back(true_colour("dithered", [](uint32_t x, uint32_t y, uint8_t* bgr) {
        static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        const int t = bayer[y & 3][x & 3] * 4;
        const int v[3] = {(int)(y * 255 / HEIGHT), (int)(x * 255 / WIDTH), (int)((x + y) * 127 / (WIDTH + HEIGHT))};
        for (int i = 0; i < 3; i++) bgr[i] = (uint8_t)std::min(255, (v[i] + t) / 64 * 85);
    }));
    // Scanned or rendered scenes: smooth shapes with fine grain.
    uint32_t seed = 0x2545F491u;
    all.push_back(true_colour("photographic", [&seed](uint32_t x, uint32_t y, uint8_t* bgr) {
        for (int i = 0; i < 3; i++) {
            const double v = 128 + 60 * std::sin(x / (37.0 + 11 * i)) * std::cos(y / (23.0 + 7 * i)) +
                             40 * std::sin((x + 2 * y) / 97.0 + i);
            bgr[i] = (uint8_t)std::max(0.0, std::min(255.0, v + (int)(next_random(&seed) % 13) - 6));
        }
    }));
    // 8-bit palette picture: flat areas, gradient, dither, grain and outlines (bench_inputs).
    bench_picture indexed{"palette", header(8), picture_bytes(WIDTH, HEIGHT)};
    for (int i = 0; i < 256; i++) indexed.info.palette[i] = {(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
    all.push_back(indexed);
    // The same picture written as the host wrote palette pictures before: as 24-bit colour.
    bench_picture as_colour = true_colour("palette-as-24-bit", [&indexed](uint32_t x, uint32_t y, uint8_t* bgr) {
        const RGBQUAD& q = indexed.info.palette[indexed.block[(size_t)y * WIDTH + x]];
        bgr[0] = q.rgbBlue;
        bgr[1] = q.rgbGreen;
        bgr[2] = q.rgbRed;
    });
    all.push_back(as_colour);
    return all;
}

const std::vector<bench_picture>& pictures() {
    static const std::vector<bench_picture> all = make_pictures();
    return all;
}

struct candidate {
    const char* name;
    vmx::png_settings settings;
};

// Palette pictures take only the candidates without filters: indices gain nothing from them.
const candidate CANDIDATES[] = {
    {"level6-adaptive", {6, Z_DEFAULT_STRATEGY, PNG_ALL_FILTERS}},  // libpng's own defaults, 24-bit
    {"level6-none", {6, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE}},      // and palette
    {"level1-none", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE}},
    {"level1-sub", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB}},
    {"level1-up", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level1-paeth", {1, Z_DEFAULT_STRATEGY, PNG_FILTER_PAETH}},
    {"level1-adaptive", {1, Z_DEFAULT_STRATEGY, PNG_ALL_FILTERS}},
    {"level1-rle-none", {1, Z_RLE, PNG_FILTER_NONE}},
    {"level1-rle-sub", {1, Z_RLE, PNG_FILTER_SUB}},
    {"level1-rle-up", {1, Z_RLE, PNG_FILTER_UP}},
    {"level2-none", {2, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE}},
    {"level2-sub", {2, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB}},
    {"level3-none", {3, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE}},
    {"level3-sub", {3, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB}},
    {"level3-up", {3, Z_DEFAULT_STRATEGY, PNG_FILTER_UP}},
    {"level4-none", {4, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE}},
    {"level4-sub", {4, Z_DEFAULT_STRATEGY, PNG_FILTER_SUB}},
};

// The raw rows as compress2 gets them: the block as it is, top row last.
uLong compress2_size(const bench_picture& p, bytes* out) {
    uLongf size = compressBound((uLong)p.block.size());
    out->resize(size);
    if (compress2(out->data(), &size, p.block.data(), (uLong)p.block.size(), 1) != Z_OK) return 0;
    return size;
}

void compress2_bench(benchmark::State& state, size_t index) {
    const bench_picture& p = pictures()[index];
    bytes out;
    uLong size = 0;
    for (auto _ : state) {
        size = compress2_size(p, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = (double)size;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)p.block.size());
}

bool append(void* context, const uint8_t* data, size_t size) {
    auto* out = static_cast<bytes*>(context);
    out->insert(out->end(), data, data + size);
    return true;
}

void png_bench(benchmark::State& state, size_t index, vmx::png_settings settings) {
    const bench_picture& p = pictures()[index];
    bytes reference;
    const double yardstick = (double)compress2_size(p, &reference);
    bytes out;
    out.reserve(p.block.size() + (1 << 16));
    std::string error;
    for (auto _ : state) {
        out.clear();
        if (!vmx::encode_png(p.info, p.block.data(), p.block.size(), settings, append, &out, &error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = (double)out.size();
    state.counters["vs_compress2"] = (double)out.size() / yardstick;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)p.block.size());
}

int register_benchmarks() {
    const std::vector<bench_picture>& all = pictures();
    for (size_t i = 0; i < all.size(); i++) {
        const bool palette = all[i].info.header.biBitCount == 8;
        benchmark::RegisterBenchmark(("compress2_level1/" + all[i].name).c_str(), compress2_bench, i)
            ->Unit(benchmark::kMillisecond);
        for (const candidate& c : CANDIDATES) {
            if (palette && (c.settings.filters & ~PNG_FILTER_NONE) != 0) continue;
            benchmark::RegisterBenchmark(("png/" + all[i].name + "/" + c.name).c_str(), png_bench, i, c.settings)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}

const int registered = register_benchmarks();

}  // namespace
