// The tables of content.xml streamed into sheets of the model: rows and cells
// with their repeats, values by value type, text from paragraphs, cell
// formats from the styles, spanned cells as merged areas.
#include <algorithm>

#include "numfmt/iso_value_text.h"
#include "numfmt/value_type.h"
#include "ods/ods_parts.h"
#include "workbook/workbook.h"
#include "xlsx/xlsx_reader.h"

namespace quill {

namespace {

// A merged area per cell of a 16-million-cell sheet, as for .xlsx.
constexpr size_t kMaxMergedAreas = size_t(1) << 24;
// Spaces of one text:s element, and the text of one cell and of one row:
// far beyond what a sales book holds, small enough that text:s cannot blow
// a small file up.
constexpr uint64_t kMaxSpaceRun = 1024;
constexpr size_t kMaxCellText = size_t(32) << 20;
constexpr size_t kMaxRowText = size_t(256) << 20;

std::string_view Local(const xmlChar* name) { return std::string_view(reinterpret_cast<const char*>(name)); }

// Reads a repeat or span count. An empty value, one with a non-digit, and zero give 1, so callers
// can subtract 1 from a count without wrapping. The loop stops once n passes 2^40, which leaves
// room to add counts to rows and columns in 64 bits; the limits themselves are checked later.
uint64_t Count(std::string_view value) {
    uint64_t n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return 1;
        n = n * 10 + static_cast<uint64_t>(c - '0');
        if (n > (uint64_t(1) << 40)) break;  // far past every limit
    }
    return n == 0 ? 1 : n;
}

// Column letters have no zero digit, hence the c - 1 in each step. Column 0 gives "A"; column 26
// starts with c = 27, puts down 'A', goes on with c = 1 and puts another 'A' in front, giving
// "AA".
std::string ColumnName(uint64_t col) {
    std::string name;
    for (uint64_t c = col + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

std::string CellName(uint64_t row, uint64_t col) { return ColumnName(col) + std::to_string(row + 1); }

// One cell of the row being read, stored once the row (and its repeat
// count) is complete.
struct TRowCell {
    // Zero-based, the first column of the repeated run.
    uint64_t Column = 0;
    uint64_t Repeat = 1;
    TCellValueKind Kind = TCellValueKind::Empty;
    double Number = 0;
    bool Boolean = false;
    // Offsets and not a view, because later cells of the row append to the pool and may move its
    // memory.
    size_t TextStart = 0, TextSize = 0;  // in the row's text pool
    // -1 means no format; StoreRow then sets no XF on the cell.
    int XF = -1;
    // Both 1 means not merged; a larger value in either makes StoreRow add an area.
    uint64_t SpanColumns = 1, SpanRows = 1;
};

// The format of a data style in the model, made once per style.
struct TStyleFormat {
    int XF = -1;
    bool IsDate = false;
};

// Reads one table into one sheet. Column elements leave their default formats in FColumnStyles,
// which cells look up later, so they must come before the rows that use them. Each row is gathered
// in FCells and FText, then written by StoreRow as often as it repeats. Row and column positions
// start at zero and run on through the table, so a reader serves a single table.
class TTableReader {
public:
    TTableReader(TXmlPartReader& reader, TOdsTableContext& context, TSheet& sheet)
        : FReader(reader), FContext(context), FSheet(sheet) {
        // Interned once here, so that the element tests below compare pointers and not strings.
        kTableRow = reader.Intern("table-row");
        kTableCell = reader.Intern("table-cell");
        kCoveredCell = reader.Intern("covered-table-cell");
        kTableColumn = reader.Intern("table-column");
        kP = reader.Intern("p");
        kH = reader.Intern("h");
        kS = reader.Intern("s");
        kTab = reader.Intern("tab");
        kLineBreak = reader.Intern("line-break");
        kNote = reader.Intern("note");
        kAnnotation = reader.Intern("annotation");
        // Groups that only wrap rows or columns. Read does not skip them, so its loop goes on into
        // them and meets their rows and columns as if they stood directly in the table.
        for (const char* name : {"table-row-group", "table-header-rows", "table-rows", "table-column-group",
                                 "table-header-columns", "table-columns"})
            FContainers.push_back(reader.Intern(name));
    }

    // The reader stands on the table's start; it is left on its end.
    void Read() {
        // An empty element has no end event of its own; without this return the loop would read on
        // past the table.
        if (FReader.IsEmptyElement()) return;
        const int depth = FReader.Depth();
        while (FReader.Read()) {
            if (FReader.IsEnd() && FReader.Depth() == depth) return;
            if (!FReader.IsStart()) continue;
            const xmlChar* name = FReader.Name();
            if (name == kTableRow)
                ReadRow();
            else if (name == kTableColumn)
                ReadColumn();
            else if (std::find(FContainers.begin(), FContainers.end(), name) == FContainers.end() &&
                     !FReader.IsEmptyElement())
                FReader.SkipElement();  // shapes, forms, named ranges of the table
        }
        FReader.Fail("ends inside a table");
    }

private:
    void ReadColumn() {
        uint64_t repeat = 1;
        std::string style;
        FReader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
            const std::string_view a = Local(attr);
            if (a == "number-columns-repeated")
                repeat = Count(value);
            else if (a == "default-cell-style-name")
                style = value;
        });
        // FColumnCount is still the first column of this element here. Columns past the sheet's
        // limit get no entry.
        if (FColumnCount <= kXlsxMaxColumn) {
            // An entry holds until the next one, so a column without a style needs an empty entry
            // to end a format before it. With three columns of a date style and then a plain one,
            // the entries are 0 with the format and 3 without. If no format is in force, nothing
            // is added.
            if (!style.empty())
                FColumnStyles.push_back({FColumnCount, StyleFormatOf(style)});
            else if (!FColumnStyles.empty() && FColumnStyles.back().second.XF != -1)
                FColumnStyles.push_back({FColumnCount, TStyleFormat{}});
        }
        // One element adds at most a full sheet width, which already takes the count past the last
        // column and ends the collecting of entries.
        FColumnCount += std::min<uint64_t>(repeat, uint64_t(kXlsxMaxColumn) + 1);
        if (!FReader.IsEmptyElement()) FReader.SkipElement();
    }

    // The default format of a column: the last column element starting at or
    // before it.
    TStyleFormat ColumnFormat(uint64_t col) const {
        // Relies on the entries being in ascending order, which the growing FColumnCount gives.
        // For entries at 0 and 3, column 2 finds the entry at 3 and steps back to the one at 0. A
        // column before the first entry has no format.
        auto it = std::upper_bound(FColumnStyles.begin(), FColumnStyles.end(), col,
                                   [](uint64_t c, const std::pair<uint64_t, TStyleFormat>& s) { return c < s.first; });
        return it == FColumnStyles.begin() ? TStyleFormat{} : std::prev(it)->second;
    }

    // Resolves a cell style through its data style, with a cache for each step, so that cell
    // styles sharing a data style share its format. A style without a data style is cached with XF
    // -1. The reference stays valid as the map grows, because unordered_map does not move its
    // elements on a rehash; FLastFormat depends on that.
    const TStyleFormat& StyleFormatOf(const std::string& cellStyle) {
        // Neighbouring cells often share a style; this spares them the hash lookup.
        if (cellStyle == FLastStyle) return *FLastFormat;
        auto [it, added] = FStyleFormats.try_emplace(cellStyle);
        if (added) {
            const std::string& dataStyle = FContext.Styles.DataStyleOf(cellStyle);
            auto [dit, dataAdded] = FDataFormats.try_emplace(dataStyle);
            if (dataAdded && !dataStyle.empty()) dit->second = MakeFormat(dataStyle);
            it->second = dit->second;
        }
        FLastStyle = cellStyle;
        FLastFormat = &it->second;
        return it->second;
    }

    // Gives XF -1 and no date flag if the style has no format code or is not a number style.
    // Records are shared by code, so two data styles with the same code use one XF, while the date
    // flag is taken from each style's own kind.
    TStyleFormat MakeFormat(const std::string& dataStyle) {
        TStyleFormat result;
        const std::string code = FContext.Styles.FormatCode(dataStyle);
        const TOdsNumberStyle* style = FContext.Styles.NumberStyle(dataStyle);
        if (code.empty() || !style) return result;
        TWorkbook& workbook = FContext.Workbook;
        TFormatStrings& table = workbook.FormatStrings();
        auto [cit, codeAdded] = FCodeXF.try_emplace(code, -1);
        if (codeAdded) {
            TXFData rec = workbook.XFTable().DefaultRecord();
            // General takes the built-in format 0 and adds no string to the table.
            rec.FormatIndex =
                static_cast<uint16_t>(code == "General" ? table.GetIndexByIfmt(0) : table.AddFormat(code));
            cit->second = workbook.XFTable().AddRecord(rec);
        }
        result.XF = cit->second;
        result.IsDate = style->Kind == TOdsStyleKind::Date || style->Kind == TOdsStyleKind::Time;
        return result;
    }

    void ReadRow() {
        uint64_t repeat = 1;
        std::string rowStyle;
        FReader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
            const std::string_view a = Local(attr);
            if (a == "number-rows-repeated")
                repeat = Count(value);
            else if (a == "default-cell-style-name")
                rowStyle = value;
        });
        // The pools are refilled for each row; the offsets in FCells hold only until this point of
        // the next row.
        FCells.clear();
        FText.clear();
        uint64_t col = 0;
        if (!FReader.IsEmptyElement()) {
            const int depth = FReader.Depth();
            bool closed = false;
            while (FReader.Read()) {
                if (FReader.IsEnd() && FReader.Depth() == depth) {
                    closed = true;
                    break;
                }
                if (!FReader.IsStart()) continue;
                const xmlChar* name = FReader.Name();
                if (name == kTableCell || name == kCoveredCell)
                    ReadCell(col, rowStyle, name == kTableCell);
                else if (!FReader.IsEmptyElement())
                    FReader.SkipElement();
            }
            if (!closed) FReader.Fail("ends inside a table row");
        }
        // Called for a row without cells too, since the row number must still advance.
        StoreRow(repeat);
    }

    // Reads one cell element and moves col past its repeats. Covered cells take the same path with
    // spans off: they hold their place in the row but start no merged area.
    void ReadCell(uint64_t& col, const std::string& rowStyle, bool spans) {
        TRowCell cell;
        cell.Column = col;
        std::string style, valueType, value, stringValue;
        bool haveStringValue = false, error = false;
        FReader.ForEachAttribute([&](const xmlChar* attr, std::string_view v) {
            const std::string_view a = Local(attr);
            if (a == "number-columns-repeated")
                cell.Repeat = Count(v);
            else if (a == "number-columns-spanned" && spans)
                cell.SpanColumns = Count(v);
            else if (a == "number-rows-spanned" && spans)
                cell.SpanRows = Count(v);
            else if (a == "style-name")
                style = v;
            // office:value-type and LibreOffice's calcext:value-type share a
            // local name; the latter alone marks an error result.
            else if (a == "value-type") {
                // Kept apart from valueType, so the result does not depend on which of the two
                // attributes comes first.
                if (v == "error")
                    error = true;
                else
                    valueType = v;
            } else if (a == "value" || a == "date-value" || a == "time-value" || a == "boolean-value")
                value = v;
            else if (a == "string-value") {
                stringValue = v;
                haveStringValue = true;
            }
        });
        // Done before the early return below, so that empty cells still push the next ones to the
        // right.
        col += cell.Repeat;
        // Paragraphs are gathered only if they are the value. For numbers, dates and booleans they
        // merely show it, and a string-value attribute takes precedence over them.
        const bool text = !error && (valueType == "string" || valueType.empty()) && !haveStringValue;
        const size_t textStart = FText.size();
        bool haveText = false;
        // Needed even when the text is not wanted, as it brings the reader to the cell's end.
        if (!FReader.IsEmptyElement()) ReadCellContent(text, haveText);
        // With the type cleared, an error cell matches no branch below and stays empty.
        if (error) valueType.clear();

        if (valueType == "float" || valueType == "percentage" || valueType == "currency") {
            if (!ParseDecimalText(value, cell.Number)) BadValue(cell, value);
            cell.Kind = TCellValueKind::Number;
        } else if (valueType == "date") {
            if (!ParseIsoDateText(value, cell.Number)) BadValue(cell, value);
            cell.Kind = TCellValueKind::DateTime;
        } else if (valueType == "time") {
            double days = 0;
            if (!ParseOdsDuration(value, days)) BadValue(cell, value);
            // A time of day reads as the serial of an .xlsx time would.
            cell.Number = SerialToDateTime(days);
            cell.Kind = TCellValueKind::DateTime;
        } else if (valueType == "boolean") {
            if (value != "true" && value != "false") BadValue(cell, value);
            cell.Boolean = value == "true";
            cell.Kind = TCellValueKind::Boolean;
        } else if (valueType == "string" || (valueType.empty() && !error && haveText)) {
            // A cell without a type counts as text once it has a paragraph, even an empty one. A
            // cell of type string without any paragraph becomes an empty text and is still stored.
            if (haveStringValue) {
                FText.resize(textStart);
                FText += stringValue;
            }
            cell.Kind = TCellValueKind::WideText;
            cell.TextStart = textStart;
            cell.TextSize = FText.size() - textStart;
        }
        // Cells with neither value nor span are dropped, whatever their style. The long repeated
        // blank run that may fill a row up to its end thus costs nothing and meets no column
        // limit.
        if (cell.Kind == TCellValueKind::Empty && cell.SpanColumns == 1 && cell.SpanRows == 1) {
            FText.resize(textStart);
            return;
        }
        if (cell.Kind != TCellValueKind::Empty) {
            // The cell's own style, else the row's default, else the column's.
            const std::string& styleName = !style.empty() ? style : rowStyle;
            // The first style named decides: if it has no number format, the column's default is
            // not tried.
            const TStyleFormat format = !styleName.empty() ? StyleFormatOf(styleName) : ColumnFormat(cell.Column);
            cell.XF = format.XF;
            // A float under a date style counts days from the null date.
            if (cell.Kind == TCellValueKind::Number && format.IsDate) {
                // With an offset of 1462, a float of 10 becomes 1472. Values of type date are full
                // dates and are not shifted, since their kind is already DateTime.
                cell.Number += FContext.NullDateOffset;
                cell.Kind = TCellValueKind::DateTime;
            }
        }
        if (FText.size() > kMaxRowText)
            FReader.Fail("has a row whose text is longer than " + std::to_string(kMaxRowText) + " bytes");
        FCells.push_back(cell);
    }

    // FRow advances only in StoreRow, so it still names the row being read, the first one if the
    // row repeats. Row 4 and column 27 are reported as AB5.
    [[noreturn]] void BadValue(const TRowCell& cell, const std::string& value) {
        FReader.Fail("has the invalid value \"" + value + "\" in cell " + CellName(FRow, cell.Column));
    }

    // Paragraphs of a cell: text:p and text:h, one line each, with their
    // spans, spaces, tabs and line breaks; notes and comments left out.
    void ReadCellContent(bool wanted, bool& haveText) {
        // Also the depth of the cell's end, which ends the loop. With wanted false each child is
        // skipped and haveText stays as it was.
        const int depth = FReader.Depth();
        bool firstParagraph = true;
        const size_t start = FText.size();
        while (FReader.Read()) {
            if (FReader.IsEnd() && FReader.Depth() == depth) return;
            if (!FReader.IsStart()) continue;
            const xmlChar* name = FReader.Name();
            if (wanted && (name == kP || name == kH)) {
                // The break goes between paragraphs, never after the last: "a", an empty paragraph
                // and "b" give "a\n\nb".
                if (!firstParagraph) FText += '\n';
                firstParagraph = false;
                haveText = true;
                // Passes the start of the cell and not of the paragraph, so that the size limit
                // covers all its paragraphs together.
                if (!FReader.IsEmptyElement()) ReadParagraph(start);
            } else if (!FReader.IsEmptyElement()) {
                FReader.SkipElement();
            }
        }
        FReader.Fail("ends inside a table cell");
    }

    // Appends a paragraph to the pool. Elements not named here are entered and not skipped, so
    // text at any level of nested spans is met in document order until the end at the paragraph's
    // own depth.
    void ReadParagraph(size_t cellStart) {
        const int depth = FReader.Depth();
        while (FReader.Read()) {
            if (FReader.IsEnd() && FReader.Depth() == depth) return;
            if (FReader.IsText()) {
                FText += FReader.Value();
            } else if (FReader.IsStart()) {
                const xmlChar* name = FReader.Name();
                const bool empty = FReader.IsEmptyElement();
                if (name == kS) {
                    uint64_t count = 1;
                    FReader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                        if (Local(attr) == "c") count = Count(value);
                    });
                    // Without a count the element is one space; a count of 5000 is cut to 1024.
                    FText.append(std::min(count, kMaxSpaceRun), ' ');
                    if (!empty) FReader.SkipElement();
                } else if (name == kTab) {
                    FText += '\t';
                    if (!empty) FReader.SkipElement();
                } else if (name == kLineBreak) {
                    FText += '\n';
                    if (!empty) FReader.SkipElement();
                } else if (name == kNote || name == kAnnotation) {
                    // A note holds paragraphs of its own, which would otherwise run into the
                    // cell's text.
                    if (!empty) FReader.SkipElement();
                }
                // text:span, text:a and the like: their text follows.
            }
            // Checked after each piece, so that many short elements cannot add up past the limit
            // unnoticed.
            if (FText.size() - cellStart > kMaxCellText)
                FReader.Fail("has a cell text longer than " + std::to_string(kMaxCellText) + " bytes");
        }
        FReader.Fail("ends inside a paragraph");
    }

    // Writes the gathered row repeat times and leaves FRow on the next free row. A row without
    // cells only moves FRow, without a limit check: a blank run may reach past the sheet's end,
    // and only a later row with cells fails there.
    void StoreRow(uint64_t repeat) {
        if (FCells.empty()) {
            FRow += repeat;
            return;
        }
        TCells& cells = FSheet.Cells();
        for (uint64_t r = 0; r < repeat; ++r, ++FRow) {
            // Must come before the narrowing to 32 bits below.
            if (FRow > kXlsxMaxRow)
                FReader.Fail("has a row beyond the sheet's limits (row " + std::to_string(FRow + 1) + ")");
            const uint32_t row = static_cast<uint32_t>(FRow);
            for (const TRowCell& c : FCells) {
                if (c.SpanColumns > 1 || c.SpanRows > 1) {
                    // Counted over the whole table, once more for each repeat of the row.
                    if (++FMergedAreas > kMaxMergedAreas) FReader.Fail("has too many merged areas");
                    // Both ends are inclusive, so row 4 with a span of 3 ends at row 6. A span
                    // that runs over the sheet's edge is cut there, but one that starts past the
                    // last column fails.
                    const uint64_t lastRow = std::min<uint64_t>(FRow + c.SpanRows - 1, kXlsxMaxRow);
                    const uint64_t lastCol = std::min<uint64_t>(c.Column + c.SpanColumns - 1, kXlsxMaxColumn);
                    if (c.Column > kXlsxMaxColumn) FReader.Fail("has a merged area beyond the sheet's last column");
                    TRange& range = FSheet.Ranges().Add();
                    range.AddRect(row, static_cast<uint32_t>(lastRow), static_cast<uint32_t>(c.Column),
                                  static_cast<uint32_t>(lastCol));
                    range.MergeCells();
                }
                // An empty cell with a span leaves its merged area and no cell.
                if (c.Kind == TCellValueKind::Empty) continue;
                // Checks the whole run before its first cell is written, so a huge repeat fails at
                // once and the cast below cannot cut a column number short.
                if (c.Column + c.Repeat - 1 > kXlsxMaxColumn)
                    FReader.Fail("has a cell beyond the sheet's last column in row " + std::to_string(FRow + 1));
                TCellValueView value;
                value.kind = c.Kind;
                value.number = c.Number;
                value.boolean = c.Boolean;
                // A view into the row's pool, which does not change while the row is stored. For
                // cells that are not text it is empty.
                value.text = std::string_view(FText).substr(c.TextStart, c.TextSize);
                for (uint64_t k = 0; k < c.Repeat; ++k) {
                    TCell cell = cells.GetCell(row, static_cast<uint32_t>(c.Column + k));
                    if (c.XF >= 0) cell.SetXFTableIndex(c.XF);
                    cell.SetValue(value);
                    // Checked after each cell, because a small element may stand for rows times
                    // columns of them.
                    if (static_cast<uint64_t>(cells.Count()) > FContext.MaxCells)
                        FReader.Fail("holds more than " + std::to_string(FContext.MaxCells) + " cells");
                }
            }
        }
    }

    TXmlPartReader& FReader;
    TOdsTableContext& FContext;
    TSheet& FSheet;
    const xmlChar *kTableRow, *kTableCell, *kCoveredCell, *kTableColumn, *kP, *kH, *kS, *kTab, *kLineBreak, *kNote,
        *kAnnotation;
    std::vector<const xmlChar*> FContainers;

    // Zero-based number of the row being read.
    uint64_t FRow = 0;
    uint64_t FColumnCount = 0;
    std::vector<std::pair<uint64_t, TStyleFormat>> FColumnStyles;  // by first column
    std::vector<TRowCell> FCells;
    std::string FText;
    size_t FMergedAreas = 0;

    std::unordered_map<std::string, TStyleFormat> FStyleFormats;  // cell style -> format
    std::unordered_map<std::string, TStyleFormat> FDataFormats;   // data style -> format
    std::unordered_map<std::string, int> FCodeXF;                 // format code -> XF
    // A NUL cannot occur in XML, so no style name equals this start value and FLastFormat is set
    // before its first use.
    std::string FLastStyle = std::string(1, '\0');
    const TStyleFormat* FLastFormat = nullptr;
};

}  // namespace

