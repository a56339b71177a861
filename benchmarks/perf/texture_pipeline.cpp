// CPU work of texture creation on large images: row flip, power-of-two
// resampling, the size-limit reduction and the mip chain, plus one plain
// summing pass over level 0 as the yardstick for the mip chain's cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image_ops.h"

namespace {

struct image {
    int width, height, channels;
    std::vector<unsigned char> pixels;
};

// Deterministic noise: the work does not depend on the values, but a filled
// buffer keeps every page resident before timing starts.
image make_image(int width, int height, int channels) {
    image result{width, height, channels, std::vector<unsigned char>(size_t(width) * height * channels)};
    uint32_t state = 12345u;
    for (unsigned char& p : result.pixels) {
        state = state * 1664525u + 1013904223u;
        p = (unsigned char)(state >> 24);
    }
    return result;
}

const image& image_of(int width, int /*height*/) {
    static image small = make_image(2048, 1024, 3);
    static image large = make_image(8192, 4096, 3);
    static image odd = make_image(3000, 1500, 3);
    if (width == 2048) return small;
    if (width == 8192) return large;
    return odd;
}

void set_bytes(benchmark::State& state, const image& source) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.pixels.size()));
}

// Per-channel totals of an interleaved image: the least work a pass that sums
// every byte of level 0 can do. 16-bit lanes, folded into 64 bits every 256
// bytes a lane, are the fastest plain form found here (the compiler vectorizes
// it; 32-bit lanes and a plain three-total loop are slower).
template <int C>
void sum_channels(const unsigned char* pixels, size_t bytes, uint64_t* totals) {
    constexpr size_t lanes = 16 * C;
    constexpr size_t chunk = lanes * 256;  // 256 bytes a lane: no 16-bit overflow
    for (int k = 0; k < C; ++k) totals[k] = 0;
    size_t i = 0;
    while (i + lanes <= bytes) {
        uint16_t acc[lanes] = {};
        size_t end = i + chunk < bytes ? i + chunk : bytes;
        for (; i + lanes <= end; i += lanes)
            for (size_t j = 0; j < lanes; ++j) acc[j] = uint16_t(acc[j] + pixels[i + j]);
        for (size_t j = 0; j < lanes; ++j) totals[j % C] += acc[j];
    }
    for (; i < bytes; ++i) totals[i % C] += pixels[i];
}

void BM_flip_rows(benchmark::State& state) {
    const image& source = image_of(int(state.range(0)), int(state.range(1)));
    std::vector<unsigned char> work = source.pixels;
    for (auto _ : state) {
        flip_rows(work.data(), source.width, source.height, source.channels);
        benchmark::ClobberMemory();
    }
    set_bytes(state, source);
}

// 3000 x 1500 goes to 4096 x 2048 before anything else.
void BM_scale_bilinear(benchmark::State& state) {
    const image& source = image_of(3000, 1500);
    int target_width = next_power_of_two(source.width), target_height = next_power_of_two(source.height);
    std::vector<unsigned char> target(size_t(target_width) * target_height * source.channels);
    for (auto _ : state) {
        scale_image_bilinear(source.pixels.data(), source.width, source.height, source.channels,
                             target.data(), target_width, target_height);
        benchmark::ClobberMemory();
    }
    set_bytes(state, source);
}

// The size-limit step as a driver limit of half the width would ask for it.
void BM_reduce_to_limit(benchmark::State& state) {
    const image& source = image_of(int(state.range(0)), int(state.range(1)));
    std::vector<unsigned char> target(source.pixels.size() / 4);
    for (auto _ : state) {
        average_blocks(source.pixels.data(), source.width, source.height, source.channels, target.data(), 2, 2);
        benchmark::ClobberMemory();
    }
    set_bytes(state, source);
}

void BM_sum_pass(benchmark::State& state) {
    const image& source = image_of(int(state.range(0)), int(state.range(1)));
    uint64_t totals[3];
    for (auto _ : state) {
        sum_channels<3>(source.pixels.data(), source.pixels.size(), totals);
        benchmark::DoNotOptimize(totals);
    }
    set_bytes(state, source);
}

