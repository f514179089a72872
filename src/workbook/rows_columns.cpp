// Row and column settings of a sheet.
#include "workbook/rows_columns.h"

#include <cmath>

#include "workbook/workbook.h"

namespace quill {

namespace sizes {

// From one character up a width is 7 pixels per character plus a 5 pixel margin: 10 gives 75.
// Narrower widths use a plain factor, so 0.5 gives 0.5 / 0.0834, rounded to 6.
int CharsToPixels(double chars) {
    return static_cast<int>(std::lround(chars >= 1 ? chars * kCharWidthPx + kMarginPx : chars / kSmallWidthFactor));
}

double PixelsToChars(double pixels) {
    // One character is 12 pixels, so widths above 11 take the margin off: 64 gives 59 / 7, about
    // 8.43. The rest scale without a margin.
    return pixels > 11 ? (pixels - kMarginPx) / kCharWidthPx : pixels * kSmallWidthFactor;
}

int PointsToPixels(double points) { return static_cast<int>(std::lround(points / kPointsPerPixel)); }

// The stored width includes the margin, so it goes through pixels: 2304 is 9 characters or 63
// pixels, which gives 58 / 7, about 8.29.
double Width256ToChars(unsigned width256) { return PixelsToChars(width256 * kCharWidthPx / 256.0); }

}  // namespace sizes

// ---- collection -----------------------------------------------------------

TCustomRowCols::TCustomRowCols(TSheet* owner, TCommonWorkbookCellData* common, bool rows)
    : FOwner(owner), FCommon(common), FRows(rows) {}

// The defaults a row or column shows while nothing is stored for it. A row gets 17 pixels, or
// 12.75 points, and a column 64 pixels.
TRowColRec TCustomRowCols::NewRec(uint32_t key) const {
    TRowColRec r;
    r.Index = key;
    r.XF = static_cast<uint32_t>(FCommon->XFTable->DefaultIndex());
    if (FRows) {
        r.SizePx = sizes::kDefaultRowPx;
        r.Size = sizes::kDefaultRowPx * sizes::kPointsPerPixel;
    } else {
        r.SizePx = sizes::kDefaultColumnPx;
        r.Size = sizes::PixelsToChars(sizes::kDefaultColumnPx);
    }
    return r;
}

uint32_t TCustomRowCols::Find(uint32_t key) const {
    return FIndex.Find(key, [this](uint32_t pos) { return uint64_t(FItems[pos].Index); });
}

// The pointer leads into FItems, so storing or removing an item can invalidate it.
const TRowColRec* TCustomRowCols::FindRec(uint32_t key) const {
    const uint32_t pos = Find(key);
    return pos == TItemIndex::kNone ? nullptr : &FItems[pos];
}

void TCustomRowCols::MakeTemporary(uint32_t key) {
    FTmp = NewRec(key);
    FHasTmp = true;
}

// A temporary already made for this key is kept, with the changes written to it. A different key
// overwrites it, as the collection has just one, and unstored changes are lost.
TRowColRec* TCustomRowCols::Resolve(uint32_t key) {
    const uint32_t pos = Find(key);
    if (pos != TItemIndex::kNone) return &FItems[pos];
    if (!FHasTmp || FTmp.Index != key) MakeTemporary(key);
    return &FTmp;
}

// With store false, a key that is not stored is changed only in the temporary. With store true,
// the temporary is appended with the values it holds, and the miss in Resolve ensures that Insert
// gets a key the index does not have yet.
TRowColRec& TCustomRowCols::Writable(uint32_t key, bool store) {
    TRowColRec* r = Resolve(key);
    if (r != &FTmp || !store) return *r;
    const auto pos = static_cast<uint32_t>(FItems.size());
    FItems.push_back(FTmp);
    // Without this, Resolve would hand out the old copy again once the stored item had been
    // removed.
    FHasTmp = false;
    FIndex.Insert(key, pos, [this](uint32_t p) { return uint64_t(FItems[p].Index); });
    return FItems[pos];
}

void TCustomRowCols::Remove(uint32_t key) {
    const uint32_t pos = Find(key);
    if (pos == TItemIndex::kNone) return;
    FItems.erase(FItems.begin() + pos);
    // Erasing moves each later item down by one, so the positions held in the index are stale:
    // after removing position 2 of 5, items 3 and 4 are at 2 and 3. Each removal therefore costs
    // time in proportion to the list.
    FIndex.Rebuild(static_cast<uint32_t>(FItems.size()), [this](uint32_t p) { return uint64_t(FItems[p].Index); });
}

void TCustomRowCols::Clear() {
    FItems.clear();
    FIndex.Clear();
    FHasTmp = false;
}

TRow TRows::GetRow(uint32_t row) {
    // Unlike Resolve, this starts a fresh temporary even when the current one is for the same row,
    // so the handle begins with default values.
    if (Find(row) == TItemIndex::kNone) MakeTemporary(row);
    return TRow(this, row);
}

// The index is a place in the order of storing, not a row number, and Remove shifts the places
// after it.
TRow TRows::GetItem(int index) {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return TRow(this, FItems[index].Index);
}

TColumn TColumns::GetColumn(uint32_t column) {
    if (Find(column) == TItemIndex::kNone) MakeTemporary(column);
    return TColumn(this, column);
}

TColumn TColumns::GetItem(int index) {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return TColumn(this, FItems[index].Index);
}

// ---- handles --------------------------------------------------------------

template <class D>
const TRowColRec& TCustomRowCol<D>::Rec() const {
    // A handle keeps only its owner and key and looks the record up at each access, so it stays
    // usable when FItems moves or its item is removed.
    return *FOwner->Resolve(FKey);
}

template <class D>
TRowColRec& TCustomRowCol<D>::WritableRec(bool store) {
    return FOwner->Writable(FKey, store);
}

template <class D>
bool TCustomRowCol<D>::Stored() const {
    return FOwner->Find(FKey) != TItemIndex::kNone;
}

template <class D>
int TCustomRowCol<D>::XFTableIndex() const {
    return static_cast<int>(Rec().XF);
}

template <class D>
void TCustomRowCol<D>::SetXFTableIndex(int index) {
    if (index == XFTableIndex()) return;
    AssignXFIndex(index, true);
}

template <class D>
TCommonWorkbookCellData& TCustomRowCol<D>::Common() const {
    return *FOwner->FCommon;
}

template <class D>
void TCustomRowCol<D>::AssignXFIndex(int index, bool store) {
    TRowColRec& r = WritableRec(store);
    r.XF = static_cast<uint32_t>(index);
    r.Changed = true;
}

template <class D>
bool TCustomRowCol<D>::Hidden() const {
    return Rec().Hidden;
}

template <class D>
void TCustomRowCol<D>::SetHidden(bool v) {
    // Setting the value already in force stores nothing, so unhiding a row without a record does
    // not create one.
    if (Hidden() == v) return;
    TRowColRec& r = WritableRec(true);
    r.Hidden = v;
    r.Changed = true;
}

template <class D>
uint8_t TCustomRowCol<D>::OutlineLevel() const {
    return Rec().OutlineLevel;
}

template <class D>
void TCustomRowCol<D>::SetOutlineLevel(uint8_t v) {
    // Limited before the comparison, so 9 on an item already at level 7 changes nothing.
    if (v > 7) v = 7;
    if (OutlineLevel() == v) return;
    TRowColRec& r = WritableRec(true);
    r.OutlineLevel = v;
    r.Changed = true;
}

template <class D>
void TCustomRowCol<D>::SetSize(double size, int sizePx) {
    // cur must not be read after WritableRec, which may move the temporary into the list or
    // reallocate the list.
    const TRowColRec& cur = Rec();
    if (cur.Size == size && cur.SizePx == sizePx) return;
    TRowColRec& r = WritableRec(true);
    r.Size = size;
    r.SizePx = sizePx;
    r.Changed = true;
    r.SizeChanged = true;
}

// The member bodies are in this file only, so both instantiations are made here for other files to
// link against.
template class TCustomRowCol<TRow>;
template class TCustomRowCol<TColumn>;

// The points are kept exactly while the pixels are rounded: 10 points is stored with 13 pixels.
void TRow::SetHeight(double points) { SetSize(points, sizes::PointsToPixels(points)); }
void TRow::SetHeightPx(int px) { SetSize(px * sizes::kPointsPerPixel, px); }
void TRow::AutoFit() {
    if (!Rec().SizeChanged) return;
    WritableRec(true).SizeChanged = false;
}
// Drops the stored record; the handle still works and then reads the defaults through a temporary.
void TRow::Clear() { FOwner->Remove(FKey); }

void TColumn::SetWidth(double chars) { SetSize(chars, sizes::CharsToPixels(chars)); }
void TColumn::SetWidthPx(int px) { SetSize(sizes::PixelsToChars(px), px); }
void TColumn::Clear() { FOwner->Remove(FKey); }

}  // namespace quill
