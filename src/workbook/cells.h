// The cells of one sheet. Cells exist only when they carry something: a
// lookup that misses hands out the collection's one temporary empty cell,
// which joins the sheet the moment something is written into it.
//
// Storage is compact: one 24-byte record per stored cell in insertion order,
// text in a per-sheet byte pool, and a hash index by (row, column). TCell is
// a small handle onto a record, cheap to copy. A handle to a temporary cell
// stays usable after later misses: it then reads as the stored cell at its
// position, or as an empty cell, and a write stores it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/large_allocator.h"
#include "common/locale_settings.h"
#include "numfmt/cell_value.h"
#include "workbook/formatted_item.h"
#include "workbook/item_index.h"
#include "workbook/workbook_common.h"

namespace quill {

class TSheet;
class TCells;

struct TCellRec {
    union {
        double Number;  // Number, DateTime
        struct {
            uint32_t Offset;  // into the text pool
            uint32_t Length;
        } Text;  // WideText (UTF-8), AnsiText (bytes)
    };
    uint32_t Row;
    uint32_t XF;
    uint16_t Col;
    TCellValueKind Kind;
    uint8_t Flags;  // kFlagTrue: the Boolean value; kFlagStrings: has TCellStringData; kSharedText
    // Text lies in the workbook's shared texts, not in the sheet's pool.
    static constexpr uint8_t kSharedText = 4;
};
static_assert(sizeof(TCellRec) == 24);

// The formula, hyperlink and rich text of a cell; rare, kept beside the cells.
struct TCellStringData {
    std::string Formula;
    std::string Hyperlink;
    int HyperlinkType = 0;
    std::string RichFormat;
    bool Empty() const { return Formula.empty() && Hyperlink.empty() && HyperlinkType == 0 && RichFormat.empty(); }
};

class TCell : public TCustomXLSItem<TCell> {
public:
    TCell() = default;

    uint32_t Row() const { return FRow; }
    uint16_t Col() const { return FCol; }
    // The cell is held in its collection (not a temporary cell).
    bool Stored() const;

    // The value; a text view stays valid until the sheet's cells are written.
    TCellValueView Value() const;
    // Raises EXLS_BADCELLVALUE for an unknown kind or a text over 65535
    // characters. Any write but a null one stores a temporary cell.
    void SetValue(const TCellValueView& value);
    void SetNumber(double v) { SetValue({TCellValueKind::Number, false, v, {}}); }
    void SetDateTime(double v) { SetValue({TCellValueKind::DateTime, false, v, {}}); }
    void SetBoolean(bool v) { SetValue({TCellValueKind::Boolean, v, 0, {}}); }
    void SetText(std::string_view utf8) { SetValue({TCellValueKind::WideText, false, 0, utf8}); }
    void SetAnsiText(std::string_view bytes) { SetValue({TCellValueKind::AnsiText, false, 0, bytes}); }
    void SetEmpty() { SetValue({}); }

    // The value as its number format shows it under the settings (UTF-8).
    std::string ValueAsString(const LocaleFormatSettings& fs = DefaultFormatSettings()) const;

    // The cell lies in a merged area of its sheet (or carries the merge mark).
    bool Merged() const;
    void SetMerged(bool v) { SetMergedMark(v); }

    int XFTableIndex() const;
    int FormatIndex() const { return XFTableIndex(); }
    // Any change stores the cell.
    void SetXFTableIndex(int index);

    std::string Formula() const;
    void SetFormula(std::string_view text);
    std::string Hyperlink() const;
    void SetHyperlink(std::string_view text);
    int HyperlinkType() const;
    void SetHyperlinkType(int type);
    std::string RichFormat() const;
    void SetRichFormat(std::string_view text);

    // Stores a temporary cell as it is.
    void Store() { WritableRec(true); }

    // A stored cell leaves its collection (handles to it are then invalid);
    // a temporary cell stays as it is.
    void Clear();

    // Hooks of the formatting properties.
    TCommonWorkbookCellData& Common() const;
    void AssignXFIndex(int index, bool store);
    template <class F>
    void ForEachLineCell(F) {}

private:
    friend class TCells;
    static constexpr uint32_t kTemporary = UINT32_MAX;

    TCell(TCells* owner, uint32_t index, uint32_t row, uint16_t col)
        : FOwner(owner), FIndex(index), FRow(row), FCol(col) {}
    const TCellRec* Rec() const;
    TCellRec& WritableRec(bool store);
    TCellStringData* StringData() const;
    TCellStringData& WritableStringData();

    TCells* FOwner = nullptr;
    mutable uint32_t FIndex = kTemporary;
    uint32_t FRow = 0;
    uint16_t FCol = 0;
};

class TCells {
public:
    TCells(TSheet* owner, TCommonWorkbookCellData* common);

