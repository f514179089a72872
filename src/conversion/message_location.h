// Where each finding of a run stands in the workbook. Sheet reading records
// where the data rows begin; the document names the XML attribute a finding
// concerns; this turns the two into the sheet, the cell, the column number
// of the printed form and a caption, carried beside the unchanged log line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/message_log.h"
#include "conversion/column_map.h"

namespace quill {

// Where the rows of a read sheet stand, counted from 0.
struct SheetPlace {
    std::string sheetName;
    int firstDataRow = -1;  // the sheet row of the first data row
    int columnBase = 0;     // subtracted from the column map's columns (1 for sources counting from 1)
    // The book's own totals row below the data ("Всего"): its sheet row and,
    // per entry of the column map, the text under the entry's first column.
    int totalsRow = -1;
    std::vector<std::string> totals;
};

// The column map entry an XML attribute or element takes its value from,
// which of the entry's columns holds it (0: all; 1, 2: the first or second
// of a number | date or ИНН | КПП pair) and a caption for people.
struct FieldSource {
    TXMLFieldIndex entry;
    int part;
    const char* caption;
};
// The attribute as the document names it ("ДатаСчФПрод", "СвПокуп/ИННЮЛ").
std::optional<FieldSource> FieldSourceOf(std::string_view attribute);

// A log in front of the run's log: every record that passes gets its
// location from the row being converted and its attribute.
class LocatingLog : public MessageLog {
public:
    LocatingLog(MessageLog& inner, const TXMLFields& fields, const SheetPlace& place)
        : inner_(inner), fields_(fields), place_(place) {}

    // The data row being converted (its index in the column map); EndRows
    // after the last, so that the totals' findings name no row.
    void SetRow(size_t index) { row_ = static_cast<long>(index); }
    void EndRows() { row_ = -1; }
    // The column being summed for the totals: a finding that names a row
    // index then points at that row's cell of the entry.
    void SetSummedEntry(TXMLFieldIndex entry) { summed_ = entry; }
    // A record for the current row and the attribute, location filled in.
    MessageRecord At(std::string_view attribute) const;
    // The address of an entry's cells in a data row ("O11", "C11:D11").
    std::string CellOf(long rowIndex, TXMLFieldIndex entry, int part = 0) const;

    void Clear() override { inner_.Clear(); }
    void Append(const std::string& line) override { inner_.Append(line); }
    void ReplaceLast(const std::string& line) override { inner_.ReplaceLast(line); }
    void AppendToLast(const std::string& text) override { inner_.AppendToLast(text); }
    void AppendRecord(const MessageRecord& record) override;

private:
    void Fill(MessageRecord& record) const;

    MessageLog& inner_;
    const TXMLFields& fields_;
    const SheetPlace& place_;
    long row_ = -1;
    std::optional<TXMLFieldIndex> summed_;
};

}  // namespace quill
