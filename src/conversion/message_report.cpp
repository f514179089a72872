// Report writers: CSV, .xlsx through libxlsxwriter, JSON lines.
#include "conversion/message_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "common/core_error.h"
#include "common/text.h"
#include "common/xlsx_writer_library.h"

namespace quill {

namespace {

namespace fs = std::filesystem;

// The fields of a record in the order of the report's columns.
std::array<const std::string*, 7> FieldsOf(const MessageRecord& r, const std::string& severity) {
    // The array holds pointers, so the record and the severity text must outlive it. Callers
    // therefore keep the result of SeverityText in a named string.
    return {&severity, &r.rowNumberText, &r.sheet, &r.cell, &r.column, &r.field, &r.message};
}

// Valid UTF-8 that XML can carry: invalid bytes become U+FFFD, control
// characters other than tab, line feed and carriage return become spaces.
std::string CleanText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // The loop has no step of its own: NextCodePoint moves `pos` past what it read.
    for (size_t pos = 0; pos < s.size();) {
        char32_t cp = NextCodePoint(s, pos);
        if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF) cp = U' ';
        AppendUtf8(out, cp);
    }
    return out;
}

// A spreadsheet takes a field that begins with one of these for a formula;
// a leading apostrophe keeps it text.
bool LooksLikeFormula(const std::string& s) {
    return !s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t' || s[0] == '\r');
}

// The steps depend on their order: the apostrophe goes in before the quoting, so it ends up inside
// the quotes, and "=1;2" becomes "'=1;2" within them. A value such as -5 gets the apostrophe too.
std::string CsvField(const std::string& raw) {
    std::string s = CleanText(raw);
    if (LooksLikeFormula(s)) s.insert(0, "'");
    if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        // A quote inside a quoted field is doubled, which is how CSV tells it from the closing
        // one.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

void AppendJsonString(std::string& out, const std::string& raw) {
    out += '"';
    // CleanText has already turned the other control characters into spaces, so line feed,
    // carriage return and tab are the only ones left to escape. Bytes of multibyte characters pass
    // through unchanged, and the output stays UTF-8.
    for (unsigned char c : CleanText(raw)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += static_cast<char>(c);
        }
    }
    out += '"';
}

// A name beside the target for writing the report before it is renamed into place.
fs::path TemporaryBeside(const fs::path& target) {
    // The random part keeps two runs writing the same report from sharing a temporary file:
    // "report.csv" gives a name like ".report.csv.1a2b3c4d.tmp". Staying in the target's folder
    // lets the rename work within one file system.
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

// Excel's limits: characters in a cell, rows in a sheet.
constexpr size_t kCellTextLimit = 32767;
constexpr size_t kSheetRowLimit = 1048576;

std::string FitCell(const std::string& raw) {
    std::string s = CleanText(raw);
    if (CodePointLength(s) <= kCellTextLimit) return s;
    std::string out;
    size_t pos = 0;
    // Copies at most 32766 characters, so the ellipsis brings the text to exactly 32767. Going by
    // code points keeps a multibyte character from being cut in half.
    for (size_t n = 0; n + 1 < kCellTextLimit && pos < s.size(); ++n) AppendUtf8(out, NextCodePoint(s, pos));
    return out + "…";
}

// Writes the workbook to `file`; messages name `path`, the report as asked for.
void WriteXlsx(const std::string& file, const std::string& path, const std::vector<MessageRecord>& records) {
    // A target libxlsxwriter cannot create is refused here, before it
    // complains on stderr.
    if (!std::ofstream(file, std::ios::binary | std::ios::trunc))
        throw EReportError("Не удалось создать файл отчета \"" + path + "\".");
    // The lambda is called at once so that the reference can be bound inside a try block; a
    // library that cannot be had becomes a report error naming the requested path.
    const XlsxWriterLibrary& lxw = [&]() -> const XlsxWriterLibrary& {
        try {
            return XlsxWriter();
        } catch (const ECoreError& e) {
            throw EReportError("Не удалось создать файл отчета \"" + path + "\": " + e.what() + ".");
        }
    }();
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory, so the cells have to be
    // written row by row from the top, as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = lxw.workbookNewOpt(file.c_str(), &options);
    if (!book) throw EReportError("Не удалось создать файл отчета \"" + path + "\".");
    lxw_worksheet* sheet = lxw.workbookAddWorksheet(book, "Сообщения");
    lxw_format* bold = lxw.workbookAddFormat(book);
    lxw.formatSetBold(bold);

    const auto& titles = ReportColumnTitles();
    std::vector<size_t> widths(titles.size());
    for (size_t c = 0; c < titles.size(); ++c) widths[c] = CodePointLength(titles[c]);
    // The title row takes one of the sheet's rows, which leaves 1048575 for records; later records
    // are not written to the workbook.
    const size_t rows = std::min(records.size(), kSheetRowLimit - 1);
    for (size_t i = 0; i < rows; ++i) {
        const std::string severity = SeverityText(records[i].severity);
        const auto fields = FieldsOf(records[i], severity);
        // Each column is as wide as its longest text, but a record's text counts for at most 120
        // characters: a message of 200 gives a width of 122 with the margin.
        for (size_t c = 0; c < fields.size(); ++c)
            widths[c] = std::max(widths[c], std::min<size_t>(CodePointLength(*fields[c]), 120));
    }
    for (size_t c = 0; c < widths.size(); ++c)
        lxw.worksheetSetColumn(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                               static_cast<double>(widths[c]) + 2, nullptr);
    lxw.worksheetFreezePanes(sheet, 1, 0);
    // The title is row 0, so the last row of the filter equals the number of records: 3 records
    // give rows 0 to 3.
    lxw.worksheetAutofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows), static_cast<lxw_col_t>(titles.size() - 1));

    // The first error ends all the writing loops, since each tests it, and is kept for the message
    // after closing.
    lxw_error error = LXW_NO_ERROR;
    for (size_t c = 0; c < titles.size() && !error; ++c)
        error = lxw.worksheetWriteString(sheet, 0, static_cast<lxw_col_t>(c), titles[c].c_str(), bold);
    for (size_t i = 0; i < rows && !error; ++i) {
        const std::string severity = SeverityText(records[i].severity);
        const auto fields = FieldsOf(records[i], severity);
        for (size_t c = 0; c < fields.size() && !error; ++c) {
            if (fields[c]->empty()) continue;
            error = lxw.worksheetWriteString(sheet, static_cast<lxw_row_t>(i + 1), static_cast<lxw_col_t>(c),
                                             FitCell(*fields[c]).c_str(), nullptr);
        }
    }
    // The workbook is closed even after a write error, because closing is also what frees it. The
    // write error, being the earlier one, is reported before the closing error.
    const lxw_error closed = lxw.workbookClose(book);
    if (error || closed)
        throw EReportError("Не удалось записать файл отчета \"" + path + "\": " + lxw.strerror(error ? error : closed));
}

}  // namespace

