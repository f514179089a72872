// Diagnosis of a workbook in which no sales book was found.
#include "conversion/book_diagnosis.h"

#include <set>
#include <vector>

#include "common/text.h"
#include "conversion/cell_address.h"
#include "conversion/sheet_choice.h"
#include "conversion/workbook_cells.h"
#include "conversion/workbook_file.h"

namespace quill {

namespace {

// How far the diagnosis looks: the wider search of the workbook source, and
// the header search of the 1С layout, counted from 0.
constexpr int kLastRow = 1000;
constexpr int kLastColumn = 250;
constexpr int kHeaderOffsets = 300;
constexpr int kAutomationLastRow = 29;
constexpr int kAutomationLastColumn = 9;
constexpr int kSheetsLooked = 32;

// A header row needs at least this many of the 27 numbers to count as the
// nearest thing to one.
constexpr size_t kNearHeaderNames = 12;

std::string HeaderText(WorkbookCells& cells, int row, int column, CellSourceKind kind) {
    return kind == CellSourceKind::Workbook ? cells.DisplayText(row, column) : cells.ValueText(row, column);
}

struct Place {
    int row = -1;
    int column = -1;
};

// The first complete header in the wide range, matched as the source matches.
Place FindCompleteHeader(WorkbookCells& cells, CellSourceKind kind) {
    const size_t count = XMLFieldNames().size();
    for (int r = 0; r <= kLastRow; ++r) {
        for (int c = 0; c <= kLastColumn; ++c) {
            if (!HeaderMatches(HeaderText(cells, r, c, kind), 0, kind)) continue;
            size_t k = 1;
            for (int d = 1; d <= kHeaderOffsets && k < count; ++d)
                if (HeaderMatches(HeaderText(cells, r, c + d, kind), k, kind)) ++k;
            if (k == count) return {r, c};
        }
    }
    return {};
}

// The upper-cased texts right of a cell "1", and the row with most numbers.
struct NearHeader {
    int row = -1;
    std::set<std::string> texts;
    size_t names = 0;
};

std::string Upper(const std::string& text) { return UpperCase(Trim(text)); }

NearHeader FindNearHeader(WorkbookCells& cells) {
    const auto& names = XMLFieldNames();
    NearHeader best;
    for (int r = 0; r <= kLastRow; ++r) {
        for (int c = 0; c <= kLastColumn; ++c) {
            if (Trim(cells.ValueText(r, c)) != "1") continue;
            NearHeader here;
            here.row = r;
            here.texts.insert("1");
            for (int d = 1; d <= kHeaderOffsets; ++d) {
                std::string t = Upper(cells.ValueText(r, c + d));
                if (!t.empty()) here.texts.insert(std::move(t));
            }
            for (const std::string& name : names) here.names += here.texts.count(Upper(name));
            if (here.names > best.names) best = std::move(here);
        }
    }
    return best;
}

// The column number with the Cyrillic "А" written as a Latin "A".
std::string LatinTwin(const std::string& upperName) {
    const std::string cyrillicA = "\xD0\x90";  // U+0410
    const size_t at = upperName.find(cyrillicA);
    if (at == std::string::npos) return {};
    return upperName.substr(0, at) + "A" + upperName.substr(at + cyrillicA.size());
}

std::optional<std::string> DiagnoseNearHeader(const NearHeader& near) {
    if (near.names < kNearHeaderNames) return std::nullopt;
    const auto& names = XMLFieldNames();
    std::vector<std::string> latin;
    for (const std::string& name : names) {
        const std::string upper = Upper(name);
        if (near.texts.count(upper)) continue;
        const std::string twin = LatinTwin(upper);
        if (!twin.empty() && near.texts.count(twin)) latin.push_back(name);
    }
    if (!latin.empty()) {
        std::string list;
        for (const std::string& name : latin) list += (list.empty() ? "" : ", ") + name;
        return (latin.size() == 1 ? "Графа " + list + " не найдена" : "Графы " + list + " не найдены") +
               ": в заголовке латинская буква a?";
    }
    if (near.texts.count("19") && !near.texts.count("20"))
        return "Найдена строка с номерами граф 1–19 (строка " + std::to_string(near.row + 1) + "): форма до 2021 года?";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DiagnoseMissingBook(TWorkbook& workbook, CellSourceKind kind, int sheetIndex) {
    WorkbookCells cells;
    cells.Attach(workbook, sheetIndex);
    const Place header = FindCompleteHeader(cells, kind);
    if (header.row >= 0) {
        const bool automation = kind == CellSourceKind::Automation;
        if (automation && (header.row > kAutomationLastRow || header.column > kAutomationLastColumn))
            return "Заголовок книги продаж найден в ячейке " + CellAddress(header.row, header.column) +
                   ", а при макете 1С он ищется в строках 1–30 и столбцах A–J";
        const std::string below = HeaderText(cells, header.row + 1, header.column, kind);
        if (!below.empty() && !IsAllDigits(Trim(below)))
            return "Под заголовком (строка " + std::to_string(header.row + 1) + ") номер строки \"" + below +
                   "\" записан не только цифрами: строки книги не прочитаны";
        return std::nullopt;
    }
    const int sheets = workbook.Sheets().Count();
    for (int i = 0; i < sheets && i < kSheetsLooked; ++i) {
        if (i == sheetIndex) continue;
        WorkbookCells other;
        other.Attach(workbook, i);
        if (FindCompleteHeader(other, kind).row >= 0)
            return "На листе «" + other.SheetName() + "» найден заголовок книги продаж";
    }
    return DiagnoseNearHeader(FindNearHeader(cells));
}

std::optional<std::string> DiagnoseMissingBook(const std::string& path, CellSourceKind kind, const std::string& sheet,
                                               std::string_view password) {
    try {
        // Another sheet than the first of an .xlsx or .ods needs its cells loaded.
        TXLSXReadOptions options;
        options.AllSheetCells = !sheet.empty();
        const auto file = LoadWorkbookFile(Trim(path), password, options);
        return DiagnoseMissingBook(file->Workbook(), kind, ChosenSheetIndex(file->Workbook(), sheet));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quill