// Walks the document body and adds a sheet for each table inside the spreadsheet element; tables
// elsewhere are ignored. TTableReader or SkipElement consumes each table whole, so tables nested
// in one never reach this loop.
void ReadOdsBody(TXmlPartReader& reader, TOdsTableContext& context) {
    const xmlChar* kTable = reader.Intern("table");
    const xmlChar* kNullDate = reader.Intern("null-date");
    const xmlChar* kSpreadsheet = reader.Intern("spreadsheet");
    bool inSpreadsheet = false, sawSpreadsheet = false;
    int tables = 0;
    while (reader.Read()) {
        if (reader.IsEnd() && reader.Name() == kSpreadsheet) inSpreadsheet = false;
        if (!reader.IsStart()) continue;
        const xmlChar* name = reader.Name();
        if (name == kSpreadsheet) {
            // An empty spreadsheet element sends no end that would clear the flag again.
            inSpreadsheet = !reader.IsEmptyElement();
            sawSpreadsheet = true;
        } else if (name == kNullDate && inSpreadsheet) {
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                double days = 0;
                // The offset is applied while cells are read, so it acts only on tables that
                // follow. A date that does not parse leaves the offset as it was.
                if (Local(attr) == "date-value" && ParseIsoDateText(value, days)) context.NullDateOffset = days;
            });
        } else if (name == kTable && inSpreadsheet) {
            std::string sheetName, style;
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                const std::string_view a = Local(attr);
                if (a == "name")
                    sheetName = value;
                else if (a == "style-name")
                    style = value;
            });
            TSheet& sheet = context.Workbook.Sheets().Add(sheetName);
            sheet.SetVisible(!context.Styles.IsHiddenTableStyle(style));
            sheet.SetSelected(tables == 0);
            // Later tables still get their sheet, with name and visibility, but their cells are
            // read only if the context asks for all sheets.
            if (tables++ == 0 || context.AllSheetCells)
                TTableReader(reader, context, sheet).Read();
            else if (!reader.IsEmptyElement())
                reader.SkipElement();
        }
    }
    // Needs a flag of its own, since inSpreadsheet is false again after the element's end.
    if (!sawSpreadsheet) reader.Fail("holds no spreadsheet");
}

}  // namespace quill
