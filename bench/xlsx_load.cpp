// Loads .xlsx workbooks with the .xlsx loader and reports, per file, the wall
// time, the stored cells of the first sheet, cells per second, the model's
// cell memory and the process's peak resident memory. One file per process
// gives a clean peak: bench/xlsx_load_compare.sh runs it that way beside
// openpyxl and the unzip floor.
//
//   bench_xlsx_load FILE.xlsx [FILE.xlsx ...]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "workbook/workbook.h"
#include "xlsx/xlsx_reader.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.xlsx [FILE.xlsx ...]\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        quill::TWorkbook wb(0);
        const auto start = std::chrono::steady_clock::now();
        try {
            quill::LoadXlsxWorkbook(argv[i], wb);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        quill::TCells& cells = wb.Sheets()[0].Cells();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s\tseconds=%.3f\tcells=%d\tcells_per_s=%.0f\tmodel_MiB=%.1f\tpeak_rss_MiB=%.1f\n", argv[i],
                    seconds, cells.Count(), cells.Count() / seconds, cells.MemoryUsed() / 1048576.0,
                    usage.ru_maxrss / 1024.0);
    }
    return 0;
}
