// One sheet of a loaded workbook, read by address within the grid.
#include "conversion/workbook_cells.h"

#include "common/code_page.h"
#include "numfmt/value_text.h"
#include "workbook/workbook_error.h"

namespace quill {

void WorkbookCells::Attach(TWorkbook& workbook, int sheetIndex) {
    if (workbook.Sheets().Count() == 0) throw EXLSError(EXLS_NOSHEETS);
    sheet_ = &workbook.Sheets().GetSheet(sheetIndex);
    maxRow_ = workbook.MaxRow();
    maxColumn_ = workbook.MaxColumn();
    cursor_ = 0;
}

std::string WorkbookCells::SheetName() const { return sheet_ ? sheet_->Name() : std::string(); }

bool WorkbookCells::Inside(int row, int column) const {
    return sheet_ != nullptr && row >= 0 && row <= maxRow_ && column >= 0 && column <= maxColumn_;
}

std::string WorkbookCells::DisplayText(int row, int column) {
    if (!Inside(row, column)) return {};
    return sheet_->Cells().GetCell(static_cast<uint32_t>(row), static_cast<uint32_t>(column)).ValueAsString(*settings_);
}

std::string_view WorkbookCells::ValueText(int row, int column, uint32_t& cursor, std::string& buffer) const {
    if (!Inside(row, column)) return {};
    // A cell the sheet does not hold has no value: no temporary cell is needed.
    const TCellValueView value =
        sheet_->Cells().ValueAt(static_cast<uint32_t>(row), static_cast<uint32_t>(column), cursor);
    if (value.kind == TCellValueKind::WideText) return value.text;  // UTF-8 as it stands
    if (value.kind == TCellValueKind::Empty) return {};
    // 8-bit text that decodes to itself (digits, codes) as it stands.
    if (value.kind == TCellValueKind::AnsiText && AnsiIsUtf8AsItStands(value.text, value.codePage)) return value.text;
    buffer = GeneralValueText(value, *settings_);
    return buffer;
}

bool WorkbookCells::ColumnMayHoldValues(int column) const {
    if (sheet_ == nullptr || column < 0 || column > maxColumn_) return false;
    return sheet_->Cells().ColumnMayHoldCells(static_cast<uint32_t>(column));
}

bool WorkbookCells::Merged(int row, int column) {
    if (!Inside(row, column)) return false;
    return sheet_->Cells().GetCell(static_cast<uint32_t>(row), static_cast<uint32_t>(column)).Merged();
}

}  // namespace quill
