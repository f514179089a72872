// The in-memory workbook: an ordered list of sheets, each with its cells, row
// and column settings and ranges, plus the workbook-wide format tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "workbook/cells.h"
#include "workbook/format_tables.h"
#include "workbook/palette.h"
#include "workbook/ranges.h"
#include "workbook/rows_columns.h"
#include "workbook/workbook_common.h"

namespace quill {

class TWorkbook;
class TXLSLinkTable;

struct TCellCoord {
    uint32_t Row = 0;
    uint16_t Column = 0;
};

struct TSheetWindowOptions {
    bool DisplayGrids = true;
    bool DisplayRightToLeft = false;
    bool DisplayRowColHeaders = true;
    bool DisplayZero = true;
    TCellCoord FreezePoint;
    uint8_t ZoomPercent = 100;
    bool PageBreakPreview = false;
};

// Print settings of a sheet (filled by the reader, used by no conversion).
struct TPageSetup {
    double LeftMargin = 0.75, RightMargin = 0.75, TopMargin = 1, BottomMargin = 1;
    double HeaderMargin = 0.5, FooterMargin = 0.5;
    bool PrintRowColLabels = false, PrintGrid = false;
    bool RowGroupAtTop = false, ColumnGroupAtLeft = false, Zoom = true;
    bool CenterHorizontally = false, CenterVertically = false;
    uint8_t PaperSize = 0;
    uint16_t Scale = 100, StartPageNum = 0xFFFF, FitPagesWidth = 1, FitPagesHeight = 1;
    bool PrintPagesOrder = false, Orientation = false, BlackAndWhite = false, Draft = false;
    std::string HeaderTextLeft, HeaderText, HeaderTextRight;
    std::string FooterTextLeft, FooterText, FooterTextRight;
    TRangeRects PrintArea;
    int PrintRowsOnEachPageFrom = -1, PrintRowsOnEachPageTo = -1;
    int PrintColumnsOnEachPageFrom = -1, PrintColumnsOnEachPageTo = -1;
};

// Pictures, comments and validations are kept as the reader found them.
struct TXLSImage {
    uint32_t Row = 0;
    uint16_t Column = 0;
    std::string Data;
};
struct TCellComment {
    uint32_t Row = 0;
    uint16_t Column = 0;
    std::string Text;
    std::string Author;
};
struct TCellValidation {
    std::string Data;  // the DV record as read
};

class TSheet {
public:
    explicit TSheet(TWorkbook* wbk);
    TSheet(const TSheet&) = delete;
    TSheet& operator=(const TSheet&) = delete;

    TCells& Cells() { return FCells; }
    const TCells& Cells() const { return FCells; }
    TRows& Rows() { return FRows; }
    TColumns& Columns() { return FColumns; }
    TRanges& Ranges() { return FRanges; }
    const TRanges& Ranges() const { return FRanges; }
    TWorkbook* Workbook() const { return FWbk; }

    const std::string& Name() const { return FName; }
    // The sheet name rule: EXLS_BADSHEETNAMELENGTH, EXLS_BADSHEETNAME (the
    // sheet's own name counts as a duplicate).
    void SetName(std::string_view name);
    int Index() const { return FIndex; }

    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool v) { FSelected = v; }
    TSheetWindowOptions& WindowOptions() { return FWindowOptions; }
    TPageSetup& PageSetup() { return FPageSetup; }
    std::vector<TCellCoord>& PageBreaks() { return FPageBreaks; }
    std::vector<TXLSImage>& Images() { return FImages; }
    std::vector<TCellValidation>& CellValidations() { return FCellValidations; }
    std::vector<TCellComment>& CellComments() { return FCellComments; }

    bool IsProtected() const { return FProtectPasswordHash != 0; }
    uint16_t ProtectPasswordHash() const { return FProtectPasswordHash; }
    void SetProtectPasswordHash(uint16_t hash) { FProtectPasswordHash = hash; }
    uint16_t ProtectMode() const { return FProtectMode; }
    void SetProtectMode(uint16_t mode) { FProtectMode = mode; }
    void UnProtectWithoutPassword() { FProtectPasswordHash = 0; }

