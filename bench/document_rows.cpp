// Document builder throughput: rows written with their checks and children,
// and the serialization of the finished file. The "held" counter is the
// memory the document keeps per row (its serialized bytes).
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "common/message_log.h"
#include "document/sales_book.h"

namespace {

using namespace quill;

// Counts what would be written, without keeping it.
class CountingBuf : public std::streambuf {
public:
    size_t count = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<size_t>(n);
        return n;
    }
    int overflow(int c) override {
        ++count;
        return c;
    }
};

void WriteRows(TXMLSalesBook& book, int64_t rows) {
    for (int64_t i = 1; i <= rows; ++i) {
        const std::string no = std::to_string(i);
        book.WriteInvoice({.rowNo = no,
                           .invoiceNo = "СФ-" + no,
                           .invoiceDate = "15.01.2024",
                           .currencyCode = "643",
                           .total = "1200,00",
                           .sums = {.base20 = "1000,00", .tax20 = "200,00"},
                           .operationCodes = "01"},
                          0);
        book.WritePayDoc("п/п " + no, "10.01.2024");
        book.WriteBuyer("7701234567", "770101001", "", 1);
    }
}

void BM_WriteRows(benchmark::State& state) {
    const int64_t rows = state.range(0);
    size_t bytes = 0;
    for (auto _ : state) {
        RecordingLog log;
        RecordingPrompts prompts;
        TXMLSalesBook book(log, prompts);
        book.Create("/tmp/NO_NDS.9_bench.xml", 0, false, 0);
        WriteRows(book, rows);
        CountingBuf buf;
        std::ostream out(&buf);
        book.Write(out);
        bytes = buf.count;
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["file_bytes_per_row"] = static_cast<double>(bytes) / static_cast<double>(rows);
}
BENCHMARK(BM_WriteRows)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
