// Rectangles, named ranges and merged areas of a sheet.
#include "workbook/ranges.h"

#include "workbook/workbook.h"
#include "workbook/workbook_error.h"

namespace quill {

// Bit 0 of absFlags marks an absolute column and bit 1 an absolute row. The outputs are written
// only on success, so after false the caller's variables are unchanged.
bool ParseA1Cell(std::string_view ref, uint32_t& row, uint32_t& col, uint8_t* absFlags) {
    size_t i = 0;
    uint8_t flags = 0;
    if (i < ref.size() && ref[i] == '$') {
        flags |= 1;
        ++i;
    }
    uint64_t c = 0;
    size_t letters = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        // The low five bits map A and a alike to 1 and Z to 26. With no digit for zero, AB is 1 *
        // 26 + 2 = 28, which becomes column 27 after the final subtraction.
        c = c * 26 + (static_cast<unsigned char>(ref[i]) & 0x1F);
        // The limits of 4 letters and 8 digits bound the work on long input and keep both sums far
        // from overflow.
        if (++letters > 4) return false;
        ++i;
    }
    if (letters == 0) return false;
    if (i < ref.size() && ref[i] == '$') {
        flags |= 2;
        ++i;
    }
    uint64_t r = 0;
    size_t digits = 0;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + static_cast<unsigned>(ref[i] - '0');
        if (++digits > 8) return false;
        ++i;
    }
    // Text left over after the digits, as in B3x, makes the reference malformed. The bound on c
    // lets the 0-based column fit the 16-bit fields of TRangeRect.
    if (digits == 0 || i != ref.size() || r == 0 || c == 0 || c > 0xFFFF) return false;
    row = static_cast<uint32_t>(r - 1);
    col = static_cast<uint32_t>(c - 1);
    if (absFlags) *absFlags = flags;
    return true;
}

// ---- rectangles -----------------------------------------------------------

void TRangeRects::AddRect(uint32_t rowFrom, uint32_t rowTo, uint32_t columnFrom, uint32_t columnTo) {
    TRangeRect r;
    r.RowFrom = rowFrom;
    r.RowTo = rowTo;
    r.ColumnFrom = static_cast<uint16_t>(columnFrom);
    r.ColumnTo = static_cast<uint16_t>(columnTo);
    AddRectRec(r);
}

void TRangeRects::AddRectRec(const TRangeRect& rect) {
    FRects.push_back(rect);
    Changed();
}

void TRangeRects::AddRangeRects(const TRangeRects& other) {
    // The whole batch is added before Changed runs, so a merged range notifies its sheet once and
    // not per rectangle.
    FRects.insert(FRects.end(), other.FRects.begin(), other.FRects.end());
    Changed();
}

const TRangeRect& TRangeRects::GetRect(int ind) const {
    if (ind < 0 || ind >= RectsCount()) RaiseListIndexError(ind);
    return FRects[ind];
}

void TRangeRects::SetRect(int ind, const TRangeRect& rect) {
    if (ind < 0 || ind >= RectsCount()) RaiseListIndexError(ind);
    FRects[ind] = rect;
    Changed();
}

void TRangeRects::DeleteRect(int ind) {
    if (ind < 0 || ind >= RectsCount()) return;
    FRects.erase(FRects.begin() + ind);
    Changed();
}

// The loop does not stop at a hit, so a later rectangle overrides an earlier one where they
// overlap. When nothing matches, rect keeps the value the caller gave it.
bool TRangeRects::FindRectContainingCellCoord(uint32_t row, uint32_t col, TRangeRect& rect) const {
    bool found = false;
    for (const TRangeRect& r : FRects) {
        if (r.Contains(row, col)) {
            rect = r;
            found = true;
        }
    }
    return found;
}

// ---- ranges ---------------------------------------------------------------