    // True when (row, col) lies in a merged area of this sheet.
    bool IsMergedCell(uint32_t row, uint32_t col) const;
    // The merged area holding a cell: the first merged range containing it,
    // and of that range the last rectangle containing it.
    bool FindMergedRectContainingCellCoord(uint32_t row, uint32_t col, TRangeRect& rect) const;
    bool FindMergedRectContainingCell(const TCell& cell, TRangeRect& rect) const {
        return FindMergedRectContainingCellCoord(cell.Row(), cell.Col(), rect);
    }
    // The smallest rectangle holding every stored cell; false when none.
    bool GetUsedRect(TRangeRect& rect) const;

    void GroupRows(uint32_t rowFrom, uint32_t rowTo);
    void UnGroupRows(uint32_t rowFrom, uint32_t rowTo);
    void GroupColumns(uint32_t columnFrom, uint32_t columnTo);
    void UnGroupColumns(uint32_t columnFrom, uint32_t columnTo);
    void Freeze(uint32_t row, uint16_t column) { FWindowOptions.FreezePoint = {row, column}; }
    void UnFreeze() { FWindowOptions.FreezePoint = {}; }

    // Called by ranges when their rectangles or merge marks change.
    void MergedAreasChanged() { ++FMergeVersion; }

private:
    friend class TSheets;
    void CopyFrom(const TSheet& source);
    void RebuildMergeIndex() const;

    TWorkbook* FWbk;
    TCells FCells;
    TRows FRows;
    TColumns FColumns;
    TRanges FRanges;
    int FIndex = 0;
    std::string FName;
    TPageSetup FPageSetup;
    std::vector<TCellCoord> FPageBreaks;
    std::vector<TXLSImage> FImages;
    std::vector<TCellValidation> FCellValidations;
    std::vector<TCellComment> FCellComments;
    uint16_t FProtectPasswordHash = 0;
    uint16_t FProtectMode = 0x4400;
    bool FVisible = true;
    bool FSelected = false;
    TSheetWindowOptions FWindowOptions;

    // Merged-area lookup, rebuilt when the ranges change: a segment tree over
    // the row stripes between area edges; each node holds the union of the
    // column spans of the areas covering its whole stripe range, as sorted
    // disjoint (first << 16 | last) spans. A lookup walks one leaf-to-root
    // path with a binary search per node, however the areas overlap.
    uint64_t FMergeVersion = 1;
    mutable uint64_t FMergeIndexVersion = 0;
    mutable std::vector<uint64_t> FMergeRowEdges;   // sorted distinct first rows and last rows + 1
    mutable size_t FMergeLeaves = 0;                // power of two >= stripe count
    mutable std::vector<uint32_t> FMergeNodeStart;  // per node: first span in FMergeSpans
    mutable std::vector<uint32_t> FMergeNodeCount;  // per node: number of spans
    mutable std::vector<uint32_t> FMergeSpans;
};

class TSheets {
public:
    explicit TSheets(TWorkbook* wbk) : FWbk(wbk) {}
    int Count() const { return static_cast<int>(FSheets.size()); }
    // Raises EListError "List index (N) out of bounds !" outside 0..Count-1.
    TSheet& GetSheet(int ind) const;
    TSheet& operator[](int ind) const { return GetSheet(ind); }
    TSheet* GetSheetByName(std::string_view name) const;
    TSheet& Add(std::string_view name);
    TSheet& AddTo(int destInd, std::string_view name);
    TSheet& Copy(int sourceInd, int destInd, std::string_view name);
    void Delete(int ind);
    void DeleteByName(std::string_view name);
    void Move(int sourceInd, int destInd);
    void Clear();

    // The sheet name rule against the workbook's sheets.
    void CheckName(std::string_view name) const;

private:
    friend class TSheet;
    void Renumber();
    void CheckIndex(int ind) const;
    TWorkbook* FWbk;
    std::vector<std::unique_ptr<TSheet>> FSheets;
    // The names of the sheets, so a name check costs no walk over them all.
    std::unordered_set<std::string> FNames;
};

