// quillbook-cli convert: converts a sales book from a workbook into the tax
// service's XML file. Every option stands for an entry of the main window;
// the checks, the reading and the conversion are the core's, so the command
// line and the window give the same answer for the same inputs.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>

#include "cli/commands.h"
#include "cli/password_input.h"
#include "common/platform.h"
#include "common/report_log.h"
#include "common/text.h"
#include "conversion/conversion_run.h"
#include "conversion/entry_limits.h"
#include "conversion/message_report.h"
#include "document/sales_book.h"

namespace quill::cli {
namespace {

// The exit statuses listed here are those StatusOfResult and WriteReport give, and the options are
// those ParseConvertArguments accepts. A change there has to be carried into both language halves
// of this text.
const char* kConvertHelp =
    R"(Использование: quillbook-cli convert ИСТОЧНИК [ПАРАМЕТРЫ]

Формирует XML-файл книги продаж (раздел 9) или дополнительного листа книги
продаж (раздел 9.1) декларации по НДС, формат 5.08, из книги (.xls, .xlsx или
.ods). Ищет на первом листе (или на листе --sheet) строку заголовка с номерами
граф 1 ... 23, читает
пронумерованные строки под ней, проверяет каждое значение и сохраняет файл,
только если ошибок не найдено (или задан --force).

Quillbook формирует декларацию в формате 5.08. Декларации за налоговые периоды
начиная с 2025 года представляются в более новом формате, который Quillbook
пока не формирует.

Параметры (как поля главного окна):
  --inn ИНН              ИНН организации (обязателен)
  --kpp КПП              КПП (обязателен, если ИНН короче 12 символов)
  --mri КОД              код МРИ (обязателен)
  --ifns КОД             код ИФНС (обязателен)
  --out КАТАЛОГ          каталог назначения (обязателен, должен существовать)
  --type book|additional книга продаж (по умолчанию) или доп. лист книги продаж
  --layout 1c|general    1c (по умолчанию): номер и дата документа в одной
                         ячейке через --divider, ИНН/КПП в одной ячейке через
                         "/"; заголовок ищется в строках 1-30 и столбцах A-J,
                         номера граф сравниваются по цифрам.
                         general: номер и дата, ИНН и КПП - в соседних
                         ячейках под объединенным номером графы; заголовок
                         ищется в строках 1-1001 и столбцах A-IQ, номера граф
                         сравниваются точно (13а и 13б различаются)
  --divider ТЕКСТ        разделитель номера и даты документа (по умолчанию "от")
  --corr N               номер корректировки (по умолчанию 0)
  --last-actual          ранее переданные сведения актуальны
  --force                сформировать файл и при наличии ошибок
  --use-book             учитывать итоги доп. листа из --totals
  --totals "T1;...;T8"   итоги доп. листа через ";": стоимость без НДС по
                         ставкам 20 %, 18 %, 10 %, 0 %; НДС 20 %, 18 %, 10 %;
                         освобождено от налога
  --checks               дополнительные проверки (предупреждения, файл не
                         меняют): контрольные цифры ИНН и шаблон КПП
                         покупателей и посредников, НДС против стоимости по
                         ставке, строка "Всего" книги против итогов
  --report ФАЙЛ|-        отчет по сообщениям с ячейками: .xlsx или CSV
                         (UTF-8, ";"); "-" - строки JSON в stdout вместо журнала
  --validate             проверить сохраненный файл по XSD-схеме
  --sheet N|ИМЯ          читать другой лист, а не первый: имя листа точно как
                         в книге или его номер с 0, как в выводе inspect
                         (если листа с таким именем нет)
  --password-stdin       пароль зашифрованной книги из первой строки stdin
                         (только для .xls)
  --help                 эта справка

Строки журнала проверки выводятся в stdout, сообщения (окна "Внимание") - в
stderr. Код завершения: 0 - файл сохранен; 1 - файл не сформирован (найдены
ошибки, или в файле не найдена книга продаж, или сохраненный файл не прошел
проверку --validate); 2 - неверные параметры или не пройдена проверка полей;
3 - выполнение прервано ошибкой (текст в stderr); 4 - выполнение прервано
сигналом SIGINT (Ctrl+C) или SIGTERM, файл не сохранен; 5 - файл сохранен с
--force при найденных ошибках.

Usage: quillbook-cli convert SOURCE [OPTIONS]

Builds the XML file of the VAT sales book (section 9) or of its additional
sheet (section 9.1), format 5.08, from a workbook (.xls, .xlsx or .ods). It
finds the header row numbering the columns 1 ... 23 on the first sheet (or on
the sheet of --sheet), reads
the numbered rows below it, checks every value and saves the file only when no
error was found (or with --force).

Quillbook writes declaration format 5.08. Declarations for reporting periods
from 2025 on use a newer format, which Quillbook does not write yet.

Options (the entries of the main window):
  --inn INN              taxpayer number of the company (required)
  --kpp KPP              KPP (required unless the INN has 12 characters)
  --mri CODE             inter-district inspectorate code (required)
  --ifns CODE            tax office code (required)
  --out DIR              target directory (required, must exist)
  --type book|additional sales book (default) or its additional sheet
  --layout 1c|general    1c (default): a document's number and date in one cell
                         split at --divider, INN/KPP in one cell split at "/";
                         the header is searched in rows 1-30 and columns A-J,
                         column numbers compared by their digits.
                         general: number and date, INN and KPP in adjacent
                         cells under a merged column number; the header is
                         searched in rows 1-1001 and columns A-IQ, column
                         numbers compared exactly (13а and 13б differ)
  --divider TEXT         text between a document's number and date (default "от")
  --corr N               correction number (default 0)
  --last-actual          the data submitted before is still current
  --force                write the file even when errors were found
  --use-book             take the additional-sheet totals of --totals into account
  --totals "T1;...;T8"   the additional-sheet totals separated by ";": sales
                         without tax at 20 %, 18 %, 10 %, 0 %; tax at 20 %,
                         18 %, 10 %; tax-free sales
  --checks               extra checks (warnings; the file is not changed): the
                         check digits of buyers' and intermediaries' INN, the
                         KPP pattern, tax against base per rate, the book's
                         "Всего" row against the computed totals
  --report FILE|-        a report of the messages with their cells: .xlsx or
                         CSV (UTF-8, ";"); "-" JSON lines on stdout instead
                         of the log
  --validate             validate the saved file against its XSD schema
  --sheet N|NAME         read another sheet than the first: its name exactly
                         as in the workbook, or its index from 0 as inspect
                         lists it (when no sheet has that name)
  --password-stdin       the password of an encrypted workbook from the first
                         line of stdin (.xls only)
  --help                 this help

Log lines go to stdout, message boxes ("Внимание") to stderr. Exit status:
0 the file was saved; 1 it was not (errors found, or no sales book found in the
workbook, or the saved file failed --validate); 2 bad arguments or a failed
input check; 3 the run failed (the error's message on stderr); 4 interrupted by
SIGINT (Ctrl+C) or SIGTERM, nothing saved; 5 the file was saved with --force
although errors were found.
)";

// Works on its own copy. Only the carriage return of a "\r\n" pair is removed, so a lone "\r"
// stays; the repeated search also reduces "\r\r\n" to "\n".
std::string ForConsole(std::string text) {
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
    return text;
}

// The log on the output stream. On a terminal a replaced line is redrawn in
// place; otherwise the last line is held back until it is final, so every
// line is printed once.
class ConsoleLog : public MessageLog {
public:
    // Redrawing is allowed only when the stream really is std::cout on a terminal. A string stream
    // given by a test gets plain lines without escape sequences, even if the test runs in a
    // terminal.
    explicit ConsoleLog(std::ostream& out)
        : out_(out), tty_(&out == &std::cout && platform::StandardOutputIsTerminal()) {}
    // Writes out a line still held back, so the stream must outlive the log.
    ~ConsoleLog() override { Finish(); }
    // What was printed stays on the screen; only the open line is ended.
    void Clear() override { EndLine(); }
    // On a terminal the line appears at once but without its line end, so that it can still be
    // redrawn; EndLine adds the line end. Elsewhere it only waits in pending_: Append("Row 1"),
    // ReplaceLast("Row 2") and Finish print "Row 2" alone.
    void Append(const std::string& line) override {
        EndLine();
        pending_ = line;
        open_ = true;
        if (tty_) out_ << line << std::flush;
    }
    void ReplaceLast(const std::string& line) override {
        // A message box may have ended the line through Finish in the meantime. It can no longer
        // be replaced then, and the text becomes a new line.
        if (!open_) return Append(line);
        pending_ = line;
        // Returns to the first column and clears to the end of the line before writing, so a
        // shorter text leaves no tail of the longer one: "Row 10" replaced by "Done" does not end
        // up as "Done10".
        if (tty_) out_ << "\r\033[K" << line << std::flush;
    }
    void AppendToLast(const std::string& text) override {
        if (!open_) return Append(text);
        // pending_ is kept up to date on a terminal too, although EndLine writes it only
        // elsewhere.
        pending_ += text;
        if (tty_) out_ << text << std::flush;
    }
    // Ends the last line and passes every line on (before a message on
    // stderr, and at the end).
    void Finish() {
        // Flushes without regard to the interval, and the interval is counted anew from here.
        // Calling it with no line open only flushes.
        EndLine();
        out_.flush();
        lastFlush_ = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kFlushEvery = std::chrono::milliseconds(100);

    // Ends the last line. A terminal shows it at once; a file or a pipe gets
    // the lines in blocks, at least every kFlushEvery, rather than one write
    // per line, which cost more than the line for a book with many findings.
    void EndLine() {
        // Makes a repeated call harmless: without this check, Finish followed by the destructor
        // would print an empty line.
        if (!open_) return;
        // A terminal already shows the text, so only the line end is missing there.
        if (!tty_) out_ << pending_;
        out_ << "\n";
        open_ = false;
        pending_.clear();
        if (tty_) {
            out_.flush();
            return;
        }
        // The clock is looked at only when a line ends; no timer runs. After a flush at 0 ms,
        // lines ending at 40 and 80 ms stay in the stream's buffer, the one at 120 ms flushes all
        // three, and the next flush is due from 220 ms.
        const auto now = Clock::now();
        if (now - lastFlush_ >= kFlushEvery) {
            out_.flush();
            lastFlush_ = now;
        }
    }

    std::ostream& out_;
    // Decides in every method whether text goes out at once or is held back, and is fixed at
    // construction.
    bool tty_;
    // True from Append until EndLine. An empty pending_ cannot stand for this, because an empty
    // string is a line too.
    bool open_ = false;
    std::string pending_;
    Clock::time_point lastFlush_ = Clock::now();
};

// Writes message boxes to the error stream. It keeps a reference to the log because the two
// streams often share one terminal and their order has to be kept.
class ConsolePrompts : public Prompts {
public:
    ConsolePrompts(ConsoleLog& log, std::ostream& err) : log_(log), err_(err) {}
    void ShowMessage(const std::string& caption, PromptIcon, const std::string& text) override {
        // Comes first, so that the log lines leading up to the message are out before it, and the
        // message does not land in the middle of an open line.
        log_.Finish();
        err_ << caption << ": " << ForConsole(text) << "\n" << std::flush;
    }

private:
    ConsoleLog& log_;
    std::ostream& err_;
};

// A log that shows nothing (the records are reported instead).
class SilentLog : public MessageLog {
public:
    void Clear() override {}
    void Append(const std::string&) override {}
    void ReplaceLast(const std::string&) override {}
    void AppendToLast(const std::string&) override {}
};

// --corr and --totals: an integer of at least 0; eight numbers, and only
// with --use-book. The message names the option.
std::optional<std::string> CheckNumberOptions(const ConversionEntries& entries, int totalsFields) {
    // An empty number, as from "--corr=", is refused rather than read as 0. A sign is not a digit,
    // so "-1" and "+1" are refused as well.
    const std::string corr = Trim(entries.corrNumber);
    if (corr.empty() || !IsAllDigits(corr))
        return "--corr: номер корректировки - целое число от 0 / the correction number is an integer of at least 0: " +
               entries.corrNumber;
    // Without --totals there is nothing more to check; --use-book alone is accepted.
    if (totalsFields < 0) return std::nullopt;
    if (!entries.useAdditionalTotals) return std::string("--totals: только вместе с --use-book / only with --use-book");
    // Here only too few fields can be found, such as "1;2" with two: the parser has already
    // refused a ninth. Empty fields count, so ";;;;;;;" makes eight.
    if (totalsFields != static_cast<int>(entries.additionalTotals.size()))
        return std::string("--totals: нужно 8 значений через \";\" / eight values separated by \";\"");
    for (const std::string& total : entries.additionalTotals) {
        const std::string t = Trim(total);
        if (t.empty()) continue;  // adds nothing
        // Both results are thrown away; only whether the text can be read as a sum matters here.
        long double value = 0;
        std::string normalized;
        if (!ReadSumCell(t, ".", value, normalized)) return "--totals: не число / not a number: " + total;
    }
    return std::nullopt;
}

// Returns the status so that callers can print and leave in one statement. The int also converts
// to the std::optional<int> that ParseConvertArguments returns.
int UsageError(std::ostream& err, const std::string& message) {
    err << "quillbook-cli convert: " << message << "\n"
        << "quillbook-cli convert --help: справка / help\n";
    return kExitUsage;
}

// The option that sets an entry, for messages.
std::string OptionName(EntryField field) {
    switch (field) {
    case EntryField::SellerInn: return "--inn";
    case EntryField::SellerKpp: return "--kpp";
    case EntryField::MriCode: return "--mri";
    case EntryField::IfnsCode: return "--ifns";
    case EntryField::SourcePath: return "ИСТОЧНИК / SOURCE";
    case EntryField::TargetFolder: return "--out";
    case EntryField::NumDateDivider: return "--divider";
    case EntryField::CorrNumber: return "--corr";
    case EntryField::DataType: return "--type";
    case EntryField::Layout: return "--layout";
    case EntryField::LastActual: return "--last-actual";
    case EntryField::Force: return "--force";
    case EntryField::UseAdditionalTotals: return "--use-book";
    case EntryField::Sheet: return "--sheet";
    // Every field without a case of its own is taken for one of the totals below. A new entry
    // therefore needs its own case, or its message would name --totals.
    default: break;
    }
    // Counts from 1 by the distance from AdditionalTotal1, which itself gives "--totals (1)"; the
    // field two places after it gives "--totals (3)". This needs the totals to stand next to each
    // other and in order in the enumeration.
    const size_t n = static_cast<size_t>(field) - static_cast<size_t>(EntryField::AdditionalTotal1) + 1;
    return "--totals (" + std::to_string(n) + ")";
}

// The limits the window puts on its fields while they are typed, as a check
// of the options.
std::optional<std::string> LimitError(const ConversionEntries& entries) {
    // Only the first field beyond its limit is reported, so a command line with two such values
    // shows them one run after the other.
    const std::optional<EntryField> field = FirstEntryBeyondLimit(entries);
    if (!field) return std::nullopt;
    const EntryLimit& limit = EntryLimitOf(*field);
    const std::string option = OptionName(*field);
    // Length is measured in code points and not in bytes: "от" has 2, though it takes 4 bytes in
    // UTF-8. A maxLength of 0 means no limit of length, and EntryText is then not asked for.
    if (limit.maxLength > 0 && CodePointLength(*EntryText(entries, *field)) > limit.maxLength)
        return option + ": не более " + std::to_string(limit.maxLength) + " символов / at most " +
               std::to_string(limit.maxLength) + " characters";
    // The field is known to break its limit, so when the length is not the reason, a character
    // other than a digit must be.
    return option + ": только цифры / digits only";
}

}  // namespace

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunConvert(args, out, err, std::cin);
}

namespace {

// What the command line asks of a conversion.
struct ConvertArguments {
    // Filled by ParseConvertArguments while it reads, so it may be partly filled when that returns
    // a status. It is to be used only when no status came back.
    ConversionEntries entries;
    std::optional<std::string> report;  // a file, or "-" for JSON lines on stdout
    // Kept beside the entries because the array of totals has a fixed size and cannot tell a field
    // left out from an empty one.
    int totalsFields = -1;              // the fields of --totals; -1 when not given
};

// Reads the arguments into parsed; an exit status when the command ends
// here (--help, a usage error).
std::optional<int> ParseConvertArguments(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                                         std::istream& in, ConvertArguments& parsed) {
    ConversionEntries& entries = parsed.entries;
    std::optional<std::string>& report = parsed.report;
    int& totalsFields = parsed.totalsFields;
    std::optional<std::string> source;
    // The index is also moved on inside the loop, by value(), when an option takes the next
    // argument as its value.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            // Cuts at the first "=" only: "--out=a=b" gives the option "--out" and the value
            // "a=b". Arguments without the two dashes are left whole, so a SOURCE may contain "=".
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        // Call it at most once per option, since each call without an inline value uses up one
        // argument. The next argument is taken whatever it looks like, so "--divider -" works. An
        // empty inline value counts as given: "--divider=" sets an empty divider.
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        // Sets the switch, or returns false and leaves it alone when a value was attached, as in
        // "--force=1".
        const auto flag = [&](bool& target) {
            if (inlineValue) return false;
            target = true;
            return true;
        };
        // Where an option's plain text goes. A branch below must either set this pointer or leave
        // the iteration with continue or return; the code after the chain writes through it
        // without a check.
        std::string* text = nullptr;
        // Takes effect as soon as it is reached, so it needs no SOURCE; a wrong argument standing
        // before it is reported first.
        if (arg == "--help" || arg == "-h") {
            out << kConvertHelp;
            return kExitOk;
        } else if (arg == "--inn") {
            text = &entries.sellerInn;
        } else if (arg == "--kpp") {
            text = &entries.sellerKpp;
        } else if (arg == "--mri") {
            text = &entries.mriCode;
        } else if (arg == "--ifns") {
            text = &entries.ifnsCode;
        } else if (arg == "--out") {
            text = &entries.targetFolder;
        } else if (arg == "--divider") {
            text = &entries.numDateDivider;
        } else if (arg == "--corr") {
            text = &entries.corrNumber;
        } else if (arg == "--type" || arg == "--layout" || arg == "--totals") {
            const auto v = value();
            if (!v) return UsageError(err, "нет значения / missing value: " + arg);
            if (arg == "--type") {
                if (*v != "book" && *v != "additional") return UsageError(err, "--type book|additional");
                entries.dataType = *v == "book" ? 0 : 1;
            } else if (arg == "--layout") {
                if (*v != "1c" && *v != "general") return UsageError(err, "--layout 1c|general");
                entries.layout = *v == "1c" ? Layout::OneC : Layout::General;
            } else {
                size_t n = 0, start = 0;
                // Splits at each ";" and keeps empty fields. "100;;5" gives "100" from position 0,
                // an empty field at position 4 and "5" from position 5, so n ends at 3.
                for (;;) {
                    const size_t semi = v->find(';', start);
                    // Tested before the write, so a ninth field never goes past the array. A ";"
                    // after the eighth value begins a ninth, empty field and is refused too.
                    if (n == entries.additionalTotals.size())
                        return UsageError(err, "--totals: не более 8 / at most 8 values");
                    entries.additionalTotals[n++] =
                        v->substr(start, semi == std::string::npos ? std::string::npos : semi - start);
                    if (semi == std::string::npos) break;
                    start = semi + 1;
                }
                totalsFields = static_cast<int>(n);
            }
            continue;
        } else if (arg == "--last-actual") {
            if (!flag(entries.lastActual)) return UsageError(err, arg + " без значения / takes no value");
            continue;
        } else if (arg == "--force") {
            if (!flag(entries.force)) return UsageError(err, arg + " без значения / takes no value");
            continue;
        } else if (arg == "--use-book") {
            if (!flag(entries.useAdditionalTotals)) return UsageError(err, arg + " без значения / takes no value");
            continue;
        } else if (arg == "--checks") {
            if (!flag(entries.extraChecks)) return UsageError(err, arg + " без значения / takes no value");
            continue;
        } else if (arg == "--validate") {
            if (!flag(entries.validateAfterSave)) return UsageError(err, arg + " без значения / takes no value");
            continue;
        } else if (arg == "--password-stdin") {
            // A throwaway target: flag() is called only for its refusal of an attached value, so a
            // password cannot be passed as "--password-stdin=...".
            bool given = false;
            if (!flag(given)) return UsageError(err, arg + " без значения / takes no value");
            // The line is read from the input during parsing, before the remaining arguments are
            // looked at.
            entries.password = ReadPasswordLine(in);
            continue;
        } else if (arg == "--sheet") {
            const auto v = value();
            // An empty value is refused here, while the plain text options store it and leave the
            // judgement to the later checks.
            if (!v || v->empty()) return UsageError(err, "нет значения / missing value: " + arg);
            entries.sheet = *v;
            continue;
        } else if (arg == "--report") {
            const auto v = value();
            if (!v || v->empty()) return UsageError(err, "нет значения / missing value: " + arg);
            report = *v;
            continue;
        } else if (arg.rfind("--", 0) == 0 || (arg.size() > 1 && arg[0] == '-')) {
            // All known options have been compared by now. A lone "-" is too short for this branch
            // and is taken as the SOURCE.
            return UsageError(err, "неизвестный параметр / unknown option: " + arg);
        } else {
            if (source) return UsageError(err, "лишний аргумент / unexpected argument: " + arg);
            source = arg;
            continue;
        }
        // Common end of the plain text options. When an option is repeated, the last value wins.
        const auto v = value();
        if (!v) return UsageError(err, "нет значения / missing value: " + arg);
        *text = *v;
    }
    if (!source) return UsageError(err, "не указан файл-источник / no SOURCE given");
    entries.sourcePath = *source;
    return std::nullopt;
}

// The exit status of a run that ended with a result.
int StatusOfResult(const ConversionResult& result, std::ostream& err) {
    // Has no default case, so a compiler can warn when an outcome is added to the enumeration and
    // not handled here.
    switch (result.outcome) {
    case ConversionOutcome::InputRejected:
        // The chosen sheet is known wrong only once the book is open: name the option.
        if (result.failure->field == EntryField::Sheet)
            return UsageError(err, OptionName(EntryField::Sheet) + ": " + ForConsole(result.failure->message));
        // A rejected input must carry its failure: it is read without a check.
        err << ForConsole(result.failure->message) << "\n";
        return kExitUsage;
    case ConversionOutcome::Saved:
        // Errors in a saved file come first: 2 errors give 5 whatever the schema says. Without
        // errors, a failed validation gives 1. schemaValid is empty when no validation took place,
        // and that counts as passed.
        return result.errors > 0 ? kExitForced : result.schemaValid.value_or(true) ? kExitOk : kExitNotOk;
    case ConversionOutcome::Cancelled: return kExitCancelled;
    case ConversionOutcome::NotSaved:
    case ConversionOutcome::ReadFailed: return kExitNotOk;
    }
    return kExitFailure;
}

// The report of the run's records: JSON lines on stdout for "-", else a file.
int WriteReport(const std::string& report, const std::vector<MessageRecord>& records, std::ostream& out,
                std::ostream& err, int status) {
    // The status of the conversion passes through unchanged unless the report cannot be written;
    // then 3 takes its place, even if the XML file was saved.
    try {
        if (report == "-")
            WriteJsonLinesReport(out, records);
        else
            WriteReportFile(report, records);
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return kExitFailure;
    }
    return status;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in) {
    ConvertArguments parsed;
    // Tests whether a status is present and not its value: --help returns 0, which still ends the
    // command here.
    if (const auto status = ParseConvertArguments(args, out, err, in, parsed)) return *status;
    const ConversionEntries& entries = parsed.entries;
    const std::optional<std::string>& report = parsed.report;
    // Options whose value is wrong are refused before the book is read.
    if (auto message = CheckNumberOptions(entries, parsed.totalsFields)) return UsageError(err, *message);
    // Runs after the number checks, so a wrong --corr gets the message of CheckNumberOptions
    // first.
    if (const auto error = LimitError(entries)) return UsageError(err, *error);

    // Declared before the objects that refer to it, and therefore destroyed after them. The
    // prompts use it even when the log itself is silent.
    ConsoleLog console(out);
    SilentLog silent;
    ConsolePrompts prompts(console, err);
    // With --report - the records go to stdout as JSON lines instead of the log.
    MessageLog& shown = report && *report == "-" ? static_cast<MessageLog&>(silent) : console;
    // The report is written from this object's records, so the run has to log through it even when
    // nothing is shown.
    ReportingLog log(shown);
    NullProgress progress;
    // Ctrl+C and SIGTERM cancel the run: it stops at its next progress point
    // and leaves nothing in the target folder.
    std::stop_source stop;
    const platform::StopOnSignals signals(stop, kExitCancelled);
    RunContext context{log, progress, prompts, stop.get_token(), {}, {}};
    TXMLFields fields;
    int status = kExitFailure;
    try {
        const ConversionResult result = RunConversion(entries, fields, context);
        // Ends the log before StatusOfResult writes to err, so that the reason follows the last
        // log line.
        console.Finish();
        status = StatusOfResult(result, err);
        // No report is written for a run that was refused or cancelled. Runs that saved nothing
        // because of errors, or could not read the book, go on to the report.
        if (result.outcome == ConversionOutcome::InputRejected || result.outcome == ConversionOutcome::Cancelled)
            return status;
    } catch (const std::exception& e) {
        // A run that threw still goes on to the report below, which then holds the records
        // collected up to that point.
        console.Finish();
        err << e.what() << "\n";
        status = kExitFailure;
    }
    return report ? WriteReport(*report, log.Records(), out, err, status) : status;
}

}  // namespace quill::cli
