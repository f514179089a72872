// The workbook, its list of sheets, and each sheet's merged-area lookup.
#include "xls/workbook.h"

#include <algorithm>

#include "common/text.h"
#include "xls/link_table.h"
#include "xls/xls_error.h"

namespace quill {

// ---- TSheet ---------------------------------------------------------------

TSheet::TSheet(TWorkbook* wbk)
    : FWbk(wbk),
      FCells(this, &wbk->CommonData()),
      FRows(this, &wbk->CommonData()),
      FColumns(this, &wbk->CommonData()),
      FRanges(this) {}

// CheckName throws before FName changes. It searches all sheets of the workbook, so a sheet's own
// current name is refused too.
void TSheet::SetName(std::string_view name) {
    FWbk->Sheets().CheckName(name);
    FName = std::string(name);
}

// Rebuilds the lookup data for IsMergedCell from the merged ranges: collect the rectangles, sort
// them, build the tree, then note the version. It can be const because it alters only cached
// members.
void TSheet::RebuildMergeIndex() const {
    FMergedRects.clear();
    for (const auto& range : FRanges.FRanges) {
        if (!range->Merged()) continue;
        for (const TRangeRect& r : range->Rects())
            if (r.RowTo >= r.RowFrom && r.ColumnTo >= r.ColumnFrom) FMergedRects.push_back(r);
    }
    // The order by RowFrom lets IsMergedCell cut off, with one binary search, the rectangles that
    // start below the row.
    std::sort(FMergedRects.begin(), FMergedRects.end(),
              [](const TRangeRect& a, const TRangeRect& b) { return a.RowFrom < b.RowFrom; });
    // Segment tree over the sorted rectangles: node n holds the highest RowTo
    // of its span, so a lookup skips every span that ends above the row.
    const size_t n = FMergedRects.size();
    FMergedMaxRowTo.assign(n == 0 ? 0 : 4 * n, 0);
    if (n != 0) {
        struct Builder {
            const std::vector<TRangeRect>& rects;
            std::vector<uint32_t>& tree;
            // Covers the half-open span from lo to hi. For RowTo values 5, 2, 9 node 1 gets 5,
            // node 2 gets 9 for the pair 2, 9, and the root gets 9.
            uint32_t Build(size_t node, size_t lo, size_t hi) {
                if (hi - lo == 1) return tree[node] = rects[lo].RowTo;
                const size_t mid = (lo + hi) / 2;
                return tree[node] = std::max(Build(2 * node + 1, lo, mid), Build(2 * node + 2, mid, hi));
            }
        } builder{FMergedRects, FMergedMaxRowTo};
        builder.Build(0, 0, n);
    }
    // Set last, so a rebuild cut short by an exception is repeated at the next lookup.
    FMergeIndexVersion = FMergeVersion;
}

bool TSheet::IsMergedCell(uint32_t row, uint32_t col) const {
    if (FMergeIndexVersion != FMergeVersion) RebuildMergeIndex();
    const size_t n = FMergedRects.size();
    if (n == 0) return false;
    // Only rectangles starting at or above the row can hold it.
    const size_t limit = static_cast<size_t>(
        std::upper_bound(FMergedRects.begin(), FMergedRects.end(), row,
                         [](uint32_t r, const TRangeRect& rect) { return r < rect.RowFrom; }) -
        FMergedRects.begin());
    // limit counts the rectangles that start at or above the row: starts 1, 4, 4, 9 and row 4 give
    // 3. At 0 all of them start below it.
    if (limit == 0) return false;
    struct Query {
        const std::vector<TRangeRect>& rects;
        const std::vector<uint32_t>& tree;
        size_t limit;
        uint32_t row, col;
        bool Run(size_t node, size_t lo, size_t hi) const {
            // Skips a span whose rectangles all start below the row or all end above it. Columns
            // are not in the tree, so they are tested only at a leaf.
            if (lo >= limit || tree[node] < row) return false;
            if (hi - lo == 1) return rects[lo].Contains(row, col);
            const size_t mid = (lo + hi) / 2;
            return Run(2 * node + 1, lo, mid) || Run(2 * node + 2, mid, hi);
        }
    } query{FMergedRects, FMergedMaxRowTo, limit, row, col};
    return query.Run(0, 0, n);
}

bool TSheet::FindMergedRectContainingCellCoord(uint32_t row, uint32_t col, TRangeRect& rect) const {
    for (const auto& range : FRanges.FRanges) {
        if (range->Merged() && range->FindRectContainingCellCoord(row, col, rect)) return true;
    }
    return false;
}

bool TSheet::GetUsedRect(TRangeRect& rect) const {
    const auto& recs = FCells.Records();
    if (recs.empty()) return false;
    TRangeRect r;
    // The start values are turned inside out so that the first cell replaces them. Cells (3, 2)
    // and (7, 1) give rows 3 to 7 and columns 1 to 2.
    r.RowFrom = 65535;
    r.ColumnFrom = 255;
    r.RowTo = 0;
    r.ColumnTo = 0;
    for (const TCellRec& c : recs) {
        r.RowFrom = std::min(r.RowFrom, c.Row);
        r.RowTo = std::max(r.RowTo, c.Row);
        r.ColumnFrom = std::min(r.ColumnFrom, c.Col);
        r.ColumnTo = std::max(r.ColumnTo, c.Col);
    }
    rect = r;
    return true;
}

void TSheet::GroupRows(uint32_t rowFrom, uint32_t rowTo) {
    // The counter is 64 bits wide because a 32-bit one would wrap to 0 and loop forever when rowTo
    // is UINT32_MAX.
    for (uint64_t r = rowFrom; r <= rowTo; ++r) {
        TRow row = FRows.GetRow(static_cast<uint32_t>(r));
        // Level 7 is the ceiling; a row already there stays, so a following UnGroupRows takes it
        // to 6.
        if (row.OutlineLevel() < 7) row.SetOutlineLevel(row.OutlineLevel() + 1);
    }
}

void TSheet::UnGroupRows(uint32_t rowFrom, uint32_t rowTo) {
    for (uint64_t r = rowFrom; r <= rowTo; ++r) {
        TRow row = FRows.GetRow(static_cast<uint32_t>(r));
        if (row.OutlineLevel() > 0) row.SetOutlineLevel(row.OutlineLevel() - 1);
    }
}

void TSheet::GroupColumns(uint32_t columnFrom, uint32_t columnTo) {
    for (uint64_t c = columnFrom; c <= columnTo; ++c) {
        TColumn column = FColumns.GetColumn(static_cast<uint32_t>(c));
        if (column.OutlineLevel() < 7) column.SetOutlineLevel(column.OutlineLevel() + 1);
    }
}

void TSheet::UnGroupColumns(uint32_t columnFrom, uint32_t columnTo) {
    for (uint64_t c = columnFrom; c <= columnTo; ++c) {
        TColumn column = FColumns.GetColumn(static_cast<uint32_t>(c));
        if (column.OutlineLevel() > 0) column.SetOutlineLevel(column.OutlineLevel() - 1);
    }
}

void TSheet::CopyFrom(const TSheet& source) {
    FCells.CopyFrom(source.FCells);
    FRows.FItems = source.FRows.FItems;
    // The index holds positions and reads keys through this sheet's own list, so the list must be
    // copied first.
    FRows.FIndex.Rebuild(static_cast<uint32_t>(FRows.FItems.size()),
                         [this](uint32_t p) { return uint64_t(FRows.FItems[p].Index); });
    FColumns.FItems = source.FColumns.FItems;
    FColumns.FIndex.Rebuild(static_cast<uint32_t>(FColumns.FItems.size()),
                            [this](uint32_t p) { return uint64_t(FColumns.FItems[p].Index); });
    // Ranges are appended to those already here, while rows and columns are replaced;
    // TSheets::Copy calls this on a new sheet.
    for (const auto& range : source.FRanges.FRanges) {
        TRange& copy = FRanges.Add();
        copy.SetName(range->Name());
        copy.AddRangeRects(*range);
        if (range->Merged()) copy.MergeCells();
    }
    FPageSetup = source.FPageSetup;
    FPageBreaks = source.FPageBreaks;
    FImages = source.FImages;
    FWindowOptions = source.FWindowOptions;
}

// ---- TSheets --------------------------------------------------------------

void TSheets::CheckIndex(int ind) const {
    if (ind < 0 || ind >= Count())
        throw EListError("List index (" + std::to_string(ind) + ") out of bounds !");
}

TSheet& TSheets::GetSheet(int ind) const {
    CheckIndex(ind);
    return *FSheets[ind];
}

TSheet* TSheets::GetSheetByName(std::string_view name) const {
    for (const auto& s : FSheets)
        if (s->Name() == name) return s.get();
    return nullptr;
}

void TSheets::CheckName(std::string_view name) const {
    // Length is counted in UTF-16 units and must be 1 to 255; a character outside the basic plane
    // counts as 2.
    const size_t length = Utf8ToUtf16(name).size();
    if (length == 0 || length >= 256) throw EXLSError(EXLS_BADSHEETNAMELENGTH);
    if (IsBlank(name) || GetSheetByName(name)) throw EXLSError(EXLS_BADSHEETNAME);
}

// Keeps each sheet's FIndex equal to its place in the list, so it must follow every insertion,
// removal or move.
void TSheets::Renumber() {
    for (size_t i = 0; i < FSheets.size(); ++i) FSheets[i]->FIndex = static_cast<int>(i);
}

TSheet& TSheets::Add(std::string_view name) {
    CheckName(name);
    auto sheet = std::make_unique<TSheet>(FWbk);
    sheet->FName = std::string(name);
    FSheets.push_back(std::move(sheet));
    Renumber();
    return *FSheets.back();
}

TSheet& TSheets::AddTo(int destInd, std::string_view name) {
    TSheet& sheet = Add(name);
    // destInd is checked only here, with the new sheet counted in. The reference stays valid, as
    // only the owning pointers move.
    Move(Count() - 1, destInd);
    return sheet;
}

TSheet& TSheets::Copy(int sourceInd, int destInd, std::string_view name) {
    CheckIndex(sourceInd);
    CheckName(name);
    auto sheet = std::make_unique<TSheet>(FWbk);
    sheet->FName = std::string(name);
    sheet->CopyFrom(*FSheets[sourceInd]);
    // Unlike in AddTo, an out-of-range destInd is clamped, and Count() means the end.
    destInd = std::clamp(destInd, 0, Count());
    TSheet& result = *sheet;
    FSheets.insert(FSheets.begin() + destInd, std::move(sheet));
    Renumber();
    return result;
}

void TSheets::Delete(int ind) {
    CheckIndex(ind);
    FSheets.erase(FSheets.begin() + ind);
    Renumber();
}

void TSheets::DeleteByName(std::string_view name) {
    for (size_t i = 0; i < FSheets.size(); ++i) {
        if (FSheets[i]->Name() == name) {
            Delete(static_cast<int>(i));
            return;
        }
    }
}

void TSheets::Move(int sourceInd, int destInd) {
    CheckIndex(sourceInd);
    CheckIndex(destInd);
    // destInd is the place in the finished list: moving 0 to 2 in A B C D gives B C A D.
    auto sheet = std::move(FSheets[sourceInd]);
    FSheets.erase(FSheets.begin() + sourceInd);
    FSheets.insert(FSheets.begin() + destInd, std::move(sheet));
    Renumber();
}

void TSheets::Clear() { FSheets.clear(); }

// ---- TWorkbook ------------------------------------------------------------

TWorkbook::TWorkbook(int sheetCount) {
    FLinkTable = std::make_unique<TXLSLinkTable>();
    FCommonWorkbookCellData.Palette = &FPalette;
    // The tables must exist before the first sheet, whose cells, rows and columns get the address
    // of the shared data.
    MakeTables();
    for (int i = 1; i <= sheetCount; ++i) FSheets.Add("Sheet" + std::to_string(i));
    if (sheetCount > 0) FSheets.GetSheet(0).SetSelected(true);
}

// Sheets go first, while the tables their shared data points to still exist.
TWorkbook::~TWorkbook() { FSheets.Clear(); }

// Replacing the tables destroys the old ones, so the three raw pointers are renewed at once.
void TWorkbook::MakeTables() {
    FFormatStrings = std::make_unique<TFormatStrings>();
    FFontTable = std::make_unique<TVirtualFontTable>();
    FXFTable = std::make_unique<TVirtualXFTable>();
    FCommonWorkbookCellData.FontTable = FFontTable.get();
    FCommonWorkbookCellData.XFTable = FXFTable.get();
    FCommonWorkbookCellData.FormatStringsTable = FFormatStrings.get();
}

void TWorkbook::Clear() {
    // Sheets are dropped before MakeTables so that none is left using a destroyed table. The
    // workbook then has no sheets at all.
    FSheets.Clear();
    MakeTables();
    FLinkTable->Clear();
    FProtectPassword.clear();
    FProtectPasswordHash = 0;
}

}  // namespace quill