std::unique_ptr<TRange> TRange::CreateFromA1Ref(TSheet* sheet, std::string_view ref) {
    auto range = std::make_unique<TRange>(sheet);
    const size_t colon = ref.find(':');
    const std::string_view first = ref.substr(0, colon);
    // Without a colon the one cell serves as both corners. Only the first colon splits, so
    // A1:B2:C3 leaves B2:C3 as the last cell, which ParseA1Cell rejects.
    const std::string_view last = colon == std::string_view::npos ? first : ref.substr(colon + 1);
    uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    uint8_t f1 = 0, f2 = 0;
    if (!ParseA1Cell(first, r1, c1, &f1) || !ParseA1Cell(last, r2, c2, &f2))
        throw EXLSError::CreateFmt(EXLS_INVALIDNAME, {std::string(ref)});
    TRangeRect rect;
    rect.RowFrom = r1;
    rect.RowTo = r2;
    rect.ColumnFrom = static_cast<uint16_t>(c1);
    rect.ColumnTo = static_cast<uint16_t>(c2);
    // The first cell's flags go to bits 0 and 1, the last cell's to bits 2 and 3: $B2:D$3 has f1 =
    // 1 and f2 = 2, which gives 1 | 8 = 9.
    rect.RelativeFlags = static_cast<uint8_t>((f1 & 1) | (f1 & 2) | (f2 & 1) << 2 | (f2 & 2) << 2);
    range->AddRectRec(rect);
    return range;
}

// Runs after each edit of the rectangles. Only a merged range affects the sheet's merged areas,
// and a range may have no sheet at all.
void TRange::Changed() {
    if (FMerged && FSheet) FSheet->MergedAreasChanged();
}

void TRange::MergeCells() {
    FMerged = true;
    if (FSheet) FSheet->MergedAreasChanged();
}

void TRange::UnMergeCells() {
    if (!FMerged) return;
    FMerged = false;
    if (FSheet) FSheet->MergedAreasChanged();
}

void TRange::Clear() {
    if (!FSheet) return;
    for (const TRangeRect& r : FRects) FSheet->Cells().ClearCellsRange(r.RowFrom, r.RowTo, r.ColumnFrom, r.ColumnTo);
}

void TRange::SetValue(const TCellValueView& value) {
    if (!FSheet || FRects.empty()) return;
    if (FMerged) {
        FSheet->Cells().GetCell(FRects[0].RowFrom, FRects[0].ColumnFrom).SetValue(value);
        return;
    }
    // Row is counted in 64 bits so that a RowTo of UINT32_MAX still ends the loop; a 32-bit
    // counter would wrap to 0 and never pass it.
    for (const TRangeRect& r : FRects)
        for (uint64_t row = r.RowFrom; row <= r.RowTo; ++row)
            for (uint32_t col = r.ColumnFrom; col <= r.ColumnTo; ++col)
                FSheet->Cells().GetCell(static_cast<uint32_t>(row), col).SetValue(value);
}

// Each range has its own heap object, so the returned reference survives later additions to the
// list and ends with Clear.
TRange& TRanges::Add() {
    FRanges.push_back(std::make_unique<TRange>(FSheet));
    return *FRanges.back();
}

TRange& TRanges::AddFromA1Ref(std::string_view ref) {
    // The reference is parsed before the push, so a malformed one throws and leaves the list as it
    // was.
    FRanges.push_back(TRange::CreateFromA1Ref(FSheet, ref));
    return *FRanges.back();
}

TRange& TRanges::GetRange(int ind) const {
    if (ind < 0 || ind >= RangesCount()) RaiseListIndexError(ind);
    return *FRanges[ind];
}

TRange* TRanges::GetRangeByName(std::string_view name) const {
    for (const auto& r : FRanges)
        if (r->Name() == name) return r.get();
    return nullptr;
}

void TRanges::Clear() {
    FRanges.clear();
    // The sheet is told after the list is emptied, so anything it reads from here then shows no
    // ranges.
    if (FSheet) FSheet->MergedAreasChanged();
}

}  // namespace quill
