// quillbook-cli batch: converts the books of a list as `convert` would, a
// thread per book up to --jobs at a time. Each book's log goes to
// "<book file name>.log" beside its XML file; one summary line per book and a
// total follow. A book that fails never stops the others. SIGINT or SIGTERM
// cancels the books under way and leaves the rest out; no file is partial
// (the XML files and the logs appear whole or not at all).

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include "cli/commands.h"
#include "common/platform.h"
#include "conversion/batch_list.h"
#include "conversion/conversion_run.h"

namespace quill::cli {
namespace {

namespace fs = std::filesystem;

// The Russian half and the English half say the same, so a change to an option, a list field or an
// exit status has to go into both.
const char* kBatchHelp =
    R"(Использование: quillbook-cli batch СПИСОК.csv --out КАТАЛОГ [--jobs N]

Преобразует книги продаж из списка так же, как convert, по книге на поток
(одновременно не более N, по умолчанию - по числу процессоров). Список - текст
UTF-8, поля через ";", первая строка - заголовок: file;inn;kpp;mri;ifns и по
желанию type;layout;divider;corr;force (значения как у параметров convert;
force: 1 или 0). Путь к книге считается от каталога списка.

Журнал каждой книги записывается в КАТАЛОГ под именем "<имя файла книги>.log",
XML-файлы - туда же. Для каждой книги выводится строка: файл; итог; имя
XML-файла; ошибок; предупреждений; в конце - итог. Ошибка одной книги не
останавливает остальные. Ctrl+C (SIGINT) или SIGTERM прерывает книги в работе
и оставляет остальные: их файлы не сохраняются. Код завершения - худший из
кодов книг (как у convert: 0, 1, 2, 3, 4 - прервано); 2 - неверные параметры
или список.

Usage: quillbook-cli batch LIST.csv --out DIR [--jobs N]

Converts the books of a list as convert would, a thread per book (at most N at
a time, by default the number of cores). The list is UTF-8 text, ";" between
fields, a header line first: file;inn;kpp;mri;ifns and optionally
type;layout;divider;corr;force. Each book's log goes to DIR as
"<book file name>.log", beside its XML file. One line per book (file; outcome;
XML file; errors; warnings) and a total are printed. Ctrl+C (SIGINT) or
SIGTERM cancels the books under way and leaves the rest; none of their files
is saved. The exit status is the worst of the books' (as convert's: 0, 1, 2,
3, 4 interrupted); 2 for bad arguments or a bad list.
)";

// A book's log in a file: each line once, when it is final; records counted
// by severity.
class FileLog : public MessageLog {
public:
    explicit FileLog(std::ostream& out) : out_(out) {}
    // Nothing already written is taken back; clearing only closes the line in hand.
    void Clear() override { Flush(); }
    // Holds the new line back instead of writing it, because ReplaceLast and AppendToLast may
    // still change it; the line before it is final now and goes out first. Append("Row 1"),
    // ReplaceLast("Row 2"), Append("Done") and Flush leave "Row 2" and "Done" in the file.
    void Append(const std::string& line) override {
        Flush();
        pending_ = line;
        open_ = true;
    }
    void ReplaceLast(const std::string& line) override {
        // With no line open there is nothing left to replace, so the text starts a line of its own
        // and the one already written stays.
        if (!open_) return Append(line);
        pending_ = line;
    }
    void AppendToLast(const std::string& text) override {
        if (!open_) return Append(text);
        pending_ += text;
    }
    void AppendRecord(const MessageRecord& record) override {
        // Any severity other than Warning counts as an error. ConvertBook falls back on these two
        // counters when the run throws before it hands over counts of its own.
        ++(record.severity == MessageSeverity::Warning ? warnings : errors);
        Append(record.message);
    }
    // Writes the held line and closes it; a second call in a row does nothing. The last line of a
    // log has no successor to push it out, so this must be called before the file is committed.
    void Flush() {
        if (!open_) return;
        std::string line = pending_;
        // Windows line ends inside a message become plain ones: "a\r\nb" is written as "a\nb". The
        // search starts again after each erasure, so "\r\r\n" loses both carriage returns.
        for (size_t p; (p = line.find("\r\n")) != std::string::npos;) line.erase(p, 1);
        out_ << line << "\n";
        open_ = false;
    }
    size_t errors = 0, warnings = 0;

private:
    std::ostream& out_;
    std::string pending_;
    bool open_ = false;
};

