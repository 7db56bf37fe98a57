// DataPacker.LZ4 against liblz4 called directly, on a 1 MiB block (encode fast and HC, decode).
#include <benchmark/benchmark.h>

#include <lz4.h>
#include <lz4hc.h>

#include <memory>
#include <random>
#include <vector>

#include "HUD/Common/Utils/DataPacker/LZ4/LZ4.h"

namespace {

using Tarvik::DataPacker::LZ4;
// Runs the same 1 MiB of input through the wrapper and through liblz4 itself, so the paired
// figures show what the wrapper adds. Input() builds the raw bytes and Block() compresses them;
// both keep their result in a function static, made on first use and shared by the benchmarks.
// Throughput is counted in uncompressed bytes for encoding and decoding alike, which keeps the
// figures comparable.
constexpr int kSize = 1 << 20;

// Game-data-like input: repeated records with some noise (compresses to roughly a third).
const std::vector<uint8_t>& Input() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kSize);
        std::mt19937 rng(7);
        // The text has 14 characters and fills the first 10 of each 16 bytes: i = 15 gives noise,
        // i = 16 gives index 2, 't'. The fixed seed makes the noise equal from run to run.
        for (int i = 0; i < kSize; ++i) d[i] = (i % 16 < 10) ? static_cast<uint8_t>("path:0012,x=y;"[i % 14]) : static_cast<uint8_t>(rng() % 32);
        return d;
    }();
    return data;
}

const std::vector<char>& Block() {
    static const std::vector<char> block = [] {
        std::vector<char> b(LZ4_compressBound(kSize));
        int n = LZ4_compress_default(reinterpret_cast<const char*>(Input().data()), b.data(), kSize, static_cast<int>(b.size()));
        // The bound is a worst case, so the buffer is cut to the n bytes written;
        // LZ4_decompress_safe needs the exact compressed size.
        b.resize(n);
        return b;
    }();
    return block;
}

void BM_DataPacker_Encode(benchmark::State& state) {
    const bool hc = state.range(0) != 0;
    LZ4::Bytes out;
    for (auto _ : state) {
        int n = LZ4::EncodeFromLuaStr(std::span<const uint8_t>(Input()), out, LZ4_compressBound(kSize), hc);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Direct_Encode(benchmark::State& state) {
    const bool hc = state.range(0) != 0;
    const int cap = LZ4_compressBound(kSize);
    const auto* src = reinterpret_cast<const char*>(Input().data());
    for (auto _ : state) {
        // new char[cap] leaves the memory unset, so the timing includes the allocation but no zero
        // fill.
        std::unique_ptr<char[]> out(new char[cap]);
        int n = hc ? LZ4_compress_HC(src, out.get(), kSize, cap, LZ4HC_CLEVEL_DEFAULT)
                   : LZ4_compress_default(src, out.get(), kSize, cap);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_DataPacker_Decode(benchmark::State& state) {
    std::span<const uint8_t> block(reinterpret_cast<const uint8_t*>(Block().data()), Block().size());
    LZ4::Bytes out;
    for (auto _ : state) {
        int n = LZ4::DecodeFromLuaStr(block, out, kSize);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_Direct_Decode(benchmark::State& state) {
    const auto& block = Block();
    for (auto _ : state) {
        std::unique_ptr<char[]> out(new char[kSize]);
        int n = LZ4_decompress_safe(block.data(), out.get(), static_cast<int>(block.size()), kSize);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

}  // namespace

// Arg(0) selects the fast encoder and Arg(1) HC, read back through state.range(0).
BENCHMARK(BM_DataPacker_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataPacker_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Direct_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
