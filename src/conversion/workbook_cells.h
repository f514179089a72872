// Cell access shared by the two cell sources: one sheet of a loaded workbook,
// addressed from 0, with addresses outside the workbook's grid (for .xls rows
// above 65535 and columns above 255) answered as empty and not merged without
// asking the model, so that no scan near the edge wraps around or raises.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "common/locale_settings.h"
#include "workbook/workbook.h"

namespace quill {

class WorkbookCells {
public:
    // Texts are rendered under these settings (kept by reference).
    explicit WorkbookCells(const LocaleFormatSettings& settings = DefaultFormatSettings()) : settings_(&settings) {}

    // Sheet 0 of the workbook (or the one given); a workbook without sheets
    // is refused with EXLSError EXLS_NOSHEETS (an opening failure for the caller).
    void Attach(TWorkbook& workbook, int sheetIndex = 0);
    void Detach() { sheet_ = nullptr; }
    // The name of the sheet read; empty when none is attached.
    std::string SheetName() const;

    // The display text of the cell's number format.
    std::string DisplayText(int row, int column);
    // The value through the general value-to-text conversion.
    std::string ValueText(int row, int column) {
        std::string buffer;
        const std::string_view text = ValueText(row, column, cursor_, buffer);
        if (text.data() != buffer.data()) buffer.assign(text);
        return buffer;
    }
    // The same with the caller's own place in the sheet's search: threads
    // with a cursor each may read at once while the workbook is not changed.
    // A text cell is answered from the sheet, any other value is written
    // into `buffer`.
    std::string_view ValueText(int row, int column, uint32_t& cursor, std::string& buffer) const;
    // Makes the sheet's cells quick to find in any order, rows [firstRow,
    // endRow) to be read (TCells::IndexRows).
    void IndexRows(int firstRow, int endRow) {
        if (sheet_)
            sheet_->Cells().IndexRows(static_cast<uint32_t>(std::max(firstRow, 0)),
                                      static_cast<uint32_t>(std::max(endRow, 0)));
    }
    // False when the column has no value in the rows indexed: known once
    // they are (true before).
    bool ColumnMayHoldValues(int column) const;
    bool Merged(int row, int column);

private:
    bool Inside(int row, int column) const;
    const LocaleFormatSettings* settings_;
    TSheet* sheet_ = nullptr;
    int64_t maxRow_ = 0;
    int64_t maxColumn_ = 0;
    uint32_t cursor_ = 0;
};

}  // namespace quill
