// Row and column settings of a sheet: size, hidden flag, outline level and
// format. Like cells they exist only when they carry something; a lookup that
// misses hands out the collection's temporary item.
#pragma once

#include <cstdint>
#include <vector>

#include "workbook/formatted_item.h"
#include "workbook/item_index.h"

namespace quill {

class TSheet;
class TCustomRowCols;

struct TRowColRec {
    uint32_t Index = 0;
    uint32_t XF = 0;
    double Size = 0;  // points (rows) or characters (columns)
    int32_t SizePx = 0;
    uint8_t OutlineLevel = 0;
    bool Hidden = false;
    bool Changed = false;
    bool SizeChanged = false;
};

// Screen metrics of row heights and column widths, at 96 dots per inch.
namespace sizes {
inline constexpr int kDefaultRowPx = 17;
inline constexpr int kDefaultColumnPx = 64;
inline constexpr double kCharWidthPx = 7;
inline constexpr double kMarginPx = 5;
inline constexpr double kPointsPerPixel = 0.75;
inline constexpr double kSmallWidthFactor = 0.0834;
int CharsToPixels(double chars);
double PixelsToChars(double pixels);
int PointsToPixels(double points);
// A width in 1/256 of a character (COLINFO) -> characters.
double Width256ToChars(unsigned width256);
}  // namespace sizes

// Base of TRow and TColumn handles.
template <class D>
class TCustomRowCol : public TCustomXLSItem<D> {
public:
    uint32_t Index() const { return FKey; }
    bool Stored() const;
    int XFTableIndex() const;
    int FormatIndex() const { return XFTableIndex(); }
    void SetXFTableIndex(int index);
    bool Hidden() const;
    void SetHidden(bool v);
    uint8_t OutlineLevel() const;
    void SetOutlineLevel(uint8_t v);

    TCommonWorkbookCellData& Common() const;
    void AssignXFIndex(int index, bool store);

protected:
    friend class TCustomRowCols;
    TCustomRowCol() = default;
    TCustomRowCol(TCustomRowCols* owner, uint32_t key) : FOwner(owner), FKey(key) {}
    const TRowColRec& Rec() const;
    TRowColRec& WritableRec(bool store);
    double Size() const { return Rec().Size; }
    int SizePx() const { return Rec().SizePx; }
    void SetSize(double size, int sizePx);

    TCustomRowCols* FOwner = nullptr;
    uint32_t FKey = 0;
};

class TRow : public TCustomRowCol<TRow> {
public:
    TRow() = default;
    double Height() const { return Size(); }
    int HeightPx() const { return SizePx(); }
    double VisibleHeight() const { return Hidden() ? 0 : Height(); }
    int VisibleHeightPx() const { return Hidden() ? 0 : HeightPx(); }
    void SetHeight(double points);
    void SetHeightPx(int px);
    void AutoFit();
    void Clear();
    // Each stored cell of this row.
    template <class F>
    void ForEachLineCell(F f);

private:
    friend class TRows;
    TRow(TCustomRowCols* owner, uint32_t key) : TCustomRowCol(owner, key) {}
};

class TColumn : public TCustomRowCol<TColumn> {
public:
    TColumn() = default;
    double Width() const { return Size(); }
    int WidthPx() const { return SizePx(); }
    double VisibleWidth() const { return Hidden() ? 0 : Width(); }
    int VisibleWidthPx() const { return Hidden() ? 0 : WidthPx(); }
    void SetWidth(double chars);
    void SetWidthPx(int px);
    void Clear();
    template <class F>
    void ForEachLineCell(F f);

private:
    friend class TColumns;
    TColumn(TCustomRowCols* owner, uint32_t key) : TCustomRowCol(owner, key) {}
};

class TCustomRowCols {
public:
    TCustomRowCols(TSheet* owner, TCommonWorkbookCellData* common, bool rows);
    int Count() const { return static_cast<int>(FItems.size()); }
    TSheet* Owner() const { return FOwner; }
    bool IsRows() const { return FRows; }
    // The stored item with that index, or nullptr.
    const TRowColRec* FindRec(uint32_t key) const;
    void Clear();

protected:
    template <class D>
    friend class TCustomRowCol;
    friend class TRow;
    friend class TColumn;
    friend class TSheet;
    uint32_t Find(uint32_t key) const;
    // The record of key: stored, the temporary one, or a fresh temporary.
    TRowColRec* Resolve(uint32_t key);
    TRowColRec& Writable(uint32_t key, bool store);
    void MakeTemporary(uint32_t key);
    void Remove(uint32_t key);
    TRowColRec NewRec(uint32_t key) const;

    TSheet* FOwner;
    TCommonWorkbookCellData* FCommon;
    bool FRows;
    std::vector<TRowColRec> FItems;
    TItemIndex FIndex;
    TRowColRec FTmp;
    bool FHasTmp = false;
};

class TRows : public TCustomRowCols {
public:
    TRows(TSheet* owner, TCommonWorkbookCellData* common) : TCustomRowCols(owner, common, true) {}
    TRow GetRow(uint32_t row);
    TRow GetItem(int index);
};

class TColumns : public TCustomRowCols {
public:
    TColumns(TSheet* owner, TCommonWorkbookCellData* common) : TCustomRowCols(owner, common, false) {}
    TColumn GetColumn(uint32_t column);
    TColumn GetItem(int index);
};

}  // namespace quill
