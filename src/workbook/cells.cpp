// Cells of a sheet: compact records, hash index, temporary cell.
#include "workbook/cells.h"

#include <algorithm>
#include <cstring>

#include "workbook/workbook.h"
#include "workbook/workbook_error.h"

#include "numfmt/display_text.h"

namespace quill {

namespace {

// Bits of TCellRec::Flags. kFlagTrue holds the value of a Boolean cell; kFlagStrings says that
// FStringData has an entry under the cell's key.
constexpr uint8_t kFlagTrue = 1;
constexpr uint8_t kFlagStrings = 2;

bool IsTextKind(TCellValueKind k) { return k == TCellValueKind::WideText || k == TCellValueKind::AnsiText; }

// Characters of a text value as the model counts them (UTF-16 code units for
// Unicode text, bytes for 8-bit text).
size_t TextCharacters(const TCellValueView& v) {
    if (v.kind == TCellValueKind::AnsiText) return v.text.size();
    size_t units = 0;
    for (unsigned char c : v.text) {
        // Counts lead bytes and skips UTF-8 continuation bytes (10xxxxxx). A four-byte character,
        // lead byte F0 or higher, is a surrogate pair in UTF-16: F0 9F 98 80 adds 2, C3 A9 adds 1.
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

// ---- TCell ----------------------------------------------------------------

TCommonWorkbookCellData& TCell::Common() const { return *FOwner->FCommon; }

// Finds the cell's record in three steps: the remembered position, the temporary cell, then a
// search, and remembers where it was found. The pointer goes stale as soon as FItems grows or is
// compacted.
const TCellRec* TCell::Rec() const {
    TCells& c = *FOwner;
    if (FIndex != kTemporary && FIndex < c.FItems.size()) {
        const TCellRec& r = c.FItems[FIndex];
        // The position is only a hint: RemoveAt moves the records behind a removed one, so the row
        // and column must still match.
        if (r.Row == FRow && r.Col == FCol) return &r;
    }
    if (c.FHasTmp && c.FTmp.Row == FRow && c.FTmp.Col == FCol) {
        FIndex = kTemporary;
        return &c.FTmp;
    }
    const uint32_t pos = c.Find(FRow, FCol);
    if (pos != TItemIndex::kNone) {
        FIndex = pos;
        return &c.FItems[pos];
    }
    return nullptr;  // a temporary cell replaced by a later miss
}

// Gives the record to write to. A handle whose temporary cell was replaced gets a new one; with
// `store` the temporary cell then moves into FItems, unless FPreventStoreItems holds it back. The
// reference lasts until FItems next changes.
TCellRec& TCell::WritableRec(bool store) {
    TCells& c = *FOwner;
    const TCellRec* r = Rec();
    if (!r) {
        c.MakeTemporary(FRow, FCol);
        FIndex = kTemporary;
        r = &c.FTmp;
    }
    if (r == &c.FTmp && store && !c.FPreventStoreItems) {
        FIndex = c.StoreTemporary();
        return c.FItems[FIndex];
    }
    return const_cast<TCellRec&>(*r);
}

// A temporary cell can be read and written like others but does not count as stored.
bool TCell::Stored() const {
    const TCellRec* r = Rec();
    return r && r != &FOwner->FTmp;
}

TCellValueView TCell::Value() const {
    const TCellRec* r = Rec();
    return r ? FOwner->ValueOf(*r) : TCellValueView{};
}

void TCell::SetValue(const TCellValueView& value) {
    switch (value.kind) {
    case TCellValueKind::Empty:
    case TCellValueKind::Null:
    case TCellValueKind::Boolean:
    case TCellValueKind::Number:
    case TCellValueKind::DateTime:
    case TCellValueKind::WideText:
    case TCellValueKind::AnsiText: break;
    default: throw EXLSError(EXLS_BADCELLVALUE);
    }
    // The byte length is tested first because the character count never exceeds it, so short texts
    // are not walked. The limit is in characters: 40000 two-byte characters take 80000 bytes and
    // still pass.
    if (IsTextKind(value.kind) && value.text.size() > 65535 && TextCharacters(value) > 65535)
        throw EXLSError(EXLS_BADCELLVALUE);

    // A date-time written over another kind into a "General" cell gets the
    // built-in date format (list index 13, format number 14).
    const TCellValueView old = Value();
    if (value.kind == TCellValueKind::DateTime && old.kind != TCellValueKind::DateTime && FormatStringIndex() == 0 &&
        Common().FormatStringsTable->FormatsCount() > 13)
        SetFormatStringIndex(13);

    // Null does not turn a temporary cell into a stored one, but it does overwrite a cell that is
    // already stored.
    const bool store = value.kind != TCellValueKind::Null;
    TCells& c = *FOwner;
    bool same = old.kind == value.kind;
    if (same) {
        switch (value.kind) {
        case TCellValueKind::Boolean: same = old.boolean == value.boolean; break;
        case TCellValueKind::Number:
        // Compared by bits: a NaN equals the same NaN and is not rewritten, while 0.0 and -0.0
        // count as different.
        case TCellValueKind::DateTime: same = std::memcmp(&old.number, &value.number, sizeof(double)) == 0; break;
        case TCellValueKind::WideText:
        case TCellValueKind::AnsiText: same = old.text == value.text; break;
        default: break;
        }
    }
    if (same) {
        // An unchanged value still stores the cell: writing Empty to a temporary cell, which is
        // Empty already, gives it a record.
        if (store) WritableRec(true);
        return;
    }
    // The text goes into the pool first: the value may point into it.
    std::pair<uint32_t, uint32_t> text{0, 0};
    if (IsTextKind(value.kind)) text = c.AppendText(value.text);
    TCellRec& r = WritableRec(store);
    r.Kind = value.kind;
    // The new text lies in this sheet's own pool, so a leftover kSharedText would send its offset
    // to the wrong buffer. kFlagStrings stays: formula and hyperlink outlive a change of value.
    r.Flags &= ~(kFlagTrue | TCellRec::kSharedText);
    r.Number = 0;
    switch (value.kind) {
    case TCellValueKind::Boolean:
        if (value.boolean) r.Flags |= kFlagTrue;
        break;
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: r.Number = value.number; break;
    case TCellValueKind::WideText:
    case TCellValueKind::AnsiText:
        r.Text.Offset = text.first;
        r.Text.Length = text.second;
        break;
    default: break;
    }
}

std::string TCell::ValueAsString(const LocaleFormatSettings& fs) const {
    const TCellValueView v = Value();
    if (v.kind == TCellValueKind::Empty || v.kind == TCellValueKind::Null) return {};
    const TCommonWorkbookCellData& common = Common();
    const TNumberFormat& format = common.FormatStringsTable->FormatAt(FormatStringIndex());
    // Custom number formats start at 164 and are defined by their string alone. A built-in number
    // goes with its string only when the workbook came from a file; otherwise the string passed is
    // empty and ifmt alone names the format.
    const bool fileText = common.ProcessingState == psDataFromFile || format.ifmt >= 164;
    return FormatCellValue(v, format.ifmt, fileText ? std::string_view(format.FormatString) : std::string_view(), fs);
}

// The format's own flag answers first; the sheet is asked only when there is one, as a TCells may
// have no owner.
bool TCell::Merged() const {
    if (XF().Merge) return true;
    return FOwner->FOwner && FOwner->FOwner->IsMergedCell(FRow, FCol);
}

int TCell::XFTableIndex() const {
    const TCellRec* r = Rec();
    return r ? static_cast<int>(r->XF) : Common().XFTable->DefaultIndex();
}

void TCell::SetXFTableIndex(int index) {
    // Setting the format the cell already shows writes nothing, so a temporary cell stays
    // unstored, even when that format was inherited from its row or column.
    if (index == XFTableIndex()) return;
    AssignXFIndex(index, true);
}

// Writes even an unchanged index, so with `store` the cell gets a record in any case, unless
// storing is prevented.
void TCell::AssignXFIndex(int index, bool store) { WritableRec(store).XF = static_cast<uint32_t>(index); }

// The flag spares cells without such data the map lookup. Entries are keyed by row and column, not
// by position, so they stay right when records move. Null means the cell has no entry.
TCellStringData* TCell::StringData() const {
    const TCellRec* r = Rec();
    if (!r || !(r->Flags & kFlagStrings)) return nullptr;
    auto it = FOwner->FStringData.find(TCells::Key(FRow, FCol));
    return it == FOwner->FStringData.end() ? nullptr : &it->second;
}

// Stores the cell before the entry is made, as the flag in its record is what lets StringData find
// the entry. The map creates an empty entry on first use.
TCellStringData& TCell::WritableStringData() {
    TCellRec& r = WritableRec(true);
    r.Flags |= kFlagStrings;
    return FOwner->FStringData[TCells::Key(FRow, FCol)];
}

std::string TCell::Formula() const {
    const TCellStringData* s = StringData();
    return s ? s->Formula : std::string();
}
void TCell::SetFormula(std::string_view text) {
    // Clearing a formula that was never set must not store the cell or create an entry. Where an
    // entry exists, the empty text is written into it and the entry stays, since it also holds the
    // other string properties.
    if (text.empty() && !StringData()) return;
    WritableStringData().Formula = std::string(text);
}
std::string TCell::Hyperlink() const {
    const TCellStringData* s = StringData();
    return s ? s->Hyperlink : std::string();
}
void TCell::SetHyperlink(std::string_view text) {
    if (text.empty() && !StringData()) return;
    WritableStringData().Hyperlink = std::string(text);
}
int TCell::HyperlinkType() const {
    const TCellStringData* s = StringData();
    return s ? s->HyperlinkType : 0;
}
void TCell::SetHyperlinkType(int type) {
    // 0 is what HyperlinkType answers without an entry, so writing it there changes nothing and is
    // skipped.
    if (type == 0 && !StringData()) return;
    WritableStringData().HyperlinkType = type;
}
std::string TCell::RichFormat() const {
    const TCellStringData* s = StringData();
    return s ? s->RichFormat : std::string();
}
void TCell::SetRichFormat(std::string_view text) {
    if (text.empty() && !StringData()) return;
    WritableStringData().RichFormat = std::string(text);
}

void TCell::Clear() {
    // Stored() also refreshes FIndex through Rec, so the position handed to RemoveAt is the
    // current one. Without that call an old position could remove another cell.
    if (!Stored()) return;
    FOwner->RemoveAt({FIndex});
}

// ---- TCells ---------------------------------------------------------------

TCells::TCells(TSheet* owner, TCommonWorkbookCellData* common) : FOwner(owner), FCommon(common) {}

TCellValueView TCells::ValueOf(const TCellRec& r) const {
    TCellValueView v;
    v.kind = r.Kind;
    v.codePage = FCommon->CodePage;
    switch (r.Kind) {
    case TCellValueKind::Boolean: v.boolean = (r.Flags & kFlagTrue) != 0; break;
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: v.number = r.Number; break;
    case TCellValueKind::WideText:
    case TCellValueKind::AnsiText: v.text = TextOf(r); break;
    default: break;
    }
    return v;
}

// Builds FRowStarts so that row r occupies positions FRowStarts[r] up to, not including,
// FRowStarts[r + 1]. This works only while the records are ascending; otherwise no index is left.
// FColumnsHeld covers just the rows from firstRow up to, not including, endRow.
void TCells::IndexRows(uint32_t firstRow, uint32_t endRow) {
    DropRowIndex();
    if (!FAscending || FItems.empty()) return;
    FRowStarts.assign(size_t(FItems.back().Row) + 2, 0);
    FColumnsHeld.assign(size_t(UINT16_MAX) + 1, false);
    // Counted per row, then summed into starts.
    for (const TCellRec& r : FItems) {
        // Counted one slot further on, so that the running sum gives starts. Cells in rows 0, 0
        // and 2 count as 0, 2, 0, 1 and sum to 0, 2, 2, 3: row 1 runs from 2 to 2 and is empty.
        ++FRowStarts[r.Row + 1];
        if (r.Row >= firstRow && r.Row < endRow) FColumnsHeld[r.Col] = true;
    }
    for (size_t r = 1; r < FRowStarts.size(); ++r) FRowStarts[r] += FRowStarts[r - 1];
}

// True means "perhaps". False is reliable only for the rows that were given to IndexRows, as
// columns used in other rows are not marked.
bool TCells::ColumnMayHoldCells(uint32_t col) const {
    if (FRowStarts.empty()) return true;  // not indexed: not known
    return col < FColumnsHeld.size() && FColumnsHeld[col];
}

// An empty FRowStarts is the sign that there is no row index. Whatever changes FItems must come
// through here, or ValueAt would read old positions.
void TCells::DropRowIndex() {
    FRowStarts.clear();
    FColumnsHeld.clear();
}

// The cursor has two meanings: with a row index it is an offset within the row, without one it is
// a position in FItems for Find. A caller should not carry one over from one state to the other.
TCellValueView TCells::ValueAt(uint32_t row, uint32_t col, uint32_t& cursor) const {
    if (col > 0xFFFF) return {};
    if (!FRowStarts.empty()) {
        // FRowStarts has one entry more than there are rows, so this refuses rows after the last
        // one that holds cells.
        if (size_t(row) + 1 >= FRowStarts.size()) return {};
        const uint32_t first = FRowStarts[row], end = FRowStarts[row + 1];
        if (first == end) return {};
        // The search starts where the cursor's cell stood in its row: one
        // reader goes down a column, and rows of one book are alike.
        uint32_t pos = first + std::min(cursor, end - 1 - first);
        // Both branches end at the first cell whose column is not below `col`, or at `end`. In a
        // row with columns 1, 4, 7 and cursor 2, asking for 4 steps back to offset 1; asking for 5
        // stays at offset 2 and is a miss.
        if (FItems[pos].Col < col) {
            while (++pos < end && FItems[pos].Col < col) {
            }
        } else {
            while (pos > first && FItems[pos - 1].Col >= col) --pos;
        }
        // May equal the row's length after a miss past its last cell; the clamp above brings it
        // back within the next row.
        cursor = pos - first;
        return pos < end && FItems[pos].Col == col ? ValueOf(FItems[pos]) : TCellValueView{};
    }
    const uint32_t pos = Find(row, col, cursor);
    return pos == TItemIndex::kNone ? TCellValueView{} : ValueOf(FItems[pos]);
}

// Returns the position in FItems, or kNone. The cursor is a hint that may be out of date: it
// affects the speed, not the answer.
uint32_t TCells::Find(uint32_t row, uint32_t col, uint32_t& cursor) const {
    const uint64_t key = Key(row, col);
    if (FAscending) {
        // Cells stored in file order: a new cell beyond the last one is known
        // to be missing without any search. Readers go row by row, column by
        // column, so the search starts with a few steps on from where the
        // last one ended, and falls back to a binary search.
        if (FItems.empty() || key > Key(FItems.back().Row, FItems.back().Col)) return TItemIndex::kNone;
        const auto keyAt = [this](size_t pos) { return Key(FItems[pos].Row, FItems[pos].Col); };
        // A key between the cell before the cursor and the cursor's own (a run
        // of missing cells, as empty columns of a row are) needs no step.
        size_t pos = FItems.size();
        // Starting at the cursor is right only if no cell before it can match; otherwise `pos`
        // stays at the size, which means binary search below.
        if (cursor < FItems.size() && (keyAt(cursor) <= key || cursor == 0 || keyAt(cursor - 1) < key))
            pos = cursor;
        for (int steps = 0; pos < FItems.size() && keyAt(pos) < key; ++pos)
            if (++steps > 32) {
                // After 32 steps a binary search is cheaper than walking on. Reaching the size
                // always means this fallback, because keys beyond the last cell were answered
                // above.
                pos = FItems.size();
                break;
            }
        if (pos == FItems.size()) {
            pos = static_cast<size_t>(
                std::lower_bound(FItems.begin(), FItems.end(), key,
                                 [](const TCellRec& r, uint64_t k) { return Key(r.Row, r.Col) < k; }) -
                FItems.begin());
        }
        // Kept on a miss too. With columns 2 and 9 in a row, asking for 3 leaves the cursor at 9,
        // and asking for 4 then needs no step.
        cursor = static_cast<uint32_t>(pos);
        return pos < FItems.size() && keyAt(pos) == key ? static_cast<uint32_t>(pos) : TItemIndex::kNone;
    }
    return FIndex.Find(key, [this](uint32_t pos) { return Key(FItems[pos].Row, FItems[pos].Col); });
}

// Brings the lookup in line with FItems after positions have changed. Ascending records are found
// by search and need no hash index. FAscending must be set before the call.
void TCells::RebuildIndex() {
    DropRowIndex();
    if (FAscending) {
        FIndex.Clear();
        return;
    }
    FIndex.Rebuild(static_cast<uint32_t>(FItems.size()),
                   [this](uint32_t p) { return Key(FItems[p].Row, FItems[p].Col); });
}

// A missing cell is not added but becomes the temporary cell, of which there is one per TCells:
// the next miss replaces it. Use FindCell to look without this side effect.
TCell TCells::GetCell(uint32_t row, uint32_t col) {
    if (col > FCommon->MaxColumn || row > FCommon->MaxRow) throw EXLSError(EXLS_BADROWCOL);
    const uint32_t pos = Find(row, col);
    if (pos != TItemIndex::kNone) return TCell(this, pos, row, static_cast<uint16_t>(col));
    MakeTemporary(row, static_cast<uint16_t>(col));
    return TCell(this, TCell::kTemporary, row, static_cast<uint16_t>(col));
}

// Leaves `cell` and the temporary cell untouched on a miss, and answers false for a column beyond
// 16 bits instead of throwing.
bool TCells::FindCell(uint32_t row, uint32_t col, TCell& cell) {
    if (col > 0xFFFF) return false;
    const uint32_t pos = Find(row, col);
    if (pos == TItemIndex::kNone) return false;
    cell = TCell(this, pos, row, static_cast<uint16_t>(col));
    return true;
}

// The index is a position in storage order, which is row and column order only while FAscending
// holds.
TCell TCells::GetItem(int index) {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    const TCellRec& r = FItems[index];
    return TCell(this, static_cast<uint32_t>(index), r.Row, r.Col);
}

TCell TCells::GetCellByA1Ref(std::string_view ref) {
    uint32_t row = 0, col = 0;
    if (!ParseA1Cell(ref, row, col)) throw EXLSError(EXLS_BADROWCOL);
    return GetCell(row, col);
}

void TCells::MakeTemporary(uint32_t row, uint16_t col) {
    FTmp = TCellRec{};
    FTmp.Row = row;
    FTmp.Col = col;
    FTmp.Kind = TCellValueKind::Empty;
    FTmp.XF = static_cast<uint32_t>(FCommon->XFTable->DefaultIndex());
    FHasTmp = true;
    // While reading, the cell keeps the default format; the Append functions rely on that to give
    // the same records as this way does.
    if (FCommon->ProcessingState != psReading) InheritRowColFormat(FTmp);
}

uint32_t TCells::StoreTemporary() {
    const uint32_t pos = static_cast<uint32_t>(FItems.size());
    if (pos >= TItemIndex::kMaxItems) throw EXLSError(EXLS_NOTENOUGHBUFFER);
    const uint64_t key = Key(FTmp.Row, FTmp.Col);
    // Must be worked out before the push, while back() is still the previous last cell.
    const bool inOrder = FItems.empty() || key > Key(FItems.back().Row, FItems.back().Col);
    FItems.push_back(FTmp);
    FHasTmp = false;
    DropRowIndex();
    if (FAscending) {
        if (inOrder) return pos;
        // The first cell out of order: from now on the hash index finds cells.
        FAscending = false;
        // The new record is already in FItems, so the rebuild indexes it too and no separate
        // insert is needed. Ascending mode does not come back by removing cells, only through
        // Reset or CopyFrom.
        RebuildIndex();
        return pos;
    }
    FIndex.Insert(key, pos, [this](uint32_t p) { return Key(FItems[p].Row, FItems[p].Col); });
    return pos;
}

// Only sets room aside. Both amounts are capped at what positions and 32-bit pool offsets can
// address; exceeding the limits is reported by the later appends.
void TCells::Reserve(size_t more, size_t moreText) {
    const size_t wanted = std::min<size_t>(FItems.size() + more, TItemIndex::kMaxItems);
    if (wanted > FItems.capacity()) FItems.reserve(wanted);
    const size_t text = std::min<size_t>(FPool.size() + moreText, UINT32_MAX);
    if (text > FPool.capacity()) FPool.reserve(text);
}

bool TCells::CanAppend(uint32_t row, uint32_t col) const {
    if (col > FCommon->MaxColumn || row > FCommon->MaxRow) throw EXLSError(EXLS_BADROWCOL);
    // The general way gives the same record: a new temporary cell with the
    // default format (no row or column format while reading), stored by the
    // write of its value or format.
    if (!FAscending || FPreventStoreItems || FCommon->ProcessingState != psReading) return false;
    // Equal keys are refused as well, which keeps cells unique. After row 2, column 5, the cells
    // (2, 6) and (3, 0) can be appended; (2, 5) and (2, 4) cannot.
    if (!FItems.empty() && Key(row, col) <= Key(FItems.back().Row, FItems.back().Col)) return false;
    return FItems.size() < TItemIndex::kMaxItems;
}

// False means that nothing was added and the caller must take the general way. The default format
// is refused because SetXFTableIndex would not store a cell for it either.
bool TCells::AppendFormatOnly(uint32_t row, uint32_t col, uint32_t xf) {
    if (!CanAppend(row, col) || xf == static_cast<uint32_t>(FCommon->XFTable->DefaultIndex())) return false;
    AppendRecord(row, col, xf, TCellValueKind::Empty);
    return true;
}

bool TCells::AppendValue(uint32_t row, uint32_t col, const TCellValueView& value, uint32_t xf) {
    const bool text = IsTextKind(value.kind);
    if (!text && value.kind != TCellValueKind::Number) return false;
    // Long texts take the general way, which checks their length.
    if (text && value.text.size() > 65535) return false;
    if (!CanAppend(row, col)) return false;
    // The text is pooled before the record is made: if the pool is full and AppendText throws, no
    // half-filled record is left.
    const std::pair<uint32_t, uint32_t> pooled = text ? AppendText(value.text) : std::pair<uint32_t, uint32_t>{0, 0};
    TCellRec& rec = AppendRecord(row, col, xf, value.kind);
    if (text) {
        rec.Text.Offset = pooled.first;
        rec.Text.Length = pooled.second;
    } else {
        rec.Number = value.number;
    }
    return true;
}

bool TCells::AppendSharedText(uint32_t row, uint32_t col, TCellValueKind kind, uint32_t offset, uint32_t length,
                              uint32_t xf) {
    // Long texts take the general way, which checks their length.
    if (!IsTextKind(kind) || length > 65535 || !CanAppend(row, col)) return false;
    // Added in 64 bits, as the sum of two 32-bit values could wrap round and pass. The text itself
    // is not copied; the record refers to the common buffer through kSharedText.
    if (uint64_t(offset) + length > FCommon->SharedText.size()) return false;
    TCellRec& rec = AppendRecord(row, col, xf, kind);
    rec.Flags = TCellRec::kSharedText;
    rec.Text.Offset = offset;
    rec.Text.Length = length;
    return true;
}

// Only the first record is checked against the limits and the last stored cell. The caller must
// pass the rest in strictly ascending order, with format indexes and text offsets valid for this
// sheet.
bool TCells::AppendRecords(const TCellRec* records, size_t count) {
    if (count == 0) return true;
    if (!CanAppend(records[0].Row, records[0].Col) || FItems.size() + count > TItemIndex::kMaxItems) return false;
    DropRowIndex();
    FItems.insert(FItems.end(), records, records + count);
    FHasTmp = false;
    return true;
}

// Checks nothing itself: callers ask CanAppend first, which also ensures ascending mode, so the
// hash index needs no insert.
TCellRec& TCells::AppendRecord(uint32_t row, uint32_t col, uint32_t xf, TCellValueKind kind) {
    DropRowIndex();
    TCellRec& rec = FItems.emplace_back();
    rec.Row = row;
    rec.Col = static_cast<uint16_t>(col);
    rec.XF = xf;
    rec.Kind = kind;
    // The temporary cell may be this very cell. Left alive, it would be found by Rec ahead of the
    // new record and could be stored as a duplicate.
    FHasTmp = false;
    return rec;
}

std::pair<uint32_t, uint32_t> TCells::AppendText(std::string_view text) {
    if (text.empty()) return {0, 0};
    // The text may lie in the pool itself (a value copied between cells).
    const bool inside = !FPool.empty() && text.data() >= FPool.data() && text.data() < FPool.data() + FPool.size();
    if (FPool.size() + text.size() > UINT32_MAX) throw EXLSError(EXLS_NOTENOUGHBUFFER);
    const auto offset = static_cast<uint32_t>(FPool.size());
    if (inside) {
        // Growing the pool can move its buffer, so the bytes are taken out before the append.
        const std::string copy(text);
        FPool.append(copy);
    } else {
        FPool.append(text);
    }
    // The offset is the pool's size before the append: "abc" added to 10 bytes gives {10, 3}.
    return {offset, static_cast<uint32_t>(text.size())};
}

void TCells::InheritRowColFormat(TCellRec& rec) {
    if (!FOwner) return;
    TVirtualXFTable& xfs = *FCommon->XFTable;
    const int d = xfs.DefaultIndex();
    const TRowColRec* rowRec = FOwner->Rows().FindRec(rec.Row);
    const TRowColRec* colRec = FOwner->Columns().FindRec(rec.Col);
    const int r = rowRec ? static_cast<int>(rowRec->XF) : d;
    const int c = colRec ? static_cast<int>(colRec->XF) : d;
    // With at most one format set there is nothing to merge, and its index is used as it is. If
    // the default is 0, row 0 and column 5 give 5; both 0 give 0.
    if (r == d || c == d) {
        rec.XF = static_cast<uint32_t>(r == d ? c : r);
        return;
    }
    // Both carry a format: the row's properties, the column's where the row
    // has the default; flags when either has them. Merge and Locked stay.
    const TXFData rx = xfs.GetXF(r);
    const TXFData cx = xfs.GetXF(c);
    // Starts from the default format that MakeTemporary gave the record, so properties not merged
    // below keep its values.
    TXFData x = xfs.GetXF(static_cast<int>(rec.XF));
    // The row wins unless it holds the default: font heights 12 and 14 give 12, while 10 and 14
    // give 14. A row set to the default on purpose therefore cannot be told from one left alone.
    auto pick = [](auto rowValue, auto colValue, auto deflt) { return rowValue != deflt ? rowValue : colValue; };
    x.LeftBorderColor = pick(rx.LeftBorderColor, cx.LeftBorderColor, kAutoBgColor);
    x.RightBorderColor = pick(rx.RightBorderColor, cx.RightBorderColor, kAutoBgColor);
    x.TopBorderColor = pick(rx.TopBorderColor, cx.TopBorderColor, kAutoBgColor);
    x.BottomBorderColor = pick(rx.BottomBorderColor, cx.BottomBorderColor, kAutoBgColor);
    x.LeftBorderStyle = pick(rx.LeftBorderStyle, cx.LeftBorderStyle, bsNone);
    x.RightBorderStyle = pick(rx.RightBorderStyle, cx.RightBorderStyle, bsNone);
    x.TopBorderStyle = pick(rx.TopBorderStyle, cx.TopBorderStyle, bsNone);
    x.BottomBorderStyle = pick(rx.BottomBorderStyle, cx.BottomBorderStyle, bsNone);
    x.BgColor = pick(rx.BgColor, cx.BgColor, kAutoBgColor);
    x.FgColor = pick(rx.FgColor, cx.FgColor, kAutoFgColor);
    x.FillPattern = pick(rx.FillPattern, cx.FillPattern, xlPatternNone);
    x.FormatIndex = pick(rx.FormatIndex, cx.FormatIndex, uint16_t(0));
    x.HAlign = pick(rx.HAlign, cx.HAlign, xlHAlignGeneral);
    x.Rotation = pick(rx.Rotation, cx.Rotation, uint8_t(0));
    x.Indent = pick(rx.Indent, cx.Indent, uint8_t(0));
    x.VAlign = pick(rx.VAlign, cx.VAlign, xlVAlignTop);
    x.Wrap = rx.Wrap || cx.Wrap;

    TVirtualFontTable& fonts = *FCommon->FontTable;
    const TFontData rf = fonts.GetFont(rx.FontIndex);
    const TFontData cf = fonts.GetFont(cx.FontIndex);
    TFontData f = fonts.GetFont(x.FontIndex);
    f.UnderlineStyle = pick(rf.UnderlineStyle, cf.UnderlineStyle, xlFontUnderlineNone);
    f.SSStyle = pick(rf.SSStyle, cf.SSStyle, xlFontSSNone);
    f.ColorIndex = pick(rf.ColorIndex, cf.ColorIndex, kAutoFgColor);
    f.Height = pick(rf.Height, cf.Height, uint16_t(10));
    f.Name = rf.Name != "Arial" ? rf.Name : cf.Name;
    f.Bold = rf.Bold || cf.Bold;
    f.Italic = rf.Italic || cf.Italic;
    f.Underline = rf.Underline || cf.Underline;
    f.StrikeOut = rf.StrikeOut || cf.StrikeOut;
    // The font goes in first because the format record refers to it by index.
    x.FontIndex = static_cast<uint16_t>(fonts.AddRecord(f));
    rec.XF = static_cast<uint32_t>(xfs.AddRecord(x));
}

// Compacts the records in one pass. Removing 1 and 3 out of five moves records 2 and 4 to places 1
// and 2 and cuts the size to 3. Positions must be distinct: `next` would stop at a repeated one
// and later cells would stay. Pool text is not reclaimed.
void TCells::RemoveAt(std::vector<uint32_t> positions) {
    if (positions.empty()) return;
    std::sort(positions.begin(), positions.end());
    size_t next = 0, out = 0;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (next < positions.size() && positions[next] == i) {
            ++next;
            FStringData.erase(Key(FItems[i].Row, FItems[i].Col));
            continue;
        }
        FItems[out++] = FItems[i];
    }
    FItems.resize(out);
    RebuildIndex();  // removal keeps the order of the rest
}

void TCells::Reset() {
    FItems = {};
    DropRowIndex();
    // An empty sheet is in order, so cells appended from here on can use the fast ways again.
    FAscending = true;
    FCursor = 0;
    FIndex.Clear();
    FPool = {};
    FTmp = {};
    FHasTmp = false;
    FPreventStoreItems = false;
    FStringData.clear();
}

// All four bounds are inclusive. Every record is looked at, since they may be out of order, and
// whole records go: value, format and string data.
void TCells::ClearCellsRange(uint32_t topRow, uint32_t bottomRow, uint32_t leftColumn, uint32_t rightColumn) {
    std::vector<uint32_t> positions;
    for (uint32_t i = 0; i < FItems.size(); ++i) {
        const TCellRec& r = FItems[i];
        if (r.Row >= topRow && r.Row <= bottomRow && r.Col >= leftColumn && r.Col <= rightColumn)
            positions.push_back(i);
    }
    RemoveAt(std::move(positions));
}

void TCells::CopyFrom(const TCells& other) {
    FItems = other.FItems;
    // The whole pool is copied, so the offsets in the copied records hold without adjustment.
    FPool = other.FPool;
    // Sheets are copied within their workbook only: shared texts stay valid.
    FStringData = other.FStringData;
    FHasTmp = false;
    // Set before RebuildIndex, which decides by it whether a hash index is built.
    FAscending = other.FAscending;
    RebuildIndex();
}

// Counts reserved room, not just the part in use. The indexes, the string data and the shared
// texts are not included.
size_t TCells::MemoryUsed() const { return FItems.capacity() * sizeof(TCellRec) + FPool.capacity(); }

}  // namespace quill
