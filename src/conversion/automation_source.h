// The cell source that keeps the rules of reading through a spreadsheet
// application (rows and columns from 1, the small header search, digits-only
// header match, log lines and progress) but reads the workbook with our own
// readers: .xls through the workbook reader, .xlsx through the OOXML loader,
// chosen by the file's content. Sheet 1 is the workbook's first sheet, or the
// chosen one. Every text, header cells included, is the general
// value-to-text conversion, which is what the application answers.
#pragma once

#include <memory>

#include "conversion/cell_source.h"
#include "conversion/workbook_cells.h"

namespace quill {

class TWorkbookFile;

class AutomationSource : public CellSource {
public:
    explicit AutomationSource(const LocaleFormatSettings& settings = DefaultFormatSettings());
    ~AutomationSource() override;
    CellSourceKind Kind() const override { return CellSourceKind::Automation; }
    void Open(const std::string& path) override;
    std::string CellText(int row, int column) override { return cells_.ValueText(row - 1, column - 1); }
    std::string DataText(int row, int column) override { return cells_.ValueText(row - 1, column - 1); }
    std::string_view SharedDataText(int row, int column, uint32_t& cursor, std::string& buffer) override {
        return cells_.ValueText(row - 1, column - 1, cursor, buffer);
    }
    bool SharedReading() const override { return true; }
    void PrepareSharedReading(int firstRow, int endRow) override { cells_.IndexRows(firstRow - 1, endRow - 1); }
    bool ColumnMayHoldValues(int column) override { return cells_.ColumnMayHoldValues(column - 1); }
    bool IsMerged(int row, int column) override { return cells_.Merged(row - 1, column - 1); }
    std::string SheetName() override { return cells_.SheetName(); }
    void Close() override;

private:
    std::unique_ptr<TWorkbookFile> file_;
    WorkbookCells cells_;
};

}  // namespace quill
