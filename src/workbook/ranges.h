// Rectangles, named ranges and merged areas of a sheet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "numfmt/cell_value.h"

namespace quill {

class TSheet;

struct TRangeRect {
    uint32_t RowFrom = 0;
    uint32_t RowTo = 0;
    uint16_t ColumnFrom = 0;
    uint16_t ColumnTo = 0;
    // Bits 0..3: absolute first column, first row, last column, last row.
    uint8_t RelativeFlags = 0;

    bool Contains(uint32_t row, uint32_t col) const {
        return RowFrom <= row && row <= RowTo && ColumnFrom <= col && col <= ColumnTo;
    }
    bool operator==(const TRangeRect&) const = default;
};

class TRangeRects {
public:
    void AddRect(uint32_t rowFrom, uint32_t rowTo, uint32_t columnFrom, uint32_t columnTo);
    void AddRectRec(const TRangeRect& rect);
    void AddRangeRects(const TRangeRects& other);
    // The rectangle at ind; raises EListError outside the list.
    const TRangeRect& GetRect(int ind) const;
    void SetRect(int ind, const TRangeRect& rect);
    // Nothing when out of range.
    void DeleteRect(int ind);
    int RectsCount() const { return static_cast<int>(FRects.size()); }
    // The last rectangle containing the cell.
    bool FindRectContainingCellCoord(uint32_t row, uint32_t col, TRangeRect& rect) const;
    bool Empty() const { return FRects.empty(); }
    const std::vector<TRangeRect>& Rects() const { return FRects; }
    virtual ~TRangeRects() = default;

protected:
    virtual void Changed() {}
    std::vector<TRangeRect> FRects;
};

class TRange : public TRangeRects {
public:
    explicit TRange(TSheet* sheet) : FSheet(sheet) {}
    // An A1 area reference: first cell, colon, last cell ("B2:D3"; "B2" alone
    // is one cell).
    static std::unique_ptr<TRange> CreateFromA1Ref(TSheet* sheet, std::string_view ref);

    TSheet* Sheet() const { return FSheet; }
    const std::string& Name() const { return FName; }
    void SetName(std::string_view name) { FName = std::string(name); }
    bool Merged() const { return FMerged; }

    // Marks the range merged: its cells then answer Merged true. Cells are
    // not stored for this (the sheet answers from its merged rectangles).
    void MergeCells();
    void UnMergeCells();
    // Clears every stored cell inside the rectangles.
    void Clear();
    // Writes the value into every cell of every rectangle, row by row; in a
    // merged range only into the top-left cell of the first rectangle.
    void SetValue(const TCellValueView& value);

protected:
    void Changed() override;

private:
    TSheet* FSheet;
    std::string FName;
    bool FMerged = false;
};

class TRanges {
public:
    explicit TRanges(TSheet* sheet) : FSheet(sheet) {}
    TRange& Add();
    TRange& AddFromA1Ref(std::string_view ref);
    TRange& GetRange(int ind) const;
    int RangesCount() const { return static_cast<int>(FRanges.size()); }
    TRange* GetRangeByName(std::string_view name) const;
    void Clear();

private:
    friend class TSheet;
    TSheet* FSheet;
    std::vector<std::unique_ptr<TRange>> FRanges;
};

// Parses "B3" or "$B$3" into a 0-based row and column; false when malformed.
bool ParseA1Cell(std::string_view ref, uint32_t& row, uint32_t& col, uint8_t* absFlags = nullptr);

}  // namespace quill