// Turns a message box into a log entry, "caption: text", in order with the other lines; the icon
// is dropped. It goes through Append and not AppendRecord, so a message box does not move the
// error and warning counters.
class FilePrompts : public Prompts {
public:
    explicit FilePrompts(FileLog& log) : log_(log) {}
    void ShowMessage(const std::string& caption, PromptIcon, const std::string& text) override {
        log_.Append(caption + ": " + text);
    }

private:
    FileLog& log_;
};

// What the summary prints for one book. A book that no worker takes up keeps these initial values
// and is listed as "прервано" with zero counts.
struct BookResult {
    int status = kExitFailure;
    std::string outcome = "прервано";
    std::string xml;
    size_t errors = 0, warnings = 0;
    bool done = false;
};

// Runs on a worker thread with a log, prompts and progress of its own. The inner try turns a
// failed conversion into a log line and still keeps the log; the outer one handles the log file
// itself failing or being stopped.
BookResult ConvertBook(const TBatchBook& book, const std::string& logPath, std::stop_token stop) {
    BookResult result;
    try {
        // The log appears under its name only when the book is done; a
        // cancelled book leaves none.
        platform::AtomicFile file(logPath, stop);
        FileLog log(file.Out());
        FilePrompts prompts(log);
        NullProgress progress;
        RunContext context{log, progress, prompts, stop, {}, {}};
        TXMLFields fields;
        bool counted = false;
        try {
            const ConversionResult r = RunConversion(book.Entries, fields, context);
            // The run's own counts: the log's records also hold messages
            // about no row (a book not found), which the document does not count.
            counted = true;
            result.errors = static_cast<size_t>(r.errors);
            result.warnings = static_cast<size_t>(r.warnings);
            switch (r.outcome) {
            case ConversionOutcome::InputRejected:
                // The summary line has no column for the reason of a refusal, so the log is where
                // the user finds it.
                log.Append(r.failure->message);
                result.status = kExitUsage;
                result.outcome = "неверные параметры";
                break;
            case ConversionOutcome::Saved:
                result.status = kExitOk;
                result.outcome = "сохранен";
                result.xml = fs::path(r.fileName).filename().string();
                break;
            case ConversionOutcome::NotSaved:
                result.status = kExitNotOk;
                result.outcome = "не сохранен";
                break;
            case ConversionOutcome::ReadFailed:
                result.status = kExitNotOk;
                result.outcome = "книга не прочитана";
                break;
            case ConversionOutcome::Cancelled:
                result.status = kExitCancelled;
                result.outcome = "прервано";
                break;
            }
        } catch (const std::exception& e) {
            log.Append(e.what());
            result.status = kExitFailure;
            result.outcome = "сбой";
        }
        log.Flush();
        // True only when RunConversion threw: the flag is set as soon as it returns. The records
        // logged up to that point are then the only counts there are.
        if (!counted) {
            result.errors = log.errors;
            result.warnings = log.warnings;
        }
        // Must follow Flush, or the log would appear under its name without its last line.
        file.Commit();
    } catch (const platform::FileError&) {
        // A log that cannot be written overrides the outcome the conversion had, so the book does
        // not count as saved in the total.
        result.status = kExitFailure;
        result.outcome = "журнал не записан";
        return result;
    } catch (const platform::WriteStopped&) {
        return result;  // "прервано"
    }
    result.done = true;
    return result;
}

