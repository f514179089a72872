// Loads a generated 65,000-row, 27-column sales book with the .xls reader and
// reports the time per load, cells per second and the peak memory of the
// process. With no argument the book is generated into a temporary folder by
// the shared sales-book generator (xlwt and LibreOffice writers); paths given
// as arguments are loaded instead.
//   bench_xls_load [--rows N] [--runs N] [book.xls ...]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "xls/xls_file.h"

namespace fs = std::filesystem;
using namespace quill;

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

fs::path Generator() {
    // ../shared/bench beside the checkout.
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "bench" / "gen_sales_book.py";
}

bool Generate(const fs::path& out, int rows, const char* writer) {
    std::string cmd = "/usr/bin/python3 '" + Generator().string() + "' --rows " + std::to_string(rows) +
                      " --format xls --writer " + writer + " --out '" + out.string() + "' > /dev/null";
    return std::system(cmd.c_str()) == 0 && fs::exists(out);
}

int CountCells(const TXLSFile& xls) {
    int cells = 0;
    const TSheets& sheets = xls.Workbook().Sheets();
    for (int i = 0; i < sheets.Count(); ++i) cells += sheets[i].Cells().Count();
    return cells;
}

void Measure(const fs::path& book, int runs) {
    std::vector<double> seconds, cpu;
    int cells = 0;
    for (int run = 0; run < runs; ++run) {
        TXLSFile xls;
        double cpuStart = CpuSeconds();
        auto start = std::chrono::steady_clock::now();
        xls.OpenFile(book.string());
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(CpuSeconds() - cpuStart);
        cells = CountCells(xls);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    double median = seconds[seconds.size() / 2];
    // The machines are shared: the processor time shows the load's own cost.
    std::printf(
        "%s: %.1f MB, %d cells stored; load median %.3f s wall (min %.3f), %.3f s processor, over %d "
        "runs; %.2f M cells/s; peak RSS so far %.1f MB\n",
        book.filename().c_str(), double(fs::file_size(book)) / 1e6, cells, median, seconds.front(), cpu[cpu.size() / 2],
        runs, cells / median / 1e6, PeakRssKb() / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 65000, runs = 5;
    std::vector<fs::path> books;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rows" && i + 1 < argc)
            rows = std::atoi(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            books.push_back(a);
    }
    fs::path tmp;
    if (books.empty()) {
        tmp = fs::temp_directory_path() / ("quillbook-bench-" + std::to_string(::getpid()));
        fs::create_directories(tmp);
        for (const char* writer : {"xlwt", "soffice"}) {
            fs::path book = tmp / ("book-" + std::to_string(rows) + "-" + writer + ".xls");
            if (Generate(book, rows, writer))
                books.push_back(book);
            else
                std::fprintf(stderr, "could not generate %s with %s\n", book.c_str(), writer);
        }
    }
    int status = books.empty() ? 1 : 0;
    std::printf("peak RSS before loading: %.1f MB\n", PeakRssKb() / 1024.0);
    for (const fs::path& book : books) {
        try {
            Measure(book, runs);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", book.c_str(), e.what());
            status = 1;
        }
    }
    if (!tmp.empty()) fs::remove_all(tmp);
    return status;
}
