// The .xlsx and .csv writers of a table, each writing a temporary file that
// Finish renames into place.
#include "declaration/table_writers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/core_error.h"
#include "common/xlsx_writer_library.h"
#include "declaration/declaration_layout.h"

namespace quill {

namespace {

namespace fs = std::filesystem;

// Folds only the ASCII letters A to Z, independent of locale, so the bytes of a Cyrillic name pass
// through unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A temporary file beside the target: created here, renamed by Commit,
// removed on every other way out.
class TTempFile {
public:
    explicit TTempFile(const std::string& target) : FTarget(target) {
        const fs::path dir = fs::path(target).parent_path();
        // The same folder as the target keeps the later rename on one file system, where it can
        // replace the target in one step. A bare file name has no parent path, so "." stands in
        // for it.
        std::string pattern = ((dir.empty() ? fs::path(".") : dir) / ".quillbook-table-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw ETableWriteError("Невозможно создать файл в каталоге \"" + dir.string() + "\".");
        ::close(fd);
        // mkstemp has replaced the X's in pattern with the real name. FPath is set only now, when
        // there is a file to remove.
        FPath = pattern;
    }
    ~TTempFile() {
        if (!FPath.empty()) std::remove(FPath.c_str());
    }
    const std::string& Path() const { return FPath; }
    // Call it only once the content is complete and closed. An existing target is replaced; if the
    // rename fails, FPath stays set and the destructor still removes the temporary file.
    void Commit() {
        std::error_code ec;
        fs::rename(FPath, FTarget, ec);
        if (ec) throw ETableWriteError("Невозможно сохранить файл \"" + FTarget + "\": " + ec.message() + ".");
        // An empty path tells the destructor that nothing is left to remove.
        FPath.clear();
    }

private:
    std::string FTarget;
    std::string FPath;
};

// One table row as a line of ";"-separated fields, trailing empty cells left out.
void WriteCsvRow(std::ostream& out, const std::vector<TTableCell>& cells) {
    // After the loop, last is one past the last non-empty cell: A, empty, B, empty gives "A;;B". A
    // row with no filled cells becomes a bare line break.
    size_t last = cells.size();
    while (last > 0 && cells[last - 1].Kind == TTableCell::TKind::Empty) --last;
    for (size_t i = 0; i < last; ++i) {
        if (i) out << ';';
        const std::string& t = cells[i].Text;
        // Besides separators, quotes and line breaks, a space at either end forces quoting, so
        // that readers which trim fields keep it.
        const bool quote =
            t.find_first_of(";\"\r\n") != std::string::npos || (!t.empty() && (t.front() == ' ' || t.back() == ' '));
        if (!quote) {
            out << t;
            continue;
        }
        out << '"';
        for (const char c : t) {
            // A quote inside a quoted field is doubled: a"b is written as "a""b".
            if (c == '"') out << '"';
            out << c;
        }
        out << '"';
    }
    out << "\r\n";
}

class TCsvWriter : public TTableFileWriter {
public:
    // A stream that fails to open does not throw here: later writes do nothing and Finish reports
    // the failure.
    explicit TCsvWriter(const std::string& path) : FPath(path), FTemp(path), FOut(FTemp.Path(), std::ios::binary) {
        FOut << "\xEF\xBB\xBF";
    }
    void Merge(const TTableMerge&) override {}
    void Row(const std::vector<TTableCell>& cells) override { WriteCsvRow(FOut, cells); }
    void Finish() override {
        FOut.flush();
        FOut.close();
        // Checked after close, because buffered bytes may fail only when they are flushed; the
        // stream's error state also keeps any failure from earlier rows.
        if (!FOut) throw ETableWriteError("Ошибка записи файла \"" + FPath + "\".");
        FTemp.Commit();
    }

private:
    std::string FPath;
    // Must stay declared before FOut, which opens its path. Destruction runs in reverse, so the
    // stream is closed before the file is removed.
    TTempFile FTemp;
    std::ofstream FOut;
};

// Borrows the stream, which must outlive this object. Write errors are left in the stream's own
// state.
class TCsvStreamWriter : public TTableSink {
public:
    explicit TCsvStreamWriter(std::ostream& out) : FOut(out) {}
    void Merge(const TTableMerge&) override {}
    void Row(const std::vector<TTableCell>& cells) override { WriteCsvRow(FOut, cells); }

private:
    std::ostream& FOut;
};

class TXlsxWriter : public TTableFileWriter {
public:
    explicit TXlsxWriter(const std::string& path) : FLxw(Library(path)), FPath(path), FTemp(path) {
        // Rows go out as they come: a million-line book needs one row of memory.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The library's own working files go beside the target too, instead of the system's
        // temporary folder.
        FTmpDir = fs::path(FTemp.Path()).parent_path().string();
        options.tmpdir = FTmpDir.data();
        // Lets parts of the archive exceed the 4 GB limit of the plain zip format.
        options.use_zip64 = LXW_TRUE;
        FBook = FLxw.workbookNewOpt(FTemp.Path().c_str(), &options);
        if (!FBook) throw ETableWriteError("Невозможно создать файл \"" + FPath + "\".");
        FSheet = FLxw.workbookAddWorksheet(FBook, "Книга продаж");
        FAmount = FLxw.workbookAddFormat(FBook);
        FLxw.formatSetNumFormat(FAmount, "#,##0.00");
        FDate = FLxw.workbookAddFormat(FBook);
        FLxw.formatSetNumFormat(FDate, "dd.mm.yyyy");
        FHeader = FLxw.workbookAddFormat(FBook);
        FLxw.formatSetTextWrap(FHeader);
        FLxw.formatSetAlign(FHeader, LXW_ALIGN_CENTER);
        FLxw.formatSetAlign(FHeader, LXW_ALIGN_VERTICAL_CENTER);
        // The last column index is inclusive, hence Width - 1.
        FLxw.worksheetSetColumn(FSheet, 0, static_cast<lxw_col_t>(kSheetColumns.Width - 1), 14, nullptr);
    }
    ~TXlsxWriter() override {
        // Not finished: nothing is written; the temporary file goes with FTemp.
        if (FBook) FLxw.workbookFree(FBook);
    }
    // Held until Row reaches the area's first row, since the caption text is in that row's cells.
    void Merge(const TTableMerge& area) override { FMerges.push_back(area); }
    void Row(const std::vector<TTableCell>& cells) override {
        // Rows are numbered from 0 in order of arrival, and the FirstRow of each area must use the
        // same numbering. In constant memory mode a row cannot be revisited once a later one is
        // begun.
        const lxw_row_t row = FRow++;
        std::vector<bool> merged(cells.size());
        for (const TTableMerge& m : FMerges) {
            if (m.FirstRow != row) continue;
            Check(FLxw.worksheetMergeRange(FSheet, row, m.FirstColumn, m.LastRow, m.LastColumn,
                                           cells[m.FirstColumn].Text.c_str(), FHeader));
            // Marks the cells the merge has already written. For an area over columns 2 to 3, the
            // loop below skips both, which keeps the caption and its format.
            for (size_t c = m.FirstColumn; c <= m.LastColumn && c < cells.size(); ++c) merged[c] = true;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            if (merged[i]) continue;
            const TTableCell& cell = cells[i];
            const lxw_col_t col = static_cast<lxw_col_t>(i);
            switch (cell.Kind) {
            case TTableCell::TKind::Empty: break;
            case TTableCell::TKind::Text:
                // Written as a string, so a code such as "0012" keeps its leading zeros.
                Check(FLxw.worksheetWriteString(FSheet, row, col, cell.Text.c_str(), nullptr));
                break;
            case TTableCell::TKind::Number:
                Check(FLxw.worksheetWriteNumber(FSheet, row, col, cell.Number, nullptr));
                break;
            case TTableCell::TKind::Amount:
                Check(FLxw.worksheetWriteNumber(FSheet, row, col, cell.Number, FAmount));
                break;
            case TTableCell::TKind::Date: {
                // Taken from the text by position, not from Number: "05.03.2024" gives day 5,
                // month 3, year 2024. The text must have the full DD.MM.YYYY form.
                lxw_datetime date{};
                date.day = std::atoi(cell.Text.substr(0, 2).c_str());
                date.month = std::atoi(cell.Text.substr(3, 2).c_str());
                date.year = std::atoi(cell.Text.substr(6, 4).c_str());
                Check(FLxw.worksheetWriteDatetime(FSheet, row, col, &date, FDate));
                break;
            }
            }
        }
        // Areas starting at this row are done; those announced for later rows stay.
        FMerges.erase(
            std::remove_if(FMerges.begin(), FMerges.end(), [&](const TTableMerge& m) { return m.FirstRow == row; }),
            FMerges.end());
    }
    void Finish() override {
        lxw_workbook* book = FBook;
        // workbookClose frees the workbook even when it fails, so the pointer is cleared first to
        // keep the destructor from freeing it again.
        FBook = nullptr;
        const lxw_error error = FLxw.workbookClose(book);
        if (error != LXW_NO_ERROR)
            throw ETableWriteError("Ошибка записи файла \"" + FPath + "\": " + FLxw.strerror(error) + ".");
        // The library assembles the .xlsx in workbookClose, so the rename has to follow it.
        FTemp.Commit();
    }

private:
    // The library, loaded for the first table; one that cannot be loaded
    // fails the table as a file that cannot be made.
    static const XlsxWriterLibrary& Library(const std::string& path) {
        try {
            return XlsxWriter();
        } catch (const ECoreError& e) {
            throw ETableWriteError("Невозможно создать файл \"" + path + "\": " + e.what() + ".");
        }
    }