int Usage(std::ostream& err, const std::string& message) {
    err << "quillbook-cli batch: " << message << "\nquillbook-cli batch --help: справка / help\n";
    return kExitUsage;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string list, outDir;
    // hardware_concurrency may return 0 when the number of cores is unknown, and that would start
    // no thread at all.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kBatchHelp;
            return kExitOk;
        } else if ((a == "--out" || a == "--jobs") && i + 1 < args.size()) {
            // Reached only when a value follows. "--jobs" as the last argument falls through to
            // the next branch, which refuses it because it starts with "-".
            const std::string& v = args[++i];
            if (a == "--out") {
                outDir = v;
            } else {
                char* end = nullptr;
                const long n = std::strtol(v.c_str(), &end, 10);
                // *end is not zero when something follows the digits, so "4x" is refused. A number
                // too large for long comes back as the largest long and fails the upper limit.
                if (v.empty() || *end || n < 1 || n > 256)
                    return Usage(err, "--jobs: число от 1 до 256 / a number 1..256");
                jobs = static_cast<unsigned>(n);
            }
        } else if (a.empty() || a[0] == '-' || !list.empty()) {
            // Also refuses a second list: only one argument without a dash is accepted.
            return Usage(err, "неверный аргумент / bad argument: " + a);
        } else {
            list = a;
        }
    }
    if (list.empty() || outDir.empty()) return Usage(err, "нужны СПИСОК и --out / LIST and --out are required");
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as no directory instead
    // of throwing.
    if (!fs::is_directory(outDir, ec)) return Usage(err, "каталог не существует / no such directory: " + outDir);

    std::vector<TBatchBook> books;
    try {
        books = ReadBatchList(list, outDir);
    } catch (const EBatchListError& e) {
        err << e.what() << "\n";
        return kExitUsage;
    }
    // Each log is named after its book; a name taken twice gets the line number.
    std::map<std::string, int> nameCount;
    for (const auto& b : books) ++nameCount[fs::path(b.Entries.sourcePath).filename().string()];
    std::vector<std::string> logPaths;
    for (const auto& b : books) {
        const std::string name = fs::path(b.Entries.sourcePath).filename().string();
        const std::string stem = nameCount[name] > 1 ? name + "-" + std::to_string(b.Line) : name;
        logPaths.push_back((fs::path(outDir) / (stem + ".log")).string());
    }

    // SIGINT and SIGTERM cancel the books under way and the rest (a second
    // signal ends the process at once, leaving no partial file either).
    std::stop_source interrupt;
    // Sized before the threads start and not resized while they run. Each worker writes only the
    // elements whose index it took, so no lock is needed.
    std::vector<BookResult> results(books.size());
    {
        const platform::StopOnSignals signals(interrupt, kExitCancelled);
        std::atomic<size_t> next{0};
        const auto worker = [&] {
            // The stop is checked before an index is taken, so no further book is begun after a
            // signal. The atomic next++ gives each index to one worker; a worker that draws an
            // index past the end leaves the loop.
            for (size_t i; !interrupt.stop_requested() && (i = next++) < books.size();)
                results[i] = ConvertBook(books[i], logPaths[i], interrupt.get_token());
        };
        std::vector<std::thread> threads;
        // Never more threads than books: --jobs 8 with a list of 3 starts 3.
        for (unsigned t = 0; t < std::min<size_t>(jobs, books.size()); ++t) threads.emplace_back(worker);
        for (auto& t : threads) t.join();
    }

    int worst = kExitOk;
    size_t saved = 0, errors = 0, warnings = 0;
    out << "файл;итог;XML-файл;ошибок;предупреждений\n";
    // Printed after all threads have joined, so the lines follow the order of the list and not the
    // order in which the books finished.
    for (size_t i = 0; i < books.size(); ++i) {
        const BookResult& r = results[i];
        out << books[i].Entries.sourcePath << ';' << r.outcome << ';' << r.xml << ';' << r.errors << ';' << r.warnings
            << '\n';
        // Relies on a larger exit status being the worse one: books ending with 0, 1 and 3 make
        // the command return 3.
        worst = std::max(worst, r.status);
        saved += r.status == kExitOk;
        errors += r.errors;
        warnings += r.warnings;
    }
    out << "Итого: книг " << books.size() << ", сохранено " << saved << ", ошибок " << errors << ", предупреждений "
        << warnings << (interrupt.stop_requested() ? ", прервано" : "") << "\n";
    return worst;
}

}  // namespace quill::cli
