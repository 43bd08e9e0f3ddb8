// Throughput of wyq11's table-driven CRC-32 and offset base64.
#include "wyq11.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// The factor 131 is odd, so each run of 256 bytes holds every byte value once (7, 138, 13, ...),
// and the same size gives the same input in every run.
std::vector<unsigned char> sample(std::size_t size)
{
    std::vector<unsigned char> v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = static_cast<unsigned char>(i * 131 + 7);
    return v;
}

// A watermark check: one table for a whole run, one CRC per frame.
void BM_GetCRC(benchmark::State& state)
{
    const auto data = sample(static_cast<std::size_t>(state.range(0)));
    // Built before the timed loop, so the figure is for the checksum alone; the handle must stay
    // open until the last GetCRC.
    const int32_t table = InitCRCTable(GetKey("watermark"));
    for (auto _ : state)
        benchmark::DoNotOptimize(GetCRC(data.data(), static_cast<int32_t>(data.size()), table));
    CloseCRCTable(table);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GetCRC)->Arg(64)->Arg(1500)->Arg(65536)->Arg(1 << 20);

// A remote command payload: build a table, checksum one message, close it.
void BM_TableBuildUseClose(benchmark::State& state)
{
    const auto data = sample(static_cast<std::size_t>(state.range(0)));
    // Build and close are timed here too, and their cost weighs more per byte at 64 bytes than at
    // 1024.
    for (auto _ : state) {
        const int32_t table = InitCRCTable(0x04C11DB7);
        benchmark::DoNotOptimize(GetCRC(data.data(), static_cast<int32_t>(data.size()), table));
        CloseCRCTable(table);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TableBuildUseClose)->Arg(64)->Arg(1024);

void BM_EncodeOffset(benchmark::State& state)
{
    const auto data = sample(static_cast<std::size_t>(state.range(0)));
    // Four characters for each group of three bytes, a partial group counted whole, plus one: 1024
    // bytes make 342 groups, so 1369. Allocated once, outside the timing.
    std::vector<char> out(4 * ((data.size() + 2) / 3) + 1);
    for (auto _ : state) {
        encode(data.data(), out.data(), 17, static_cast<int32_t>(data.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncodeOffset)->Arg(1024)->Arg(65536);

} // namespace

BENCHMARK_MAIN();