class TWorkbook {
public:
    // A workbook with sheetCount sheets named "Sheet1", "Sheet2", ...; the
    // first one is selected.
    explicit TWorkbook(int sheetCount = 1);
    ~TWorkbook();
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    TSheets& Sheets() { return FSheets; }
    const TSheets& Sheets() const { return FSheets; }
    TFormatStrings& FormatStrings() { return *FFormatStrings; }
    TVirtualFontTable& FontTable() { return *FFontTable; }
    TVirtualXFTable& XFTable() { return *FXFTable; }
    TXLSLinkTable& LinkTable() { return *FLinkTable; }
    TXLPalette& Palette() { return FPalette; }
    TCommonWorkbookCellData& CommonData() { return FCommonWorkbookCellData; }
    // The Windows code page of the workbook's 8-bit text.
    int CodePage() const { return FCommonWorkbookCellData.CodePage; }
    void SetCodePage(int codePage) { FCommonWorkbookCellData.CodePage = codePage; }

    bool IsProtected() const { return FProtectPasswordHash != 0; }
    uint16_t ProtectPasswordHash() const { return FProtectPasswordHash; }
    void SetProtectPasswordHash(uint16_t hash) { FProtectPasswordHash = hash; }
    void UnProtectWithoutPassword() {
        FProtectPassword.clear();
        FProtectPasswordHash = 0;
    }

    // No sheets; built-in number formats, default font and XF; link table and
    // protection cleared. The palette, processing state and limits stay.
    void Clear();
    TSheet* SheetByName(std::string_view name) const { return FSheets.GetSheetByName(name); }
    TXLSProcessingState ProcessingState() const { return FCommonWorkbookCellData.ProcessingState; }
    void SetProcessingState(TXLSProcessingState state) { FCommonWorkbookCellData.ProcessingState = state; }

    // Adds a text the cells of every sheet may share (TCells::AppendSharedText):
    // its offset there. Raises EXLS_NOTENOUGHBUFFER past 4 GiB of them.
    uint32_t AddSharedText(std::string_view text);
    std::string_view SharedText(uint32_t offset, uint32_t length) const {
        return std::string_view(FCommonWorkbookCellData.SharedText).substr(offset, length);
    }

    // Cell address limits (.xls: rows 0..65535, columns 0..255).
    uint32_t MaxRow() const { return FCommonWorkbookCellData.MaxRow; }
    uint16_t MaxColumn() const { return FCommonWorkbookCellData.MaxColumn; }
    void SetLimits(uint32_t maxRow, uint16_t maxColumn) {
        FCommonWorkbookCellData.MaxRow = maxRow;
        FCommonWorkbookCellData.MaxColumn = maxColumn;
    }

private:
    void MakeTables();

    TCommonWorkbookCellData FCommonWorkbookCellData;
    std::unique_ptr<TFormatStrings> FFormatStrings;
    std::unique_ptr<TVirtualFontTable> FFontTable;
    std::unique_ptr<TVirtualXFTable> FXFTable;
    std::unique_ptr<TXLSLinkTable> FLinkTable;
    TXLPalette FPalette;
    std::string FProtectPassword;
    uint16_t FProtectPasswordHash = 0;
    TSheets FSheets{this};
};

}  // namespace quill

namespace quill {

template <class F>
void TRow::ForEachLineCell(F f) {
    TCells& cells = FOwner->Owner()->Cells();
    const auto& recs = cells.Records();
    for (size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].Row != FKey) continue;
        TCell cell = cells.GetItem(static_cast<int>(i));
        f(cell);
    }
}

template <class F>
void TColumn::ForEachLineCell(F f) {
    TCells& cells = FOwner->Owner()->Cells();
    const auto& recs = cells.Records();
    for (size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].Col != FKey) continue;
        TCell cell = cells.GetItem(static_cast<int>(i));
        f(cell);
    }
}

}  // namespace quill
