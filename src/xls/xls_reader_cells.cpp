// Cell value records: the handlers that put values and formats into the
// cells of the current sheet, RK numbers, and dates from date formats.
#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "xls/biff_records.h"
#include "xls/xls_error.h"
#include "xls/xls_reader.h"
#include "xls/xls_strings.h"

namespace quill {

namespace {

// 1904-01-01 as days since 1899-12-30.
constexpr double k1904Offset = 1462;

// The value of a cell record begins right behind these three words, at byte 6, which is why the
// short ways below read it at data + 6.
struct CellHeader {
    uint16_t Row = 0, Col = 0, XF = 0;
};

// Moves the stream past the six header bytes, so it has to be the first read of a record; the
// caller's next read then gets the value.
CellHeader ReadCellHeader(TEasyStream& d) {
    CellHeader h;
    d.ReadWord(h.Row);
    d.ReadWord(h.Col);
    d.ReadWord(h.XF);
    return h;
}

}  // namespace

// The two low bits are flags, the other 30 carry the number: bit 1 chooses between an integer and
// the top of a double, bit 0 asks for a division by 100. For example 0x134B is 4939, with both
// flags set; shifted right by two it gives 1234, and the division makes 12.34.
double TXLSReader::DecodeRK(uint32_t v) {
    double number;
    if (v & 2) {
        // The cast to a signed type comes before the shift so that the sign is kept: 0xFFFFFFFE
        // gives -1, not a large positive number.
        number = static_cast<double>(static_cast<int32_t>(v) >> 2);
    } else {
        // The flag bits are masked off so that they do not end up in the fraction; the low 34 bits
        // of the double are zero. 0x3FF00000 becomes 1.0, and 0x3FF00001 becomes 1.0 here and 0.01
        // after the division.
        const uint64_t bits = uint64_t(v & 0xFFFFFFFCu) << 32;
        std::memcpy(&number, &bits, sizeof number);
    }
    if (v & 1) number /= 100;
    return number;
}

// A 1904 serial only needs its day count moved to the other epoch: serial 0 becomes 1462. Other
// serials go through SerialToDateTime.
double TXLSReader::DateTimeOfSerial(double serial, bool date1904) {
    return date1904 ? serial + k1904Offset : SerialToDateTime(serial);
}

// Each XF is worked out once and then answered from FXFBaseTypes, so the XF and number formats
// must be in place before the first cell asks. An empty entry means not asked yet, which differs
// from a stored None.
BaseValueType TXLSReader::XFBaseType(int xf) {
    if (xf >= 0 && static_cast<size_t>(xf) < FXFBaseTypes.size() && FXFBaseTypes[static_cast<size_t>(xf)])
        return *FXFBaseTypes[static_cast<size_t>(xf)];
    const int i = FWorkbook.XFTable().GetXF(xf).FormatIndex;
    const TFormatStrings& formats = FWorkbook.FormatStrings();
    // This answer is not stored, so an XF with an index outside the format list is looked up again
    // for each cell.
    if (i < 0 || i >= formats.FormatsCount()) return BaseValueType::None;
    const TNumberFormat& f = formats.FormatAt(i);
    BaseValueType type = GetBaseValueTypeByIfmt(f.ifmt);
    // The format's text is examined only when its number alone does not settle the type.
    if (type == BaseValueType::None && !f.FormatString.empty()) type = GetBaseValueTypeByFormat(f.FormatString);
    // XF numbers in cell records are 16-bit words, so this bound covers them all while keeping the
    // table small. Asking for XF 20 first makes 21 entries, with 0 to 19 left empty.
    if (xf >= 0 && static_cast<size_t>(xf) < (size_t(1) << 16)) {
        if (FXFBaseTypes.size() <= static_cast<size_t>(xf)) FXFBaseTypes.resize(static_cast<size_t>(xf) + 1);
        FXFBaseTypes[static_cast<size_t>(xf)] = type;
    }
    return type;
}

// Call this after the value has been set: a number under a date format is read back from the cell
// and replaced by a date-time. An XF outside the table leaves the cell as it is.
void TXLSReader::ApplyCellXF(TCell& cell, int xf) {
    TVirtualXFTable& table = FWorkbook.XFTable();
    if (xf < 0 || xf >= table.Count()) return;
    cell.SetXFTableIndex(xf);
    if (XFBaseType(xf) != BaseValueType::Date) return;
    const TCellValueView v = cell.Value();
    // Text, booleans and cells without a value keep what they hold, even under a date format.
    if (v.kind != TCellValueKind::Number) return;
    cell.SetDateTime(DateTimeOfSerial(v.number, FDate1904));
}

uint32_t TXLSReader::StoredXF(int xf) {
    const TVirtualXFTable& table = FWorkbook.XFTable();
    return static_cast<uint32_t>(xf >= 0 && xf < table.Count() ? xf : table.DefaultIndex());
}

bool TXLSReader::AppendNumber(TCells& cells, uint32_t row, uint32_t col, double number, int xf) {
    // A number in a date format becomes a date-time: the general way.
    if (xf >= 0 && xf < FWorkbook.XFTable().Count() && XFBaseType(xf) == BaseValueType::Date) return false;
    // An XF outside the table skips the date test above, as XFBaseType needs a valid index, and
    // the number is then stored with the default format.
    return cells.AppendValue(row, col, {TCellValueKind::Number, false, number, {}}, StoredXF(xf));
}

// Null makes the short ways answer false, so a bad sheet index is met again by CurrentSheet in the
// general way.
TCells* TXLSReader::CurrentCellsOrNull() {
    const TSheets& sheets = FWorkbook.Sheets();
    if (FCurrentSheetIndex < 0 || FCurrentSheetIndex >= sheets.Count()) return nullptr;
    return &sheets.GetSheet(FCurrentSheetIndex).Cells();
}

// Works from the raw bytes and leaves the stream's read position alone, so that after a false
// answer ReadLabelSST can still read the record from its start. The 10 bytes are the header and a
// 4-byte string index.
bool TXLSReader::LabelSSTShortWay(const uint8_t* data, int size) {
    if (size < 10) return false;
    const uint32_t index = DWordAt(data + 6);
    // An index past the table is only declined here; the general way reports it. Strings with
    // formatting runs are declined because AppendSharedText is given no runs.
    if (index >= FSST.size() || FSST[index].HasRuns) return false;
    TCells* cells = CurrentCellsOrNull();
    const SSTEntry& e = FSST[index];
    const TCellValueKind kind = e.IsWide ? TCellValueKind::WideText : TCellValueKind::AnsiText;
    return cells &&
           cells->AppendSharedText(WordAt(data), WordAt(data + 2), kind, e.Offset, e.Length, StoredXF(WordAt(data + 4)));
}

bool TXLSReader::RKShortWay(const uint8_t* data, int size) {
    TCells* cells = CurrentCellsOrNull();
    return size >= 10 && cells &&
           AppendNumber(*cells, WordAt(data), WordAt(data + 2), DecodeRK(DWordAt(data + 6)), WordAt(data + 4));
}

bool TXLSReader::NumberShortWay(const uint8_t* data, int size) {
    TCells* cells = CurrentCellsOrNull();
    // Six header bytes and an 8-byte double. The double is copied out below because data + 6 need
    // not be aligned for one.
    if (size < 14 || !cells) return false;
    double number;
    std::memcpy(&number, data + 6, sizeof number);
    return AppendNumber(*cells, WordAt(data), WordAt(data + 2), number, WordAt(data + 4));
}

void TXLSReader::ReadLabelSST() {
    TEasyStream& d = Data();
    if (LabelSSTShortWay(d.Memory(), static_cast<int>(d.Size()))) {
        Consumed();
        return;
    }
    const CellHeader h = ReadCellHeader(d);
    uint32_t index = 0;
    d.ReadDWord(index);
    // Has to stand before the table is indexed; the short way lets such a record through to this
    // point.
    if (index >= FSST.size()) RaiseListIndexError(index);
    const SSTEntry& e = FSST[index];
    TCell cell = CurrentSheet().Cells().GetCell(h.Row, h.Col);
    const std::string_view text = FWorkbook.SharedText(e.Offset, e.Length);
    if (e.IsWide)
        cell.SetText(text);
    else
        cell.SetAnsiText(text);
    // The lookup throws when there is no entry, so whoever sets HasRuns must also fill FSSTRuns
    // for the same index.
    if (e.HasRuns) cell.SetRichFormat(FSSTRuns.at(index));
    ApplyCellXF(cell, h.XF);
    Consumed();
}

void TXLSReader::ReadLabel() {
    TEasyStream& d = Data();
    const CellHeader h = ReadCellHeader(d);
    uint16_t count = 0;
    d.ReadWord(count);
    TCell cell = CurrentSheet().Cells().GetCell(h.Row, h.Col);
    // An empty string is stored without reading the flags byte, so a record that ends after the
    // count is enough.
    if (count == 0) {
        cell.SetText({});
    } else {
        uint8_t flags = 0;
        d.ReadByte(flags);
        std::string bytes;
        if (flags & 1) {
            // The count is in characters, and a wide one takes two bytes.
            d.ReadString(bytes, int64_t(count) * 2);
            // Units are built low byte first: 0x41 0x04 gives U+0441. The casts to unsigned char
            // keep bytes from 0x80 up from spreading their sign over the high byte.
            std::u16string units(bytes.size() / 2, u'\0');
            for (size_t i = 0; i < units.size(); ++i)
                units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
            cell.SetText(Utf16ToUtf8(units));
        } else {
            d.ReadString(bytes, count);
            cell.SetAnsiText(bytes);
        }
    }
    ApplyCellXF(cell, h.XF);
    Consumed();
}

void TXLSReader::ReadNumber() {
    TEasyStream& d = Data();
    if (NumberShortWay(d.Memory(), static_cast<int>(d.Size()))) {
        Consumed();
        return;
    }
    const CellHeader h = ReadCellHeader(d);
    double number = 0;
    d.ReadBytes(&number, 8);
    TCell cell = CurrentSheet().Cells().GetCell(h.Row, h.Col);
    cell.SetNumber(number);
    ApplyCellXF(cell, h.XF);
    Consumed();
}

void TXLSReader::ReadRK() {
    TEasyStream& d = Data();
    if (RKShortWay(d.Memory(), static_cast<int>(d.Size()))) {
        Consumed();
        return;
    }
    const CellHeader h = ReadCellHeader(d);
    uint32_t rk = 0;
    d.ReadDWord(rk);
    TCell cell = CurrentSheet().Cells().GetCell(h.Row, h.Col);
    cell.SetNumber(DecodeRK(rk));
    ApplyCellXF(cell, h.XF);
    Consumed();
}

void TXLSReader::ReadMulRK() {
    TEasyStream& d = Data();
    TCells& cells = CurrentSheet().Cells();
    // Fewer than 4 bytes hold no (format, number) pair.
    if (d.Size() >= 4) MulRKCells(cells, d.Memory(), d.Size());
    Consumed();
}

// Columns are counted up from the first one; the last column's word is never read. A record of 24
// bytes has pairs at 4, 10 and 16, and at 22 only 2 bytes remain, so the loop stops after three
// cells.
void TXLSReader::MulRKCells(TCells& cells, const uint8_t* data, int64_t size) {
    const uint16_t row = WordAt(data);
    // Wider than the word in the file, so that counting past 65535 does not wrap to column 0.
    uint32_t col = WordAt(data + 2);
    // Each pair is 6 bytes; the last column's word ends the record.
    for (int64_t at = 4; size - at > 6; at += 6, ++col) {
        const uint16_t xf = WordAt(data + at);
        const double number = DecodeRK(DWordAt(data + at + 2));
        // Decided for each cell: a date among plain numbers takes the general way alone, and the
        // next pair tries the short way again.
        if (AppendNumber(cells, row, col, number, xf)) continue;
        TCell cell = cells.GetCell(row, col);
        cell.SetNumber(number);
        ApplyCellXF(cell, xf);
    }
}

void TXLSReader::ReadBoolErr() {
    TEasyStream& d = Data();
    const CellHeader h = ReadCellHeader(d);
    uint16_t w = 0;
    d.ReadWord(w);
    // The low byte is the value and the high byte tells an error from a boolean. An error such as
    // 0x012A therefore matches neither number, and the cell gets no value and no format from this
    // record.
    if (w == 0 || w == 1) {
        TCell cell = CurrentSheet().Cells().GetCell(h.Row, h.Col);
        cell.SetBoolean(w == 1);
        ApplyCellXF(cell, h.XF);
    }
    Consumed();
}

// Stores a cell that has a format but no value. An XF outside the table stores nothing.
void TXLSReader::BlankCell(uint32_t row, uint32_t col, int xf) {
    const TVirtualXFTable& table = FWorkbook.XFTable();
    if (xf >= table.Count()) return;
    // A plain format carries nothing worth a cell.
    const TXFData& x = table.GetXF(xf);
    // One deviation is enough to keep the cell, a single border or an unlocked state for instance.
    // An attribute missing from this test does not keep a blank cell by itself.
    const bool plain = x.FormatIndex == 0 && !x.Wrap && !x.Merge && x.FillPattern == xlPatternNone && x.Indent == 0 &&
                       x.Locked && x.LeftBorderStyle == bsNone && x.RightBorderStyle == bsNone &&
                       x.TopBorderStyle == bsNone && x.BottomBorderStyle == bsNone;
    if (plain) return;
    TCells& cells = CurrentSheet().Cells();
    if (cells.AppendFormatOnly(row, col, static_cast<uint32_t>(xf))) return;
    TCell cell = cells.GetCell(row, col);
    ApplyCellXF(cell, xf);
}

void TXLSReader::ReadDimensions() {
    // The sheet's used range makes room for its cells at once. The range is
    // only a claim: it is bounded by the rest of the stream, where a cell
    // takes at least two bytes (in a MULBLANK record).
    TEasyStream& d = Data();
    uint32_t firstRow = 0, lastRow = 0;
    uint16_t firstCol = 0, lastCol = 0;
    d.ReadDWord(firstRow);
    d.ReadDWord(lastRow);
    d.ReadWord(firstCol);
    d.ReadWord(lastCol);
    const int sheet = FCurrentSheetIndex;
    // The comparisons also keep the unsigned subtractions below from wrapping when the range is
    // empty or reversed.
    if (lastRow > firstRow && lastCol > firstCol && sheet >= 0 && sheet < FWorkbook.Sheets().Count()) {
        // The last row and column are one past the end, so the differences are counts; 64 bits
        // hold the largest product. Rows 0 to 100 and columns 0 to 10 claim 1000 cells, but with
        // 600 bytes left in the stream room is made for 300.
        const uint64_t claimed = uint64_t(lastRow - firstRow) * (lastCol - firstCol);
        const int64_t rest = FWorkbookStream->Size() - FWorkbookStream->Position();
        const uint64_t possible = rest > 0 ? uint64_t(rest) / 2 : 0;
        CurrentSheet().Cells().Reserve(static_cast<size_t>(std::min(claimed, possible)));
    }
    Consumed();
}

void TXLSReader::ReadBlank() {
    if (FOptions.ReadEmptyCells) {
        const CellHeader h = ReadCellHeader(Data());
        BlankCell(h.Row, h.Col, h.XF);
    }
    Consumed();
}

void TXLSReader::ReadMulBlank() {
    if (FOptions.ReadEmptyCells) {
        TEasyStream& d = Data();
        uint16_t row = 0, first = 0;
        d.ReadWord(row);
        d.ReadWord(first);
        // The last two bytes are the last column's word, not a format. A record of 12 bytes has 8
        // left here, so the loop takes three formats and stops at 2.
        for (uint32_t col = first; d.ReadableSize() > 2; ++col) {
            uint16_t xf = 0;
            d.ReadWord(xf);
            BlankCell(row, col, xf);
        }
    }
    Consumed();
}

void TXLSReader::ReadFormula() {
    TEasyStream& d = Data();
    const CellHeader h = ReadCellHeader(d);
    uint8_t result[8] = {};
    d.ReadBytes(result, 8);
    TCell cell = CurrentSheet().Cells().GetCell(h.Row, h.Col);
    // Both bytes 0xFF mark a result that is not a number; the first byte then tells its kind.
    // Otherwise the eight bytes are a double.
    if (result[6] == 0xFF && result[7] == 0xFF) {
        switch (result[0]) {
        case 0:  // string: the value follows in a STRING record
            // Remembered for ReadString, which fills in the text later. The format is applied
            // below without waiting for it.
            FRow = h.Row;
            FColumn = h.Col;
            FXFIndex = h.XF;
            break;
        case 1: cell.SetBoolean(result[2] == 1); break;
        default: break;  // error, empty string: no value
        }
    } else {
        double number;
        std::memcpy(&number, result, 8);
        cell.SetNumber(number);
    }
    ApplyCellXF(cell, h.XF);
    if (FOptions.ReadFormulas) {
        std::string entry;
        d.ReadString(entry, 2);
        d.SkipBytes(4);
        uint16_t size = 0;
        d.ReadWord(size);
        std::string tokens;
        d.ReadString(tokens, size);
        // Fixes the entry's layout: two bytes of options, then the tokens from byte 2, even if
        // fewer option bytes were read.
        entry.resize(2);
        entry += tokens;
        FFormulas.push_back(std::move(entry));
        // The index is that of the entry just added, so the two lists must grow together.
        FFormulaCells.push_back({FCurrentSheetIndex, h.Row, h.Col, static_cast<uint32_t>(FFormulas.size() - 1)});
        cell.Store();  // a formula cell is kept even without value or format
    }
    Consumed();
}

void TXLSReader::ReadString() {
    // A STRING record with no string formula waiting for it is passed over.
    if (FRow < 0 || FColumn < 0 || FXFIndex < 0) {
        Consumed();
        return;
    }
    TEasyStream& d = Data();
    uint16_t count = 0;
    uint8_t flags = 0;
    d.ReadWord(count);
    d.ReadByte(flags);
    bool continueFailed = false;
    const TXLSString s = ReadSplitChars(
        Rec(), count, flags & 1, [this] { return FetchContinue(); }, &continueFailed);
    // The cell of the formula lies in the sheet that was current then: the
    // record may have been followed by others of that sheet only.
    TCell cell = CurrentSheet().Cells().GetCell(static_cast<uint32_t>(FRow), static_cast<uint32_t>(FColumn));
    if (s.IsWide)
        cell.SetText(Utf16ToUtf8(s.Wide));
    else
        cell.SetAnsiText(s.Bytes);
    ApplyCellXF(cell, FXFIndex);
    // Forgets the formula, so that a further STRING record cannot overwrite this cell.
    FRow = FColumn = FXFIndex = -1;
    // When no CONTINUE followed although more characters were due, the record now current may be
    // the next one, still unhandled. Leaving it unmarked lets the record loop dispatch it.
    if (!continueFailed) Consumed();
}

void TXLSReader::ReadShrFmla() {
    if (FOptions.ReadFormulas) {
        // Made at the first shared formula, so until then FPtgParser may be null.
        if (!FPtgParser) FPtgParser = std::make_unique<TPtgParser>();
        TEasyStream& d = Data();
        FPtgParser->AddSharedFormula(FCurrentSheetIndex,
                                     std::string_view(reinterpret_cast<const char*>(d.Memory()), size_t(d.Size())));
    }
    Consumed();
}

}  // namespace quill
