// One worksheet part streamed into a sheet of the model: the cells of
// sheetData (numbers, shared and inline strings, Booleans, cached formula
// results, ISO dates) and the merged areas of mergeCells.
#include <cmath>
#include <cstdlib>

#include "numfmt/value_type.h"
#include "workbook/workbook.h"
#include "xlsx/xlsx_parts.h"
#include "xlsx/xlsx_reader.h"

namespace quill {

namespace {

std::string ColumnName(uint32_t col) {
    std::string name;
    for (uint32_t c = col + 1; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

std::string CellName(uint32_t row, uint32_t col) { return ColumnName(col) + std::to_string(uint64_t(row) + 1); }

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Cell values and attributes may carry spaces around the number.
bool ParseUnsigned(std::string_view text, uint64_t& value) { return ParseWholeText(TrimSpaces(text), value); }

bool ParseNumber(std::string_view text, double& value) {
    text = TrimSpaces(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return ParseWholeText(text, value) && std::isfinite(value);
}

// Days from 1 March of year 0 in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe);
}

bool Digits(std::string_view s, size_t pos, size_t count, unsigned& value) {
    if (pos + count > s.size()) return false;
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

// An ISO 8601 date "YYYY-MM-DD" with an optional time "THH:MM[:SS[.fff]]"
// and zone "Z" -> days since 30 December 1899.
bool ParseIsoDate(std::string_view s, double& value) {
    s = TrimSpaces(s);
    unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    if (!Digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, m) || s[7] != '-' ||
        !Digits(s, 8, 2, d))
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    double fraction = 0;
    size_t i = 10;
    if (i < s.size() && s[i] == 'T') {
        if (!Digits(s, i + 1, 2, hh) || i + 3 >= s.size() || s[i + 3] != ':' || !Digits(s, i + 4, 2, mm)) return false;
        i += 6;
        if (i < s.size() && s[i] == ':') {
            if (!Digits(s, i + 1, 2, ss)) return false;
            i += 3;
            if (i < s.size() && s[i] == '.') {
                size_t j = i + 1;
                double scale = 0.1;
                while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
                    fraction += (s[j] - '0') * scale;
                    scale /= 10;
                    ++j;
                }
                if (j == i + 1) return false;
                i = j;
            }
        }
        if (hh > 24 || mm > 59 || ss > 60) return false;
    }
    if (i < s.size() && s[i] == 'Z') ++i;
    if (i != s.size()) return false;
    const int64_t days = DaysFromCivil(y, m, d) - DaysFromCivil(1899, 12, 30);
    value = static_cast<double>(days) + (hh * 3600.0 + mm * 60.0 + ss + fraction) / 86400.0;
    return true;
}

// A merged area per cell of a 16-million-cell sheet; each costs a range in
// the model.
constexpr size_t kMaxMergedAreas = size_t(1) << 24;

enum class TCellType { Number, Shared, FormulaText, Inline, Boolean, Error, IsoDate };

}  // namespace

bool ParseCellRef(std::string_view ref, uint32_t& row, uint32_t& col) {
    size_t i = 0;
    uint32_t c = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        c = c * 26 + static_cast<uint32_t>(ref[i] - 'A' + 1);
        if (++i > 3) return false;
    }
    if (i == 0 || c == 0 || c - 1 > kXlsxMaxColumn) return false;
    const size_t firstDigit = i;
    uint32_t r = 0;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + static_cast<uint32_t>(ref[i] - '0');
        if (i - firstDigit >= 7) return false;
        ++i;
    }
    if (i == firstDigit || i != ref.size() || r == 0 || r - 1 > kXlsxMaxRow) return false;
    row = r - 1;
    col = c - 1;
    return true;
}