void BM_mip_chain(benchmark::State& state) {
    const image& source = image_of(int(state.range(0)), int(state.range(1)));
    std::vector<unsigned char> chain(mip_chain_bytes(source.width, source.height, source.channels));
    for (auto _ : state) {
        build_mip_chain(source.pixels.data(), source.width, source.height, source.channels, chain.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, source);
}

// The same chain without the processor's vector instructions, as other
// processors run it.
void BM_mip_chain_plain_code(benchmark::State& state) {
    const image& source = image_of(int(state.range(0)), int(state.range(1)));
    std::vector<unsigned char> chain(mip_chain_bytes(source.width, source.height, source.channels));
    mip_chain_vector_code = false;
    for (auto _ : state) {
        build_mip_chain(source.pixels.data(), source.width, source.height, source.channels, chain.data());
        benchmark::ClobberMemory();
    }
    mip_chain_vector_code = true;
    set_bytes(state, source);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The mip chain and the summing pass in turns, so that both see the same load
// on a shared machine; the ratio is the median of the per-turn ratios.
void BM_mip_chain_over_sum_pass(benchmark::State& state) {
    const image& source = image_of(int(state.range(0)), int(state.range(1)));
    std::vector<unsigned char> chain(mip_chain_bytes(source.width, source.height, source.channels));
    std::vector<double> chain_ms, pass_ms, ratios;
    uint64_t totals[3];
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        sum_channels<3>(source.pixels.data(), source.pixels.size(), totals);
        benchmark::DoNotOptimize(totals);
        auto t1 = std::chrono::steady_clock::now();
        build_mip_chain(source.pixels.data(), source.width, source.height, source.channels, chain.data());
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        double pass = std::chrono::duration<double, std::milli>(t1 - t0).count();
        double built = std::chrono::duration<double, std::milli>(t2 - t1).count();
        pass_ms.push_back(pass);
        chain_ms.push_back(built);
        ratios.push_back(built / pass);
    }
    state.counters["pass_ms"] = median(pass_ms);
    state.counters["chain_ms"] = median(chain_ms);
    state.counters["ratio"] = median(ratios);
}

// Every level averaged from level 0 on its own, as texture creation did before.
void BM_mip_chain_per_level(benchmark::State& state) {
    const image& source = image_of(int(state.range(0)), int(state.range(1)));
    std::vector<unsigned char> level(size_t(mip_level_side(source.width, 1)) *
                                     mip_level_side(source.height, 1) * source.channels);
    for (auto _ : state) {
        for (int L = 1; L <= mip_level_count(source.width, source.height); ++L)
            average_blocks(source.pixels.data(), source.width, source.height, source.channels, level.data(),
                           1 << L, 1 << L);
        benchmark::ClobberMemory();
    }
    set_bytes(state, source);
}

// All of texture creation's CPU work for one image, buffers allocated per call
// as texture creation does: copy, flip, resampling when a side is not a power
// of two, the size limit (16384 here, so no reduction), then the mip chain.
void BM_texture_cpu_work(benchmark::State& state) {
    const image& source = image_of(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        int width = 0, height = 0;
        unsigned char* work = make_level_zero(source.pixels.data(), source.width, source.height, source.channels,
                                              16384, &width, &height);
        unsigned char* chain = static_cast<unsigned char*>(std::malloc(mip_chain_bytes(width, height, source.channels)));
        build_mip_chain(work, width, height, source.channels, chain);
        benchmark::DoNotOptimize(chain[0]);
        std::free(chain);
        std::free(work);
    }
    set_bytes(state, source);
}

}  // namespace

BENCHMARK(BM_flip_rows)->Args({2048, 1024})->Args({8192, 4096})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scale_bilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_reduce_to_limit)->Args({8192, 4096})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sum_pass)->Args({2048, 1024})->Args({8192, 4096})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mip_chain)->Args({2048, 1024})->Args({8192, 4096})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mip_chain_plain_code)->Args({2048, 1024})->Args({8192, 4096})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mip_chain_over_sum_pass)->Args({2048, 1024})->Args({8192, 4096})->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mip_chain_per_level)->Args({2048, 1024})->Args({8192, 4096})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_texture_cpu_work)->Args({2048, 1024})->Args({8192, 4096})->Args({3000, 1500})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
