// The workbook, its list of sheets, and each sheet's merged-area lookup.
#include "workbook/workbook.h"

#include <algorithm>

#include "common/text.h"
#include "workbook/link_table.h"
#include "workbook/workbook_error.h"

namespace quill {

// ---- TSheet ---------------------------------------------------------------

TSheet::TSheet(TWorkbook* wbk)
    : FWbk(wbk),
      FCells(this, &wbk->CommonData()),
      FRows(this, &wbk->CommonData()),
      FColumns(this, &wbk->CommonData()),
      FRanges(this) {}

// CheckName runs first and raises on a bad name, so a failed rename changes neither FName nor the
// name set.
void TSheet::SetName(std::string_view name) {
    TSheets& sheets = FWbk->Sheets();
    sheets.CheckName(name);
    // The old name leaves the set while FName still holds it; after the assignment it could no
    // longer be found there.
    sheets.FNames.erase(FName);
    FName = std::string(name);
    sheets.FNames.insert(FName);
}

// Builds the tree in two passes over the rectangles: count the spans per node, then place them in
// one shared array. Example: areas A (rows 2..4, columns 1..3) and B (rows 4..6, columns 2..5)
// give edges 2, 4, 5, 7, so three stripes and four leaves. A lands on node 2, B on nodes 5 and 6.
void TSheet::RebuildMergeIndex() const {
    std::vector<TRangeRect> rects;
    for (const auto& range : FRanges.FRanges) {
        if (!range->Merged()) continue;
        for (const TRangeRect& r : range->Rects())
            if (r.RowTo >= r.RowFrom && r.ColumnTo >= r.ColumnFrom) rects.push_back(r);
    }
    FMergeRowEdges.clear();
    FMergeNodeStart.clear();
    FMergeNodeCount.clear();
    FMergeSpans.clear();
    FMergeLeaves = 0;
    // Set before the early return, so a sheet without merged areas is not rebuilt on each lookup.
    // FMergeLeaves stays 0 to mark that case.
    FMergeIndexVersion = FMergeVersion;
    if (rects.empty()) return;

    for (const TRangeRect& r : rects) {
        FMergeRowEdges.push_back(r.RowFrom);
        // Widened before adding 1, so a last row of 0xFFFFFFFF does not wrap to 0.
        FMergeRowEdges.push_back(uint64_t(r.RowTo) + 1);
    }
    std::sort(FMergeRowEdges.begin(), FMergeRowEdges.end());
    FMergeRowEdges.erase(std::unique(FMergeRowEdges.begin(), FMergeRowEdges.end()), FMergeRowEdges.end());
    // Empty rectangles were dropped above, so at least two distinct edges exist and this is 1 or
    // more.
    const size_t stripes = FMergeRowEdges.size() - 1;
    FMergeLeaves = 1;
    while (FMergeLeaves < stripes) FMergeLeaves *= 2;
    auto edge = [&](uint64_t row) {
        return size_t(std::lower_bound(FMergeRowEdges.begin(), FMergeRowEdges.end(), row) - FMergeRowEdges.begin());
    };
    // The nodes covering stripes [lo, hi) of a rectangle, bottom-up.
    auto forEachNode = [&](const TRangeRect& r, auto f) {
        size_t lo = edge(r.RowFrom) + FMergeLeaves, hi = edge(uint64_t(r.RowTo) + 1) + FMergeLeaves;
        while (lo < hi) {
            // An odd lo is a right child whose parent also covers stripes outside the rectangle,
            // so the node is taken itself. The same holds for an odd hi, whose left neighbour is
            // the last node inside.
            if (lo & 1) f(lo++);
            if (hi & 1) f(--hi);
            lo >>= 1;
            hi >>= 1;
        }
    };
    const size_t nodes = 2 * FMergeLeaves;
    FMergeNodeCount.assign(nodes, 0);
    for (const TRangeRect& r : rects) forEachNode(r, [&](size_t n) { ++FMergeNodeCount[n]; });
    FMergeNodeStart.assign(nodes, 0);
    uint64_t total = 0;
    for (size_t n = 0; n < nodes; ++n) {
        FMergeNodeStart[n] = static_cast<uint32_t>(total);
        total += FMergeNodeCount[n];
    }
    FMergeSpans.assign(total, 0);
    // A copy of the starts serves as write positions, leaving FMergeNodeStart intact for lookups.
    std::vector<uint32_t> fill(FMergeNodeStart);
    for (const TRangeRect& r : rects) {
        // With the first column in the high half, plain integer order sorts by first column, then
        // by last: columns 1..3 become 0x00010003.
        const uint32_t span = uint32_t(r.ColumnFrom) << 16 | r.ColumnTo;
        forEachNode(r, [&](size_t n) { FMergeSpans[fill[n]++] = span; });
    }
    // Each node's spans sorted and joined where they overlap or touch.
    for (size_t n = 0; n < nodes; ++n) {
        if (FMergeNodeCount[n] == 0) continue;
        uint32_t* first = FMergeSpans.data() + FMergeNodeStart[n];
        uint32_t* last = first + FMergeNodeCount[n];
        std::sort(first, last);
        uint32_t* out = first;
        for (uint32_t* it = first + 1; it != last; ++it) {
            const uint32_t curTo = *out & 0xFFFF;
            // The + 1 also joins neighbours: 1..3 and 4..6 become 1..6. The joined spans are
            // disjoint, which lets IsMergedCell test a single span per node.
            if ((*it >> 16) <= curTo + 1) {
                if ((*it & 0xFFFF) > curTo) *out = (*out & 0xFFFF0000u) | (*it & 0xFFFF);
            } else {
                *++out = *it;
            }
        }
        // Only the count shrinks; the node's start stays, and the slots behind the joined spans
        // are no longer read.
        FMergeNodeCount[n] = static_cast<uint32_t>(out - first + 1);
    }
}

// Rebuilds the index on the first call after a change, so even this const method writes the
// mutable fields. In the example at RebuildMergeIndex, row 4 is stripe 1, leaf 5; column 1 misses
// B there and is found in A at node 2.
bool TSheet::IsMergedCell(uint32_t row, uint32_t col) const {
    if (FMergeIndexVersion != FMergeVersion) RebuildMergeIndex();
    // The leaf test must come first: without merged areas the edge list is empty and has no front
    // or back.
    if (FMergeLeaves == 0 || row < FMergeRowEdges.front() || row >= FMergeRowEdges.back()) return false;
    const size_t stripe =
        size_t(std::upper_bound(FMergeRowEdges.begin(), FMergeRowEdges.end(), uint64_t(row)) - FMergeRowEdges.begin()) -
        1;
    // Each area covering the stripe is stored on exactly one node of this path, so all of it up to
    // the root, node 1, may need a look.
    for (size_t n = stripe + FMergeLeaves; n >= 1; n >>= 1) {
        const uint32_t count = FMergeNodeCount[n];
        if (count == 0) continue;
        const uint32_t* first = FMergeSpans.data() + FMergeNodeStart[n];
        // The last span starting at or before the column.
        const uint32_t* it = std::upper_bound(first, first + count, (col << 16) | 0xFFFFu);
        if (it != first && (it[-1] & 0xFFFF) >= col) return true;
    }
    return false;
}

// Walks the ranges themselves, as the index joins column spans and no longer knows which rectangle
// they came from.
bool TSheet::FindMergedRectContainingCellCoord(uint32_t row, uint32_t col, TRangeRect& rect) const {
    for (const auto& range : FRanges.FRanges) {
        if (range->Merged() && range->FindRectContainingCellCoord(row, col, rect)) return true;
    }
    return false;
}

// Every stored record counts, whatever it holds. With no records, rect is left untouched.
bool TSheet::GetUsedRect(TRangeRect& rect) const {
    const auto& recs = FCells.Records();
    if (recs.empty()) return false;
    TRangeRect r;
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

// Adds one outline level per row, up to 7. A row already at 7 stays there, so a later UnGroupRows
// takes it to 6. The 64-bit counter lets the loop end even when rowTo is the highest 32-bit value.
void TSheet::GroupRows(uint32_t rowFrom, uint32_t rowTo) {
    for (uint64_t r = rowFrom; r <= rowTo; ++r) {
        TRow row = FRows.GetRow(static_cast<uint32_t>(r));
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
    // The index maps a row number to its position in FItems, so it must be rebuilt from this
    // sheet's own copy of the items.
    FRows.FIndex.Rebuild(static_cast<uint32_t>(FRows.FItems.size()),
                         [this](uint32_t p) { return uint64_t(FRows.FItems[p].Index); });
    FColumns.FItems = source.FColumns.FItems;
    FColumns.FIndex.Rebuild(static_cast<uint32_t>(FColumns.FItems.size()),
                            [this](uint32_t p) { return uint64_t(FColumns.FItems[p].Index); });
    // Ranges are made anew through Add rather than copied as pointers, so each sheet owns its own.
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
    if (ind < 0 || ind >= Count()) throw EListError("List index (" + std::to_string(ind) + ") out of bounds !");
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

// Length is counted in UTF-16 units, not UTF-8 bytes, so a character outside the basic plane
// counts as two. An empty name raises the length error, a name of blanks the other one.
void TSheets::CheckName(std::string_view name) const {
    const size_t length = Utf8ToUtf16(name).size();
    if (length == 0 || length >= 256) throw EXLSError(EXLS_BADSHEETNAMELENGTH);
    if (IsBlank(name) || FNames.count(std::string(name)) != 0) throw EXLSError(EXLS_BADSHEETNAME);
}

// Keeps each sheet's FIndex equal to its position; needed after any insertion or removal that
// shifts sheets.
void TSheets::Renumber() {
    for (size_t i = 0; i < FSheets.size(); ++i) FSheets[i]->FIndex = static_cast<int>(i);
}

TSheet& TSheets::Add(std::string_view name) {
    CheckName(name);
    auto sheet = std::make_unique<TSheet>(FWbk);
    sheet->FName = std::string(name);
    FNames.insert(sheet->FName);
    sheet->FIndex = Count();  // appended: the others keep their numbers
    FSheets.push_back(std::move(sheet));
    return *FSheets.back();
}

TSheet& TSheets::AddTo(int destInd, std::string_view name) {
    TSheet& sheet = Add(name);
    // The reference stays valid, since moving shifts the owning pointers and not the sheet.
    Move(Count() - 1, destInd);
    return sheet;
}

TSheet& TSheets::Copy(int sourceInd, int destInd, std::string_view name) {
    CheckIndex(sourceInd);
    CheckName(name);
    auto sheet = std::make_unique<TSheet>(FWbk);
    sheet->FName = std::string(name);
    FNames.insert(sheet->FName);
    sheet->CopyFrom(*FSheets[sourceInd]);
    // An out-of-range target is pulled in, not refused: with three sheets, 9 becomes 3 and
    // appends. The source was read before the insertion could shift its index.
    destInd = std::clamp(destInd, 0, Count());
    TSheet& result = *sheet;
    FSheets.insert(FSheets.begin() + destInd, std::move(sheet));
    Renumber();
    return result;
}

void TSheets::Delete(int ind) {
    CheckIndex(ind);
    // The name is read from the sheet, so this must precede its destruction.
    FNames.erase(FSheets[ind]->Name());
    FSheets.erase(FSheets.begin() + ind);
    Renumber();
}

void TSheets::DeleteByName(std::string_view name) {
    for (size_t i = 0; i < FSheets.size(); ++i) {
        if (FSheets[i]->Name() == name) {
            Delete(static_cast<int>(i));
            // Stop at once: the deletion has shifted the list. An unknown name falls through and
            // does nothing.
            return;
        }
    }
}

// destInd is the position after the removal: in A, B, C, moving 0 to 2 gives B, C, A. Both indexes
// are checked before anything changes.
void TSheets::Move(int sourceInd, int destInd) {
    CheckIndex(sourceInd);
    CheckIndex(destInd);
    auto sheet = std::move(FSheets[sourceInd]);
    FSheets.erase(FSheets.begin() + sourceInd);
    FSheets.insert(FSheets.begin() + destInd, std::move(sheet));
    Renumber();
}

void TSheets::Clear() {
    FSheets.clear();
    // Names left behind would make CheckName refuse them as duplicates.
    FNames.clear();
}

// ---- TWorkbook ------------------------------------------------------------

TWorkbook::TWorkbook(int sheetCount) {
    FLinkTable = std::make_unique<TXLSLinkTable>();
    FCommonWorkbookCellData.Palette = &FPalette;
    // Tables come before sheets, whose collections are handed the common data.
    MakeTables();
    for (int i = 1; i <= sheetCount; ++i) FSheets.Add("Sheet" + std::to_string(i));
    // Guarded because GetSheet(0) raises on an empty list.
    if (sheetCount > 0) FSheets.GetSheet(0).SetSelected(true);
}

TWorkbook::~TWorkbook() { FSheets.Clear(); }

// Replacing a table destroys the old one, so the plain pointers in the common data must be set
// again each time.
void TWorkbook::MakeTables() {
    FFormatStrings = std::make_unique<TFormatStrings>();
    FFontTable = std::make_unique<TVirtualFontTable>();
    FXFTable = std::make_unique<TVirtualXFTable>();
    FCommonWorkbookCellData.FontTable = FFontTable.get();
    FCommonWorkbookCellData.XFTable = FXFTable.get();
    FCommonWorkbookCellData.FormatStringsTable = FFormatStrings.get();
}

// Hands out an offset and not a pointer, as appending may move the buffer.
uint32_t TWorkbook::AddSharedText(std::string_view text) {
    LargeString& shared = FCommonWorkbookCellData.SharedText;
    if (shared.size() + text.size() > UINT32_MAX) throw EXLSError(EXLS_NOTENOUGHBUFFER);
    const auto offset = static_cast<uint32_t>(shared.size());
    shared.append(text);
    return offset;
}

void TWorkbook::Clear() {
    // Sheets go first, while the texts and tables their cells may refer to still exist.
    FSheets.Clear();
    FCommonWorkbookCellData.SharedText = {};
    MakeTables();
    FLinkTable->Clear();
    FProtectPassword.clear();
    FProtectPasswordHash = 0;
}

}  // namespace quill