void ReadWorksheet(const TXlsxSheetContext& context, const std::string& part, TSheet& sheet) {
    auto stream = context.Package.OpenPart(part, kMaxSheetBytes);
    TXmlPartReader reader(*stream);
    const xmlChar* kRow = reader.Intern("row");
    const xmlChar* kC = reader.Intern("c");
    const xmlChar* kV = reader.Intern("v");
    const xmlChar* kIs = reader.Intern("is");
    const xmlChar* kR = reader.Intern("r");
    const xmlChar* kT = reader.Intern("t");
    const xmlChar* kS = reader.Intern("s");
    const xmlChar* kMergeCell = reader.Intern("mergeCell");
    const xmlChar* kRef = reader.Intern("ref");
    const xmlChar* kSheetData = reader.Intern("sheetData");

    TCells& cells = sheet.Cells();
    const TXlsxCellFormats& formats = context.Formats;
    bool inSheetData = false;
    uint32_t row = 0;
    bool haveRow = false;
    uint64_t nextCol = 0;
    std::string text;
    std::string badRef;
    size_t mergedAreas = 0;
    uint32_t rowsSeen = 0;
    const auto progress = [&] {
        const uint64_t size = stream->DeclaredSize();
        (*context.OnProgress)(size == 0 ? 1.0 : double(stream->BytesRead()) / double(size));
    };
    if (context.OnProgress) progress();

    while (reader.Read()) {
        if (reader.IsEnd()) {
            if (reader.Name() == kSheetData) inSheetData = false;
            continue;
        }
        if (!reader.IsStart()) continue;
        const xmlChar* name = reader.Name();

        if (name == kSheetData) {
            inSheetData = !reader.IsEmptyElement();
        } else if (name == kRow && inSheetData) {
            if (context.OnProgress && (++rowsSeen & 0xFF) == 0) progress();
            // A row without its number follows the one before.
            uint64_t number = haveRow ? uint64_t(row) + 2 : 1;
            bool bad = false;
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                if (attr == kR) {
                    bad = !ParseUnsigned(value, number);
                    if (bad) badRef = value;
                }
            });
            if (bad) reader.Fail("has the invalid row number \"" + badRef + "\"");
            if (number == 0 || number - 1 > kXlsxMaxRow)
                reader.Fail("has a row beyond the sheet's limits (row " + std::to_string(number) + ")");
            row = static_cast<uint32_t>(number - 1);
            haveRow = true;
            nextCol = 0;
        } else if (name == kC && inSheetData) {
            uint32_t cellRow = row, cellCol = 0;
            bool haveRef = false, badCellRef = false, badStyle = false, badType = false;
            uint64_t style = 0;
            TCellType type = TCellType::Number;
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                if (attr == kR) {
                    haveRef = ParseCellRef(value, cellRow, cellCol);
                    if (!haveRef) {
                        badCellRef = true;
                        badRef = value;
                    }
                } else if (attr == kT) {
                    if (value == "s") type = TCellType::Shared;
                    else if (value == "n") type = TCellType::Number;
                    else if (value == "str") type = TCellType::FormulaText;
                    else if (value == "inlineStr") type = TCellType::Inline;
                    else if (value == "b") type = TCellType::Boolean;
                    else if (value == "e") type = TCellType::Error;
                    else if (value == "d") type = TCellType::IsoDate;
                    else {
                        badType = true;
                        badRef = value;
                    }
                } else if (attr == kS) {
                    badStyle = !ParseUnsigned(value, style);
                }
            });
            if (badCellRef) reader.Fail("has a cell reference beyond the sheet's limits or malformed: \"" + badRef + "\"");
            if (!haveRef) {
                if (nextCol > kXlsxMaxColumn) reader.Fail("has a cell beyond the sheet's last column");
                cellCol = static_cast<uint32_t>(nextCol);
            }
            nextCol = uint64_t(cellCol) + 1;
            if (badType) reader.Fail("has the unknown cell type \"" + badRef + "\" in cell " + CellName(cellRow, cellCol));
            // Without a styles part every cell has the default format.
            if (formats.XF.empty()) style = 0;
            else if (badStyle || style >= formats.XF.size())
                reader.Fail("has a style index out of range in cell " + CellName(cellRow, cellCol));

            text.clear();
            bool haveValue = false;
            if (!reader.IsEmptyElement()) {
                const int depth = reader.Depth();
                bool closed = false;
                while (reader.Read()) {
                    if (reader.IsEnd() && reader.Depth() == depth) {
                        closed = true;
                        break;
                    }
                    if (!reader.IsStart()) continue;
                    if (reader.Name() == kV && type != TCellType::Inline) {
                        text.clear();
                        reader.ReadElementText(text);
                        haveValue = true;
                    } else if (reader.Name() == kIs && type == TCellType::Inline) {
                        text.clear();
                        ReadStringItem(reader, text);
                        haveValue = true;
                    } else {
                        reader.SkipElement();  // f, extLst
                    }
                }
                if (!closed) reader.Fail("ends inside a cell");
            }
            if (!haveValue || type == TCellType::Error) continue;

            TCellValueView value;
            const bool isDate = !formats.IsDate.empty() && formats.IsDate[style];
            switch (type) {
            case TCellType::Number: {
                if (TrimSpaces(text).empty()) continue;
                double number = 0;
                if (!ParseNumber(text, number))
                    reader.Fail("has the invalid number \"" + text + "\" in cell " + CellName(cellRow, cellCol));
                value.kind = isDate ? TCellValueKind::DateTime : TCellValueKind::Number;
                value.number = isDate ? SerialToDateTime(number, context.Date1904) : number;
                break;
            }
            case TCellType::Shared: {
                uint64_t index = 0;
                if (!ParseUnsigned(text, index) || index >= context.Strings.Count())
                    reader.Fail("refers to a shared string out of range in cell " + CellName(cellRow, cellCol));
                value.kind = TCellValueKind::WideText;
                value.text = context.Strings.Get(index);
                break;
            }
            case TCellType::FormulaText:
            case TCellType::Inline:
                DecodeXString(text);
                value.kind = TCellValueKind::WideText;
                value.text = text;
                break;
            case TCellType::Boolean: {
                const std::string_view b = TrimSpaces(text);
                if (b != "0" && b != "1" && b != "true" && b != "false")
                    reader.Fail("has the invalid Boolean \"" + text + "\" in cell " + CellName(cellRow, cellCol));
                value.kind = TCellValueKind::Boolean;
                value.boolean = b == "1" || b == "true";
                break;
            }
            case TCellType::IsoDate: {
                if (TrimSpaces(text).empty()) continue;
                if (!ParseIsoDate(text, value.number))
                    reader.Fail("has the invalid date \"" + text + "\" in cell " + CellName(cellRow, cellCol));
                value.kind = TCellValueKind::DateTime;
                break;
            }
            case TCellType::Error: continue;
            }

            TCell cell = cells.GetCell(cellRow, cellCol);
            if (!formats.XF.empty()) cell.SetXFTableIndex(static_cast<int>(formats.XF[style]));
            cell.SetValue(value);
            if (static_cast<uint64_t>(cells.Count()) > context.MaxCells)
                reader.Fail("holds more than " + std::to_string(context.MaxCells) + " cells");
        } else if (name == kMergeCell) {
            std::string ref;
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                if (attr == kRef) ref = value;
            });
            const size_t colon = ref.find(':');
            const std::string_view all(ref);
            const std::string_view first = all.substr(0, colon);
            const std::string_view last = colon == std::string::npos ? first : all.substr(colon + 1);
            uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            if (!ParseCellRef(first, r1, c1) || !ParseCellRef(last, r2, c2))
                reader.Fail("has a merged area beyond the sheet's limits or malformed: \"" + ref + "\"");
            if (++mergedAreas > kMaxMergedAreas) reader.Fail("has too many merged areas");
            TRange& range = sheet.Ranges().Add();
            range.AddRect(std::min(r1, r2), std::max(r1, r2), std::min(c1, c2), std::max(c1, c2));
            range.MergeCells();
        }
    }
    if (context.OnProgress) (*context.OnProgress)(1.0);
}

}  // namespace quill