// The length test keeps the subtraction from wrapping on short paths. JsonLines is never returned,
// so a path ending in ".json" gives CSV.
ReportFormat ReportFormatOf(const std::string& path) {
    const std::string lower = LowerCase(path);
    return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".xlsx") == 0 ? ReportFormat::Xlsx
                                                                                 : ReportFormat::Csv;
}

const std::vector<std::string>& ReportColumnTitles() {
    // Titles and values are matched by position, so this order must stay that of FieldsOf.
    static const std::vector<std::string> titles = {"Вид", "№ строки", "Лист", "Ячейка", "Графа", "Поле", "Сообщение"};
    return titles;
}

void WriteCsvReport(std::ostream& out, const std::vector<MessageRecord>& records) {
    // The mark lets Excel recognize UTF-8 instead of reading the file in the local code page,
    // which would garble the Cyrillic.
    out << "\xEF\xBB\xBF";
    // Generic because the titles come as a vector of pointers and a record's fields as an array.
    const auto writeRow = [&](const auto& fields) {
        for (size_t c = 0; c < fields.size(); ++c) out << (c ? ";" : "") << CsvField(*fields[c]);
        out << "\r\n";
    };
    std::vector<const std::string*> titles;
    for (const std::string& t : ReportColumnTitles()) titles.push_back(&t);
    writeRow(titles);
    for (const MessageRecord& r : records) {
        const std::string severity = SeverityText(r.severity);
        writeRow(FieldsOf(r, severity));
    }
}

std::string JsonLine(const MessageRecord& r) {
    std::string out = "{";
    const std::pair<const char*, const std::string*> fields[] = {
        {"row", &r.rowNumberText}, {"sheet", &r.sheet},         {"cell", &r.cell},      {"column", &r.column},
        {"field", &r.field},       {"attribute", &r.attribute}, {"message", &r.message}};
    out += "\"severity\":\"";
    // The severity goes in without escaping, so its texts must hold no quotes or backslashes.
    out += SeverityText(r.severity);
    out += '"';
    // Empty values are written as empty strings, so every line has the same eight keys.
    for (const auto& [key, value] : fields) {
        out += ",\"";
        out += key;
        out += "\":";
        AppendJsonString(out, *value);
    }
    return out + "}";
}

void WriteJsonLinesReport(std::ostream& out, const std::vector<MessageRecord>& records) {
    // Line feeds inside values are escaped by JsonLine, so one record always takes one line.
    for (const MessageRecord& r : records) out << JsonLine(r) << '\n';
}

void WriteReportFile(const std::string& path, const std::vector<MessageRecord>& records) {
    const fs::path target(path);
    const fs::path temporary = TemporaryBeside(target);
    try {
        // The format is chosen from the requested path, as the temporary name ends in ".tmp".
        if (ReportFormatOf(path) == ReportFormat::Xlsx) {
            WriteXlsx(temporary.string(), path, records);
        } else {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out) throw EReportError("Не удалось создать файл отчета \"" + path + "\".");
            WriteCsvReport(out, records);
            // Buffered data may fail only when flushed, so the stream is closed before its state
            // is tested; a full disk is then noticed before the rename.
            out.close();
            if (!out) throw EReportError("Не удалось записать файл отчета \"" + path + "\".");
        }
        std::error_code ec;
        fs::rename(temporary, target, ec);
        if (ec) throw EReportError("Не удалось записать файл отчета \"" + path + "\": " + ec.message());
    } catch (...) {
        // The removal's own error is dropped so that the original exception reaches the caller.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace quill
