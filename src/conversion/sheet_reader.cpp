// Header search, data rows and the numbering checks over a cell source.
#include "conversion/sheet_reader.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "common/platform.h"
#include "common/text.h"
#include "conversion/cell_address.h"
#include "conversion/sheet_choice.h"
#include "workbook/file_kind.h"

namespace quill {

namespace {

// Search ranges and reading rules of one kind of source, in its own numbering.
struct SourceRules {
    int firstRow, lastRow;        // rows searched for the cell "1"
    int firstColumn, lastColumn;  // columns searched for the cell "1"
    bool automation;
};

constexpr int kHeaderOffsets = 300;  // how far right of "1" the other numbers may stand
constexpr int kMergeLimit = 100;     // highest column a merged header area may add
constexpr int kGapRows = 1000;       // rows looked at below the last data row
constexpr int kCheckRows = 1024;     // data rows between two looks at the stop token

SourceRules RulesOf(CellSourceKind kind) {
    if (kind == CellSourceKind::Automation) return {1, 30, 1, 10, true};
    return {0, 1000, 0, 250, false};
}

// The progress lines of the automation rules: what is counted, and how many.
std::string HeaderProgressLine(int columns) { return "Столбцов заголовка: " + std::to_string(columns); }
std::string RowProgressLine(size_t rows) { return "Строк прочитано: " + std::to_string(rows); }

// A numbering error as a finding with the cell of the row number it concerns.
void Finding(MessageLog& log, CellSource& source, const SourceRules& rules, int row, int column,
             const std::string& line) {
    const int base = rules.automation ? 1 : 0;
    MessageRecord record;
    record.sheet = source.SheetName();
    record.cell = CellAddress(row - base, column - base);
    record.column = "1";
    record.message = line;
    log.AppendRecord(record);
}

// Closes the source on every way out of the reading.
class SourceCloser {
public:
    explicit SourceCloser(CellSource& source) : source_(source) {}
    ~SourceCloser() {
        try {
            source_.Close();
        } catch (...) {
        }
    }
    SourceCloser(const SourceCloser&) = delete;
    SourceCloser& operator=(const SourceCloser&) = delete;

private:
    CellSource& source_;
};

// Header search; returns the header row, or -1 when no complete header exists.
int FindHeader(CellSource& source, const SourceRules& rules, TXMLFields& fields, MessageLog& log,
               ProgressSink& progress, const std::stop_token& stop) {
    const int count = static_cast<int>(fields.size());
    for (int r = rules.firstRow; r <= rules.lastRow; ++r) {
        ThrowIfStopRequested(stop);
        for (int c = rules.firstColumn; c <= rules.lastColumn; ++c) {
            if (!HeaderMatches(source.CellText(r, c), 0, source.Kind())) continue;
            for (auto& f : fields) f.Columns.clear();
            fields[0].Columns.push_back(c);
            int k = 1;
            if (rules.automation) log.Append(HeaderProgressLine(1));
            for (int d = 1; d <= kHeaderOffsets && k < count; ++d) {
                const int x = c + d;
                if (!HeaderMatches(source.CellText(r, x), static_cast<size_t>(k), source.Kind())) continue;
                ++k;
                if (rules.automation) {
                    log.ReplaceLast(HeaderProgressLine(k));
                    progress.SetPosition(k);
                }
                TXMLField& matched = fields[k - 1];
                matched.Columns.push_back(x);
                if (source.IsMerged(r, x)) {
                    for (int y = x + 1; y <= kMergeLimit; ++y) {
                        if (!source.IsMerged(r, y) || !IsBlank(source.CellText(r, y))) break;
                        matched.Columns.push_back(y);
                    }
                }
            }
            if (k == count) return r;
        }
    }
    return -1;
}

// A row-number cell without a single digit ("Всего", "Итого:") is the
// book's own totals row: the data rows end above it, without an error.
bool EndsDataRows(std::string_view rowNumberText) {
    return std::none_of(rowNumberText.begin(), rowNumberText.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits, and at most a point after them ("3."), as the workbook source reads
// row numbers; what the gap check counts as a cut-off row.
bool IsRowNumberShape(const std::string& text) {
    std::string t = Trim(text);
    if (!t.empty() && t.back() == '.') t.pop_back();
    return IsAllDigits(t);
}

constexpr int kTotalsRows = 10;  // rows looked at below the data for the book's "Всего"

// The book's own totals row: the first of the rows just below the data in
// which a cell of the map's columns starts with "Всего".
void FindTotalsRow(CellSource& source, int lastDataRow, const TXMLFields& fields, SheetPlace& place) {
    const std::string total = UpperCase("Всего");
    for (int q = lastDataRow + 1; q <= lastDataRow + kTotalsRows; ++q) {
        bool found = false;
        for (const TXMLField& f : fields) {
            for (int c : f.Columns)
                if (UpperCase(Trim(source.DataText(q, c))).rfind(total, 0) == 0) found = true;
        }
        if (!found) continue;
        place.totalsRow = q - place.columnBase;
        place.totals.clear();
        for (const TXMLField& f : fields) place.totals.push_back(Trim(source.DataText(q, f.Columns.front())));
        return;
    }
}

// A field's value in sheet row r, trimmed, the pieces of a field over
// several columns joined by ";", appended to its column; `cursor` is the
// reading thread's place in the sheet, `value` and `buffer` its room.
void AppendFieldValue(CellSource& source, TXMLField& field, int r, uint32_t& cursor, std::string& value,
                      std::string& buffer) {
    TextColumn& column = field.StrValues;
    const std::vector<int>& columns = field.Columns;
    // Trimmed as views: a value of one column goes in without a copy.
    const std::string_view text = source.SharedDataText(r, columns.front(), cursor, buffer);
    if (columns.size() == 1) {
        column.push_back(TrimmedView(text));
        return;
    }
    value.assign(TrimmedView(text));
    for (size_t k = 1; k < columns.size(); ++k) {
        const std::string_view piece = source.SharedDataText(r, columns[k], cursor, buffer);
        const std::string_view u = TrimmedView(piece);
        // An empty piece joins nothing: "123;" would fail the checks of a valid book.
        if (u.empty()) continue;
        value += ';';
        value += u;
    }
    column.push_back(value);
}

constexpr int kRowsForTwoThreads = 8192;  // fewer rows are read on one thread

// The values of sheet rows [first, end) appended to the fields. A source
// that may be read on several threads is read a field at a time on two, the
// fields taken in turn as each thread finishes one: every column is filled
// row by row by one thread, as reading row after row fills it.
void ReadValues(CellSource& source, TXMLFields& fields, int first, int end, const std::stop_token& stop) {
    if (!source.SharedReading() || end - first < kRowsForTwoThreads) {
        uint32_t cursor = 0;
        std::string value, buffer;
        for (int r = first; r < end; ++r) {
            if (r % kCheckRows == 0) ThrowIfStopRequested(stop);
            for (TXMLField& field : fields) AppendFieldValue(source, field, r, cursor, value, buffer);
        }
        return;
    }
    source.PrepareSharedReading(first, end);
    std::atomic<size_t> nextField = 0;
    std::atomic<bool> failed = false;  // the other thread stopped with an error
    // A field whose columns hold nothing in the sheet is empty in every row.
    std::vector<bool> blank(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        blank[i] = std::none_of(fields[i].Columns.begin(), fields[i].Columns.end(),
                                [&](int c) { return source.ColumnMayHoldValues(c); });
    const auto readFields = [&] {
        uint32_t cursor = 0;
        std::string value, buffer;
        for (size_t i; (i = nextField++) < fields.size();) {
            if (blank[i]) {
                fields[i].StrValues.push_back_empty(static_cast<size_t>(end - first));
                continue;
            }
            for (int r = first; r < end; ++r) {
                if (r % kCheckRows == 0) {
                    if (failed) return;
                    ThrowIfStopRequested(stop);
                }
                AppendFieldValue(source, fields[i], r, cursor, value, buffer);
            }
        }
    };
    std::exception_ptr helperFailure;
    {
        std::jthread helper([&] {
            try {
                readFields();
            } catch (...) {
                helperFailure = std::current_exception();
                failed = true;
            }
        });
        try {
            readFields();
        } catch (...) {
            failed = true;
            throw;  // once the helper has stopped: its destructor waits for it
        }
    }
    if (helperFailure) std::rethrow_exception(helperFailure);
}

}  // namespace

bool UseAutomation(const ConversionOptions& options) {
    if (options.Layout1C) return true;
    const std::string lower = LowerCase(options.SourcePath);
    return platform::IsExistingFile(options.SourcePath) &&
           (lower.find(".xlsx") != std::string::npos || lower.find(".ods") != std::string::npos);
}

bool ReadSheet(CellSource& source, const std::string& path, TXMLFields& fields, RunContext& context,
               SheetPlace* place) {
    MessageLog& log = context.log;
    ProgressSink& progress = context.progress;
    SourceCloser closer(source);
    const SourceRules rules = RulesOf(source.Kind());
    const std::string trimmed = Trim(path);
    source.WatchLoading(&progress, context.stop);
    try {
        source.Open(trimmed);
    } catch (const MissingSheetError&) {
        throw;  // a wrong entry, not a file that cannot be opened
    } catch (const std::exception& e) {
        context.prompts.ShowMessage("Внимание", PromptIcon::Information,
                                    "Невозможно открыть файл \"" + trimmed + "\".\r\n" +
                                        "Возможно он используется или открыт в другой программе.");
        // The box's text is the same for every failure; the log says which it was.
        if (const std::string reason = OpenFailureReason(trimmed, &e); !reason.empty())
            context.log.Append("Причина: " + reason);
        return false;
    }
    ThrowIfStopRequested(context.stop);
    progress.SetPhase(RunPhase::SearchingHeader);
    if (rules.automation) {
        progress.SetMax(static_cast<int64_t>(fields.size()));
        progress.SetPosition(0);
        log.Append("Пожалуйста, подождите... чтение файла");
    }

    int r = FindHeader(source, rules, fields, log, progress, context.stop);
    if (r < 0) return false;

    progress.SetPhase(RunPhase::FillingData);
    const int c0 = fields[0].Columns.front();
    if (place) {
        const int base = rules.automation ? 1 : 0;
        place->sheetName = source.SheetName();
        place->firstDataRow = r + 1 - base;
        place->columnBase = base;
    }
    if (rules.automation) {
        log.Append("Заполнение данными...");
        log.Append(RowProgressLine(0));
    }
    // The data rows and their numbering first, then their values: the
    // findings come before any value is read, and the values of a long book
    // are read on two threads.
    const int firstDataRow = r + 1;
    size_t rows = 0;
    std::string previous;  // the row number of the row above
    for (;;) {
        std::string t = source.CellText(r + 1, c0);
        if (t.empty()) break;
        if (rules.automation && !IsAllDigits(t)) break;
        if (EndsDataRows(t)) break;
        ++r;
        if (r % kCheckRows == 0) ThrowIfStopRequested(context.stop);
        ++rows;
        const bool duplicate = rows > 1 && t == previous;
        // The count is shown every few rows and where the rows end: a line
        // per row cost more than the check itself.
        if (rules.automation && (duplicate || rows % kCheckRows == 0)) log.ReplaceLast(RowProgressLine(rows));
        if (duplicate) {
            Finding(log, source, rules, r, c0,
                    "В исходном файле имеются строчки с одинаковым номером. Исправьте, пожалуйста, и запустите "
                    "формирование заново.");
            return false;
        }
        previous = std::move(t);
    }
    if (rules.automation && rows % kCheckRows != 0) log.ReplaceLast(RowProgressLine(rows));
    ReadValues(source, fields, firstDataRow, r + 1, context.stop);

    // A numbered row further down means rows were cut off by a gap (or, with
    // the automation rules, by a row number that is not digits alone): report
    // it rather than convert part of the book. Only a text shaped like a row
    // number counts, so totals and signatures below the table do not.
    for (int q = r + 1; q <= r + kGapRows; ++q) {
        const std::string t = source.CellText(q, c0);
        if (rules.automation ? !IsAllDigits(Trim(t)) : !IsRowNumberShape(t)) continue;
        const int sheetRow = rules.automation ? r : r + 1;
        Finding(log, source, rules, q, c0,
                "В исходном файле имеется разрыв в нумерации графы \"№ п/п\" после строки " + std::to_string(sheetRow) +
                    ". Исправьте, пожалуйста и запустите формирование заново.");
        return false;
    }
    if (place && !fields[0].StrValues.empty()) FindTotalsRow(source, r, fields, *place);
    return !fields[0].StrValues.empty();
}

}  // namespace quill
