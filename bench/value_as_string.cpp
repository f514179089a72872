// Cost of cell display text: FormatCellValue per value kind and over a
// header-search mix where most probed cells are empty.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "xls/display_text.h"
#include "xls/format_render.h"

namespace quill {
namespace {

struct ProbeCell {
    TCellValueView value;
    int ifmt;
    std::string_view format;
};

// A header area as the conversion probes it: ~90 % empty cells, then texts
// (the column numbers of the form and captions), amounts, dates and counts.
std::vector<ProbeCell> HeaderSearchMix(size_t count) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_real_distribution<double> amount(0, 1e7);
    std::vector<ProbeCell> cells;
    cells.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        int k = pick(rng);
        if (k < 90) cells.push_back({{}, 0, {}});
        else if (k < 95) cells.push_back({{TCellValueKind::WideText, false, 0, "Стоимость продаж"}, 0, "General"});
        else if (k < 97) cells.push_back({{TCellValueKind::Number, false, amount(rng), {}}, 4, "#,##0.00"});
        else if (k < 98) cells.push_back({{TCellValueKind::DateTime, false, 45000.0 + k, {}}, 164, "dd.mm.yyyy"});
        else cells.push_back({{TCellValueKind::Number, false, static_cast<double>(k), {}}, 0, "General"});
    }
    return cells;
}

void BM_FormatCellValue_HeaderSearchMix(benchmark::State& state) {
    const auto cells = HeaderSearchMix(250000);
    const LocaleFormatSettings& fs = CurrentFormatSettings();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& c : cells) bytes += FormatCellValue(c.value, c.ifmt, c.format, fs).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cells.size()));
}
BENCHMARK(BM_FormatCellValue_HeaderSearchMix)->Unit(benchmark::kMillisecond);

void RunOne(benchmark::State& state, TCellValueView v, int ifmt, std::string_view format) {
    const LocaleFormatSettings& fs = CurrentFormatSettings();
    for (auto _ : state) benchmark::DoNotOptimize(FormatCellValue(v, ifmt, format, fs));
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatCellValue_Empty(benchmark::State& state) { RunOne(state, {}, 0, {}); }
void BM_FormatCellValue_Text(benchmark::State& state) {
    RunOne(state, {TCellValueKind::WideText, false, 0, "Стоимость продаж"}, 0, "General");
}
void BM_FormatCellValue_General(benchmark::State& state) {
    RunOne(state, {TCellValueKind::Number, false, 1234.5, {}}, 0, "General");
}
void BM_FormatCellValue_Amount(benchmark::State& state) {
    RunOne(state, {TCellValueKind::Number, false, 1234567.891, {}}, 4, "#,##0.00");
}
void BM_FormatCellValue_Date(benchmark::State& state) {
    RunOne(state, {TCellValueKind::DateTime, false, 45000, {}}, 164, "dd.mm.yyyy");
}
void BM_FormatCellValue_Accounting(benchmark::State& state) {
    RunOne(state, {TCellValueKind::Number, false, -1234.5, {}}, 44,
           "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)");
}
BENCHMARK(BM_FormatCellValue_Empty);
BENCHMARK(BM_FormatCellValue_Text);
BENCHMARK(BM_FormatCellValue_General);
BENCHMARK(BM_FormatCellValue_Amount);
BENCHMARK(BM_FormatCellValue_Date);
BENCHMARK(BM_FormatCellValue_Accounting);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