    void Check(lxw_error error) const {
        if (error != LXW_NO_ERROR)
            throw ETableWriteError("Ошибка записи файла \"" + FPath + "\": " + FLxw.strerror(error) + ".");
    }

    // Initialized first, so a library that cannot be loaded fails before a temporary file is
    // created.
    const XlsxWriterLibrary& FLxw;
    std::string FPath;
    TTempFile FTemp;
    std::string FTmpDir;
    lxw_workbook* FBook = nullptr;
    lxw_worksheet* FSheet = nullptr;
    lxw_format *FAmount = nullptr, *FDate = nullptr, *FHeader = nullptr;
    std::vector<TTableMerge> FMerges;
    lxw_row_t FRow = 0;
};

}  // namespace

// Only the last extension counts: "book.v2.CSV" gives a .csv writer. The constructors create the
// temporary file, so an unusable folder is reported here, before the first row.
std::unique_ptr<TTableFileWriter> MakeTableWriter(const std::string& path) {
    const std::string ext = Lower(fs::path(path).extension().string());
    if (ext == ".xlsx") return std::make_unique<TXlsxWriter>(path);
    if (ext == ".csv") return std::make_unique<TCsvWriter>(path);
    throw ETableWriteError("Файл \"" + path + "\": таблица сохраняется только в .xlsx или .csv.");
}

std::unique_ptr<TTableSink> MakeCsvStreamWriter(std::ostream& out) { return std::make_unique<TCsvStreamWriter>(out); }

}  // namespace quill
