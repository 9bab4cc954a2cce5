// Cell store: inserting a million cells and rendering all of them as text, the way a reader fills
// a worksheet and the converter reads it back.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "workbook/workbook.h"

namespace {

constexpr uint32_t kRows = 100000;
constexpr uint32_t kCols = 10;  // 1,000,000 cells

size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

double NumberFor(uint32_t r, uint32_t c) { return 79160000000.0 + r * 10.0 + c + (c % 3 == 0 ? 0.25 : 0.0); }

void FillNumbers(TsWorksheet* ws) {
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kCols; ++c) ws->WriteNumber(r, c, NumberFor(r, c));
}

void FillTexts(TsWorksheet* ws) {
    std::string s;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kCols; ++c) {
            s = "Contact " + std::to_string(r * kCols + c);
            ws->WriteText(r, c, s);
        }
}

// Filling a new sheet in row order, the way a reader appends; the heap it takes per cell as a counter.
template <void (*Fill)(TsWorksheet*)>
void InsertRowOrder(benchmark::State& state) {
    double bytesPerCell = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        TsWorkbook wb;
        TsWorksheet* ws = wb.AddWorksheet("Sheet");
        Fill(ws);
        bytesPerCell = static_cast<double>(HeapInUse() - before) / ws->GetCellCount();
        benchmark::DoNotOptimize(ws->GetCellCount());
    }
    state.counters["heap_bytes_per_cell"] = bytesPerCell;
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

void BM_InsertNumbersRowOrder(benchmark::State& state) { InsertRowOrder<FillNumbers>(state); }
BENCHMARK(BM_InsertNumbersRowOrder)->Unit(benchmark::kMillisecond);

void BM_InsertTextsRowOrder(benchmark::State& state) { InsertRowOrder<FillTexts>(state); }
BENCHMARK(BM_InsertTextsRowOrder)->Unit(benchmark::kMillisecond);

// The worst order for an ordered container: every cell lands somewhere in the middle.
void BM_InsertNumbersRandomOrder(benchmark::State& state) {
    std::vector<uint64_t> keys;
    keys.reserve(kRows * kCols);
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kCols; ++c) keys.push_back((static_cast<uint64_t>(r) << 32) | c);
    std::shuffle(keys.begin(), keys.end(), std::mt19937_64(7));
    for (auto _ : state) {
        TsWorkbook wb;
        TsWorksheet* ws = wb.AddWorksheet("Sheet");
        for (uint64_t k : keys) ws->WriteNumber(static_cast<uint32_t>(k >> 32), static_cast<uint32_t>(k), 1.0);
        benchmark::DoNotOptimize(ws->GetCellCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_InsertNumbersRandomOrder)->Unit(benchmark::kMillisecond);

// Reading back as the converter does: every position of the used rectangle, row by row.
template <void (*Fill)(TsWorksheet*)>
void ReadAll(benchmark::State& state) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("Sheet");
    Fill(ws);
    const uint32_t lastRow = ws->GetLastRowIndex();
    const uint32_t lastCol = ws->GetLastColIndex();
    for (auto _ : state) {
        size_t total = 0;
        for (uint32_t r = 0; r <= lastRow; ++r)
            for (uint32_t c = 0; c <= lastCol; ++c) total += ws->ReadAsText(r, c).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

void BM_ReadAsTextNumbers(benchmark::State& state) { ReadAll<FillNumbers>(state); }
BENCHMARK(BM_ReadAsTextNumbers)->Unit(benchmark::kMillisecond);

void BM_ReadAsTextTexts(benchmark::State& state) { ReadAll<FillTexts>(state); }
BENCHMARK(BM_ReadAsTextTexts)->Unit(benchmark::kMillisecond);

}  // namespace
