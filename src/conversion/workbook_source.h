// The cell source over the program's own .xls reader: the whole workbook is
// loaded once and every cell is read from memory. Rows and columns count
// from 0; header cells and row numbers are compared as their display text,
// data values go through the general value-to-text conversion.
#pragma once

#include <memory>

#include "conversion/cell_source.h"
#include "conversion/workbook_cells.h"

namespace quill {

class TXLSFile;

class WorkbookSource : public CellSource {
public:
    explicit WorkbookSource(const LocaleFormatSettings& settings = DefaultFormatSettings());
    ~WorkbookSource() override;
    CellSourceKind Kind() const override { return CellSourceKind::Workbook; }
    void Open(const std::string& path) override;
    std::string CellText(int row, int column) override { return cells_.DisplayText(row, column); }
    std::string DataText(int row, int column) override { return cells_.ValueText(row, column); }
    std::string_view SharedDataText(int row, int column, uint32_t& cursor, std::string& buffer) override {
        return cells_.ValueText(row, column, cursor, buffer);
    }
    bool SharedReading() const override { return true; }
    void PrepareSharedReading(int firstRow, int endRow) override { cells_.IndexRows(firstRow, endRow); }
    bool ColumnMayHoldValues(int column) override { return cells_.ColumnMayHoldValues(column); }
    bool IsMerged(int row, int column) override { return cells_.Merged(row, column); }
    std::string SheetName() override { return cells_.SheetName(); }
    void Close() override;

private:
    std::unique_ptr<TXLSFile> file_;
    WorkbookCells cells_;
};

}  // namespace quill