    // The cell at (row, col), never none: the stored one, or the collection's
    // temporary cell. Raises EXLS_BADROWCOL past the workbook's limits.
    TCell GetCell(uint32_t row, uint32_t col);
    // The stored cell at (row, col), or false; never makes a temporary cell.
    bool FindCell(uint32_t row, uint32_t col, TCell& cell);
    // The value of the stored cell at (row, col), empty when none is stored.
    // `cursor` is the caller's own place in the ordered search (start it at
    // 0), so that several threads may read at once while nothing is written;
    // with the rows indexed, the place of the last cell found in its row.
    TCellValueView ValueAt(uint32_t row, uint32_t col, uint32_t& cursor) const;
    // Stored cells in the order they were stored.
    int Count() const { return static_cast<int>(FItems.size()); }
    TCell GetItem(int index);
    // "B3", "$B$3": column letters (A = 0), row number from 1.
    TCell GetCellByA1Ref(std::string_view ref);
    // Removes every stored cell and the text they held (a reader starting over).
    void Reset();
    // Removes every stored cell inside the rectangle.
    void ClearCellsRange(uint32_t topRow, uint32_t bottomRow, uint32_t leftColumn, uint32_t rightColumn);

    TSheet* Owner() const { return FOwner; }
    TCommonWorkbookCellData* CommonData() const { return FCommon; }
    // The bytes of the text pool and stored records, for measuring.
    size_t MemoryUsed() const;

    // Makes room for that many more cells (and bytes of their text), so that
    // a reader that knows about how many come does not move the records as
    // they grow. The caller bounds the count by what its input can really hold.
    void Reserve(size_t more, size_t moreText = 0);
    // For a file being read: stores a new cell that holds only the format xf
    // (not the default one) when it comes after every stored cell, without a
    // temporary cell. False when the cell needs the general way (GetCell).
    // Raises EXLS_BADROWCOL past the workbook's limits.
    bool AppendFormatOnly(uint32_t row, uint32_t col, uint32_t xf);
    // The same for a new cell with a number or a text value and the format
    // xf (a valid index): the record SetValue and SetXFTableIndex would make.
    bool AppendValue(uint32_t row, uint32_t col, const TCellValueView& value, uint32_t xf);
    // The same for a text of the workbook's shared texts (at offset, length
    // bytes long there), which the cell points into rather than copies.
    bool AppendSharedText(uint32_t row, uint32_t col, TCellValueKind kind, uint32_t offset, uint32_t length,
                          uint32_t xf);

    // The same for cells read elsewhere (by another thread), in ascending
    // (row, column) order and within the workbook's limits, all stored at
    // once after every stored cell; false, nothing stored, when the first
    // does not come after them or they do not all fit.
    bool AppendRecords(const TCellRec* records, size_t count);

    // Indexes the stored cells by row when they lie in row order, so that
    // ValueAt looks among the cells of one row alone: for reading many cells
    // in any order while nothing is written. It also notes the columns that
    // hold a cell in rows [firstRow, endRow), the rows to be read. A cell
    // stored or removed later drops the index.
    void IndexRows(uint32_t firstRow = 0, uint32_t endRow = UINT32_MAX);
    // False when no cell is stored in the column within the rows IndexRows
    // was given; true when the rows are not indexed. A reader passes over a
    // column that holds nothing there.
    bool ColumnMayHoldCells(uint32_t col) const;

    // Direct record access for fast readers of a whole sheet.
    const LargeVector<TCellRec>& Records() const { return FItems; }
    std::string_view TextOf(const TCellRec& rec) const {
        const LargeString& pool = rec.Flags & TCellRec::kSharedText ? FCommon->SharedText : FPool;
        return std::string_view(pool.data() + rec.Text.Offset, rec.Text.Length);
    }

private:
    friend class TCell;
    friend class TSheet;
    static uint64_t Key(uint32_t row, uint32_t col) { return uint64_t(row) << 16 | col; }
    uint32_t Find(uint32_t row, uint32_t col) const { return Find(row, col, FCursor); }
    uint32_t Find(uint32_t row, uint32_t col, uint32_t& cursor) const;
    TCellValueView ValueOf(const TCellRec& rec) const;
    uint32_t StoreTemporary();
    void RebuildIndex();
    void MakeTemporary(uint32_t row, uint16_t col);
    void InheritRowColFormat(TCellRec& rec);
    std::pair<uint32_t, uint32_t> AppendText(std::string_view text);
    // A reader's cell that can go straight after the stored ones.
    bool CanAppend(uint32_t row, uint32_t col) const;
    // The record of such a cell, its value not set yet.
    TCellRec& AppendRecord(uint32_t row, uint32_t col, uint32_t xf, TCellValueKind kind);
    void RemoveAt(std::vector<uint32_t> positions);
    // Drops what IndexRows made: a cell was stored or removed.
    void DropRowIndex();
    void CopyFrom(const TCells& other);

    TSheet* FOwner;
    TCommonWorkbookCellData* FCommon;
    LargeVector<TCellRec> FItems;
    // While every cell was stored after the previous one in (row, col) order,
    // as a file's records come, cells are found by binary search and FIndex
    // stays empty; the first cell out of order builds the hash index.
    bool FAscending = true;
    mutable uint32_t FCursor = 0;  // where the last ordered search ended
    TItemIndex FIndex;
    LargeString FPool;
    TCellRec FTmp{};
    bool FHasTmp = false;
    bool FPreventStoreItems = false;
    std::unordered_map<uint64_t, TCellStringData> FStringData;
    // IndexRows: the position of the first cell of each row (row r's cells
    // are [FRowStarts[r], FRowStarts[r + 1])); empty when not indexed.
    std::vector<uint32_t> FRowStarts;
    std::vector<bool> FColumnsHeld;  // IndexRows: the columns holding a cell in its rows
};

}  // namespace quill
