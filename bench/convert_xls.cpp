// End-to-end conversion of generated .xls sales books of 10,000 and 65,000
// rows: wall time and peak memory of each run (in a child process of its
// own), beside the time python3-xlrd takes to load the same file, measured in
// the same run. Per-row work must stay flat: the 65,000-row book may take at
// most 7 times as long as the 10,000-row one (exit status 1 otherwise). Each
// figure is the best of five runs, as the machine is shared.
//   bench_convert_xls [WORK_DIR]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "conversion/conversion_run.h"

namespace fs = std::filesystem;

namespace {

// The defaults describe a run that gave no result: ConvertInChild returns them when the pipe
// cannot be made or the child's message is incomplete. main also starts from them, reading
// negative seconds as "no run kept yet".
struct Measure {
    double seconds = -1;
    long peakKiB = 0;
    bool saved = false;
};

// The path as the compiler was given it. main looks for make_big_book.py in the same folder, so
// generating a missing book needs the source tree at run time.
const char* kSource = __FILE__;
constexpr int kRuns = 5;

// Runs one conversion in a child process; its peak resident set is the run's own.
Measure ConvertInChild(const std::string& book, const fs::path& out, bool layout1C) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        quill::ConversionEntries e;
        e.sellerInn = "7701234567";
        e.sellerKpp = "770101001";
        e.mriCode = "7701";
        e.ifnsCode = "7702";
        e.sourcePath = book;
        e.targetFolder = out.string();
        e.layout = layout1C ? quill::Layout::OneC : quill::Layout::General;
        quill::RecordingLog log;
        quill::NullProgress progress;
        quill::RecordingPrompts prompts;
        quill::RunContext context{log, progress, prompts, {}, {}, {}};
        quill::TXMLFields fields;
        // The clock starts after the entries and the context are built, so the time covers
        // RunConversion alone, without the fork or this setup.
        const auto start = std::chrono::steady_clock::now();
        const auto result = quill::RunConversion(e, fields, context);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The child's memory is a copy, so its results reach the parent only through the pipe: the
        // seconds, then 1 or 0 for saved.
        double msg[2] = {s, result.outcome == quill::ConversionOutcome::Saved ? 1.0 : 0.0};
        if (write(pipefd[1], msg, sizeof msg) != sizeof msg) _exit(2);
        if (result.outcome != quill::ConversionOutcome::Saved)
            for (const auto& l : log.lines) std::fprintf(stderr, "%s\n", l.c_str());
        // _exit skips the flush of stdio buffers. A plain exit could print the parent's buffered
        // table lines a second time when the output goes to a file or a pipe.
        _exit(0);
    }
    // The parent must drop its own write end: if the child dies without writing, read then returns
    // 0 at once instead of waiting forever.
    close(pipefd[1]);
    double msg[2] = {-1, 0};
    const bool got = read(pipefd[0], msg, sizeof msg) == sizeof msg;
    close(pipefd[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, while getrusage with RUSAGE_CHILDREN would give
    // the highest peak of all children so far. It also reaps the child.
    wait4(pid, &status, 0, &usage);
    Measure m;
    if (got) m = {msg[0], usage.ru_maxrss, msg[1] != 0};
    return m;
}

// Python takes the time around open_workbook itself, so interpreter start and imports are left
// out. The result is -1 when the command cannot be started or prints no number.
double XlrdLoadSeconds(const std::string& book) {
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys, time, xlrd; t = time.perf_counter(); xlrd.open_workbook(sys.argv[1]); "
        "print(time.perf_counter() - t)\" '" +
        book + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double s = -1;
    if (std::fscanf(p, "%lf", &s) != 1) s = -1;
    pclose(p);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "quill-bench-convert";
    fs::create_directories(work);
    const fs::path script = fs::path(kSource).parent_path() / "make_big_book.py";
    double time1C[2] = {0, 0};
    double timeGeneral[2] = {0, 0};
    const int sizes[2] = {10000, 65000};
    std::printf("%-7s %-8s %10s %10s %12s %12s\n", "rows", "layout", "wall s", "peak MiB", "xlrd load s", "per row us");
    for (int i = 0; i < 2; ++i) {
        const fs::path book = work / ("sales-book-" + std::to_string(sizes[i]) + ".xls");
        // A book left by an earlier run is used again, so delete it from the work folder after
        // changing the generator.
        if (!fs::exists(book)) {
            const std::string cmd =
                "/usr/bin/python3 '" + script.string() + "' " + std::to_string(sizes[i]) + " '" + book.string() + "'";
            if (std::system(cmd.c_str()) != 0) {
                std::fprintf(stderr, "cannot generate %s (python3-xlwt needed)\n", book.c_str());
                // Status 2 means that nothing could be measured; 1 is kept for a ratio above the
                // limit.
                return 2;
            }
        }
        double xlrd = -1;
        for (int k = 0; k < kRuns; ++k) {
            const double s = XlrdLoadSeconds(book.string());
            if (s >= 0 && (xlrd < 0 || s < xlrd)) xlrd = s;
        }
        for (bool layout1C : {true, false}) {
            const fs::path out = work / "out";
            Measure m;
            for (int k = 0; k < kRuns; ++k) {
                // Each run starts with an empty folder, so no run meets the output of the one
                // before it.
                fs::remove_all(out);
                fs::create_directories(out);
                const Measure run = ConvertInChild(book.string(), out, layout1C);
                if (!run.saved) {
                    std::fprintf(stderr, "conversion of %s did not save the file\n", book.c_str());
                    return 2;
                }
                // The time kept is the lowest of the runs, but the memory kept is the highest
                // peak.
                if (m.seconds < 0 || run.seconds < m.seconds) m.seconds = run.seconds;
                m.peakKiB = std::max(m.peakKiB, run.peakKiB);
            }
            (layout1C ? time1C : timeGeneral)[i] = m.seconds;
            std::printf("%-7d %-8s %10.3f %10.1f %12.3f %12.2f\n", sizes[i], layout1C ? "1c" : "general", m.seconds,
                        m.peakKiB / 1024.0, xlrd, m.seconds / sizes[i] * 1e6);
        }
    }
    // Perfectly flat work per row gives 6.5, so the limit of 7 leaves about 8 % for growth. For
    // example, 0.20 s and 1.36 s give 6.8, which passes.
    const double r1C = time1C[1] / time1C[0];
    const double rGeneral = timeGeneral[1] / timeGeneral[0];
    std::printf("time 65000 / 10000 rows: 1c %.2fx, general %.2fx (rows 6.5x; limit 7x)\n", r1C, rGeneral);
    return r1C <= 7.0 && rGeneral <= 7.0 ? 0 : 1;
}
