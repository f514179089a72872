// Cost of cell display text: TCell::ValueAsString over a probed header area
// as the conversion reads it (most cells empty or outside the data), and
// FormatCellValue per value kind.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "numfmt/display_text.h"
#include "numfmt/format_render.h"
#include "workbook/cells.h"
#include "workbook/workbook.h"

namespace quill {
namespace {

// The arguments of one FormatCellValue call, prepared ahead so that the timed loop only formats.
// The format is a view that owns nothing; the literals used here live as long as the program.
struct ProbeCell {
    TCellValueView value;
    int ifmt;
    std::string_view format;
};

// A header area as the conversion probes it: ~90 % empty cells, then texts
// (the column numbers of the form and captions), amounts, dates and counts.
std::vector<ProbeCell> HeaderSearchMix(size_t count) {
    // The fixed seed repeats the same cells in each run, which keeps results comparable. The
    // amounts draw from the same generator, so a change to one branch also shifts the cells after
    // it.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_real_distribution<double> amount(0, 1e7);
    std::vector<ProbeCell> cells;
    cells.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Of the 100 equally likely values, 0-89 give an empty cell, 90-94 a text, 95-96 an
        // amount, 97 a date and 98-99 a count. So each date is 45097, and each count is 98 or 99.
        int k = pick(rng);
        if (k < 90)
            cells.push_back({{}, 0, {}});
        else if (k < 95)
            cells.push_back({{TCellValueKind::WideText, false, 0, "Стоимость продаж"}, 0, "General"});
        else if (k < 97)
            cells.push_back({{TCellValueKind::Number, false, amount(rng), {}}, 4, "#,##0.00"});
        else if (k < 98)
            cells.push_back({{TCellValueKind::DateTime, false, 45000.0 + k, {}}, 164, "dd.mm.yyyy"});
        else
            cells.push_back({{TCellValueKind::Number, false, static_cast<double>(k), {}}, 0, "General"});
    }
    return cells;
}

void BM_FormatCellValue_HeaderSearchMix(benchmark::State& state) {
    const auto cells = HeaderSearchMix(250000);
    const LocaleFormatSettings& fs = DefaultFormatSettings();
    for (auto _ : state) {
        size_t bytes = 0;
        // Adding up the sizes uses each result, so the compiler cannot drop the calls.
        for (const auto& c : cells) bytes += FormatCellValue(c.value, c.ifmt, c.format, fs).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cells.size()));
}
BENCHMARK(BM_FormatCellValue_HeaderSearchMix)->Unit(benchmark::kMillisecond);

constexpr uint32_t kProbeRows = 1000;
constexpr uint32_t kProbeCols = 250;

// A sheet as read from a file: the first 20 rows a title and header block of
// texts, then data rows of 27 columns (texts, amounts, dates, counts). The
// probe area of 1000 x 250 cells is ~97 % empty.
void FillSalesSheet(TWorkbook& wb) {
    // The workbook must already have a sheet at index 0; both callers build it with TWorkbook
    // wb(1).
    TSheet& sheet = wb.Sheets().GetSheet(0);
    // Cells refer to a format by its index, so both indexes are fetched once before the loop.
    const int amountFormat = wb.FormatStrings().GetIndexByIfmt(4);
    const int dateFormat = wb.FormatStrings().AddFormatAndIfmt("dd.mm.yyyy", 164);
    for (uint32_t r = 0; r < kProbeRows; ++r) {
        for (uint32_t c = 0; c < 27; ++c) {
            if (r < 20) {
                // Among 27 neighbouring columns exactly 9 meet this condition, whatever the row,
                // so the 20 header rows hold 180 texts.
                if ((r + c) % 3 == 0) sheet.Cells().GetCell(r, c).SetText("Наименование покупателя");
                continue;
            }
            TCell cell = sheet.Cells().GetCell(r, c);
            if (c == 0) {
                // Data starts at row 20, which gets number 1. The header rows have left the loop
                // body by here, so the unsigned subtraction cannot wrap.
                cell.SetNumber(r - 19);
            } else if (c == 3 || c == 9) {
                // The remainder keeps the dates between 45000 and 45299, however many rows there
                // are.
                cell.SetDateTime(45000 + r % 300);
                cell.SetFormatStringIndex(dateFormat);
            } else if (c >= 13 && c <= 20) {
                cell.SetNumber(1234.56 * r + c);
                cell.SetFormatStringIndex(amountFormat);
            } else if (c % 2 == 0) {
                // The even columns not taken above are 2 to 12 and 22 to 26, nine texts. With one
                // count, two dates and eight amounts, a data row holds 20 values; 980 such rows
                // and the header make 19,780 filled cells, about 8 % of the probe area.
                cell.SetText("7701234567");
            }
        }
    }
    wb.SetProcessingState(psDataFromFile);
}

void BM_ValueAsString_HeaderProbe(benchmark::State& state) {
    TWorkbook wb(1);
    // The sheet is filled once, outside the timed loop, which then only reads it. Each probe calls
    // GetCell anew, so the lookup is timed together with the text.
    FillSalesSheet(wb);
    TCells& cells = wb.Sheets().GetSheet(0).Cells();
    for (auto _ : state) {
        size_t bytes = 0;
        for (uint32_t r = 0; r < kProbeRows; ++r)
            for (uint32_t c = 0; c < kProbeCols; ++c) bytes += cells.GetCell(r, c).ValueAsString().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kProbeRows * kProbeCols));
}
BENCHMARK(BM_ValueAsString_HeaderProbe)->Unit(benchmark::kMillisecond);

// Cells outside the data only: the lookup miss and the empty-value answer.
void BM_ValueAsString_EmptyProbe(benchmark::State& state) {
    TWorkbook wb(1);
    FillSalesSheet(wb);
    TCells& cells = wb.Sheets().GetSheet(0).Cells();
    for (auto _ : state) {
        size_t bytes = 0;
        for (uint32_t r = 0; r < kProbeRows; ++r)
            for (uint32_t c = 30; c < kProbeCols; ++c) bytes += cells.GetCell(r, c).ValueAsString().size();
        benchmark::DoNotOptimize(bytes);
    }
    // The last filled column is 26 and the probe starts at 30, so no filled cell is touched. The
    // 30 here must match the start of the column loop, or the rate is wrong: 1000 x 220 cells per
    // iteration.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kProbeRows * (kProbeCols - 30)));
}
BENCHMARK(BM_ValueAsString_EmptyProbe)->Unit(benchmark::kMillisecond);

// Times one value and format again and again, so the kinds that HeaderSearchMix blends can be
// compared one by one. An item is one call.
void RunOne(benchmark::State& state, TCellValueView v, int ifmt, std::string_view format) {
    const LocaleFormatSettings& fs = DefaultFormatSettings();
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
// The value needs both grouping and rounding: two decimals are shown of the three it has.
void BM_FormatCellValue_Amount(benchmark::State& state) {
    RunOne(state, {TCellValueKind::Number, false, 1234567.891, {}}, 4, "#,##0.00");
}
void BM_FormatCellValue_Date(benchmark::State& state) {
    RunOne(state, {TCellValueKind::DateTime, false, 45000, {}}, 164, "dd.mm.yyyy");
}
// The format has four sections, for positive, negative, zero and text values. A negative number
// falls to the second one, which shows it in parentheses without a minus sign.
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
