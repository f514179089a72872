// The record reader and its handlers over small workbooks built record by
// record: substreams, shared strings, cell values and dates, formats,
// merged areas, switches, and the errors of malformed records.
#include <gtest/gtest.h>

#include <cstring>

#include "xls/biff_test_util.h"
#include "xls/xls_error.h"
#include "xls/xls_file.h"

namespace quill {
namespace {

using test::Rec;
using test::U16;
using test::U32;
using test::Wide;

std::string Byte(unsigned v) { return std::string(1, char(v)); }
std::string F64(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}

std::string Bof() { return Rec(0x0809, U16(0x0600) + U16(0x0010) + std::string(12, '\0')); }
std::string Eof() { return Rec(0x000A, ""); }
std::string BoundSheet(const std::string& name8, unsigned visibility = 0) {
    return Rec(0x0085, U32(0) + Byte(visibility) + Byte(0) + Byte(name8.size()) + Byte(0) + name8);
}
std::string BoundSheetWide(std::u16string_view name) {
    return Rec(0x0085, U32(0) + Byte(0) + Byte(0) + Byte(name.size()) + Byte(1) + Wide(name));
}
// An XF of a cell format with the given format number; borders when asked.
std::string Xf(unsigned ifmt, bool bordered = false) {
    std::string d = U16(0) + U16(ifmt) + U16(0x0001) + U16(0x0020) + U16(0) + U16(bordered ? 0x1111 : 0) + U16(0) +
                    U32(0) + U16(0x20C0);
    return Rec(0x00E0, d);
}
std::string Format(unsigned ifmt, const std::string& text) {
    return Rec(0x041E, U16(ifmt) + U16(text.size()) + Byte(0) + text);
}
std::string Cell(unsigned row, unsigned col, unsigned xf) { return U16(row) + U16(col) + U16(xf); }
std::string Number(unsigned row, unsigned col, unsigned xf, double v) {
    return Rec(0x0203, Cell(row, col, xf) + F64(v));
}
std::string RkRec(unsigned row, unsigned col, unsigned xf, uint32_t rk) {
    return Rec(0x027E, Cell(row, col, xf) + U32(rk));
}
std::string LabelSst(unsigned row, unsigned col, unsigned xf, uint32_t index) {
    return Rec(0x00FD, Cell(row, col, xf) + U32(index));
}
std::string Sst8(const std::vector<std::string>& strings) {
    std::string d = U32(strings.size()) + U32(strings.size());
    for (const auto& s : strings) d += U16(s.size()) + Byte(0) + s;
    return Rec(0x00FC, d);
}

// Globals with XF 0 (General), 1 (format 14), 2 (format 164 = custom text),
// 3 (General with borders) and the given extra records, then the sheets.
std::string Book(const std::string& globalsExtra, const std::vector<std::string>& sheets,
                 const std::string& customFormat = "dd.mm.yyyy") {
    std::string s = Bof() + Format(164, customFormat) + Xf(0) + Xf(14) + Xf(164) + Xf(0, true) + globalsExtra;
    for (size_t i = 0; i < sheets.size(); ++i) s += BoundSheet("S" + std::to_string(i));
    s += Eof();
    for (const auto& body : sheets) s += Bof() + body + Eof();
    return s;
}

std::string Cfb(const std::string& stream, const char* name = "Workbook") {
    return test::BuildCfb({{name, false, stream, {}}});
}

struct Opened {
    TXLSFile file;
    explicit Opened(const std::string& stream, bool readEmptyCells = true, bool readRowFormats = true) {
        file.SetReadEmptyCells(readEmptyCells);
        file.SetReadRowFormats(readRowFormats);
        file.OpenBytes(Cfb(stream));
    }
    TCells& Cells(int sheet = 0) { return file.Workbook().Sheets().GetSheet(sheet).Cells(); }
    TCellValueView Value(uint32_t r, uint32_t c, int sheet = 0) { return Cells(sheet).GetCell(r, c).Value(); }
};

TEST(XlsReader, DecodesRKNumbers) {
    struct Case {
        uint32_t rk;
        double expected;
    } cases[] = {
        {(123456u << 2) | 3, 1234.56},  // integer, /100
        {(5u << 2) | 2, 5},             // integer
        {0xFFFFFFFEu, -1},              // integer -1
        {0x3FF00000u, 1.0},             // high bits of the double 1.0
        {0x3FF00000u | 1, 0.01},        // 1.0 / 100
        {0x405EC000u, 123.0},           // the double 123.0 has zero low bits
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TXLSReader::DecodeRK(c.rk), c.expected) << std::hex << c.rk;
}

TEST(XlsReader, NumbersBecomeDatesOnlyUnderDateFormats) {
    Opened b(Book("", {Number(0, 0, 0, 1234.56) + RkRec(0, 1, 0, (123456u << 2) | 3) + Number(1, 0, 1, 43831) +
                       Number(1, 1, 1, 60) + Number(1, 2, 1, 61) + Number(1, 3, 1, 59) + Number(1, 4, 1, 1) +
                       Number(1, 5, 1, 0.5) + Number(2, 0, 2, 45000.25)}));
    EXPECT_EQ(b.Value(0, 0).kind, TCellValueKind::Number);
    EXPECT_EQ(b.Value(0, 0).number, 1234.56);
    EXPECT_EQ(b.Value(0, 1).number, 1234.56);
    struct Case {
        uint32_t col;
        double dateTime;
    } dates[] = {{0, 43831}, {1, 61}, {2, 61}, {3, 60}, {4, 2}, {5, 1.5}};
    for (const auto& d : dates) {
        EXPECT_EQ(b.Value(1, d.col).kind, TCellValueKind::DateTime) << d.col;
        EXPECT_EQ(b.Value(1, d.col).number, d.dateTime) << d.col;
    }
    EXPECT_EQ(b.Value(2, 0).kind, TCellValueKind::DateTime);  // custom "dd.mm.yyyy"
    EXPECT_EQ(b.Value(2, 0).number, 45000.25);
    EXPECT_EQ(b.Cells().GetCell(2, 0).ValueAsString().substr(0, 10), "15.03.2023");

    Opened n(Book("", {Number(0, 0, 2, 7.5)}, "0.00"));
    EXPECT_EQ(n.Value(0, 0).kind, TCellValueKind::Number);
}

TEST(XlsReader, The1904DateSystemShiftsDates) {
    const std::string dateMode = Rec(0x0022, U16(1));
    Opened b(Book(dateMode, {Number(0, 0, 1, 0) + Number(0, 1, 1, 42000.5) + Number(0, 2, 0, 42000.5)}));
    EXPECT_EQ(b.Value(0, 0).number, 1462);  // 1904-01-01
    EXPECT_EQ(b.Value(0, 1).number, 43462.5);
    EXPECT_EQ(b.Value(0, 2).number, 42000.5);  // not a date: unchanged
}

TEST(XlsReader, SubstreamsFollowTheBoundSheetOrder) {
    const std::string chart = Bof() + Number(0, 0, 0, 99) + Eof();  // an embedded chart
    const std::string globals =
        Bof() + Xf(0) + BoundSheet("Work") + BoundSheet("Chart") + BoundSheetWide(u"Лист") + Eof();
    const std::string stream = globals + Bof() + Number(0, 0, 0, 1) + chart + Number(1, 0, 0, 2) + Eof() + Bof() +
                               Eof() + Bof() + Number(5, 5, 0, 3) + Eof();
    Opened b(stream);
    TSheets& sheets = b.file.Workbook().Sheets();
    ASSERT_EQ(sheets.Count(), 3);
    EXPECT_EQ(sheets.GetSheet(2).Name(), "Лист");
    EXPECT_EQ(b.Value(1, 0, 0).number, 2);   // after the embedded chart, still sheet 0
    EXPECT_EQ(b.Value(0, 0, 0).number, 99);  // the chart's own cell record lands there too
    EXPECT_EQ(b.Cells(1).Count(), 0);
    EXPECT_EQ(b.Value(5, 5, 2).number, 3);
    EXPECT_TRUE(b.file.DataFromFile());
    EXPECT_EQ(b.file.Workbook().ProcessingState(), psDataFromFile);
}

TEST(XlsReader, HiddenAndVeryHiddenSheets) {
    const std::string stream =
        Bof() + Xf(0) + BoundSheet("A", 1) + BoundSheet("B", 2) + Eof() + Bof() + Eof() + Bof() + Eof();
    Opened b(stream);
    EXPECT_FALSE(b.file.Workbook().Sheets().GetSheet(0).Visible());
    EXPECT_TRUE(b.file.Workbook().Sheets().GetSheet(1).Visible());
}

// One SST of three strings; the second, "abcdефгh" style, split over a
// CONTINUE record at the given character with the given widths.
std::string SplitSst(bool firstWide, bool secondWide) {
    const std::u16string text = u"abcdЖЖЖЖЖЖ";  // 4 + 6 characters
    auto piece = [&](size_t from, size_t n, bool wide) {
        if (wide) return Wide(text.substr(from, n));
        std::string s;
        for (size_t i = from; i < from + n; ++i) s += char(text[i] < 0x100 ? text[i] : 0xC6);  // 8-bit stand-in
        return s;
    };
    std::string first =
        U32(3) + U32(3) + U16(2) + Byte(0) + "ok" + U16(10) + Byte(firstWide ? 1 : 0) + piece(0, 4, firstWide);
    std::string cont = Byte(secondWide ? 1 : 0) + piece(4, 6, secondWide) + U16(1) + Byte(0) + "z";
    return Rec(0x00FC, first) + Rec(0x003C, cont) + Rec(0x00FF, U16(8) + std::string(8, '\0'));  // EXTSST
}

TEST(XlsReader, SharedStringsSplitOverContinueRecords) {
    {
        Opened b(Book(SplitSst(false, true), {LabelSst(0, 0, 0, 0) + LabelSst(0, 1, 0, 1) + LabelSst(0, 2, 0, 2)}));
        EXPECT_EQ(b.Value(0, 0).text, "ok");
        EXPECT_EQ(b.Value(0, 1).kind, TCellValueKind::WideText);
        EXPECT_EQ(b.Value(0, 1).text, "abcdЖЖЖЖЖЖ");  // 8-bit start widened byte by byte
        EXPECT_EQ(b.Value(0, 2).text, "z");
    }
    {
        Opened b(Book(SplitSst(true, false), {LabelSst(0, 1, 0, 1) + LabelSst(0, 2, 0, 2)}));
        EXPECT_EQ(b.Value(0, 1).kind, TCellValueKind::WideText);
        EXPECT_EQ(b.Value(0, 1).text, "abcdÆÆÆÆÆÆ");  // stays wide, 8-bit tail widened
        EXPECT_EQ(b.Value(0, 2).text, "z");
    }
    {
        // 8-bit text stays bytes: U+00FF comes through whole, decoded at display.
        Opened b(Book(Sst8({std::string("\xFF\xCA\xED", 3)}), {LabelSst(0, 0, 0, 0)}));
        EXPECT_EQ(b.Value(0, 0).kind, TCellValueKind::AnsiText);
        EXPECT_EQ(b.Value(0, 0).text, std::string("\xFF\xCA\xED", 3));
        EXPECT_EQ(b.Cells().GetCell(0, 0).ValueAsString(), "яКн");
    }
}

// Strings whole in one record take a short way; with formatting runs or
// extended data the general one. Either gives the same kinds and texts.
TEST(XlsReader, SharedStringsOfEveryLayoutInOneRecord) {
    const std::string table = U32(7) + U32(7) + U16(2) + Byte(0) + "ok" + U16(3) + Byte(1) + Wide(u"Жук") + U16(0) +
                              Byte(1) + U16(0) + Byte(0) +                                 // empty, wide and 8-bit
                              U16(2) + Byte(0x08) + U16(1) + "ab" + U16(0) + U16(5) +      // one formatting run
                              U16(2) + Byte(0x05) + U32(3) + Wide(u"щы") + "xyz" +         // extended data
                              U16(3) + Byte(1) + U16(0xD83D) + U16(0xDE00) + U16(0xDC00);  // a pair, a lone half
    std::string labels;
    for (unsigned i = 0; i < 7; ++i) labels += LabelSst(0, i, 0, i);
    Opened b(Book(Rec(0x00FC, table), {labels}));
    const std::vector<std::pair<TCellValueKind, std::string>> expected = {
        {TCellValueKind::AnsiText, "ok"},
        {TCellValueKind::WideText, "Жук"},
        {TCellValueKind::AnsiText, ""},
        {TCellValueKind::AnsiText, ""},
        {TCellValueKind::AnsiText, "ab"},
        {TCellValueKind::WideText, "щы"},
        {TCellValueKind::WideText, "\U0001F600\uFFFD"}};
    for (unsigned i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.Value(0, i).kind, expected[i].first);
        EXPECT_EQ(b.Value(0, i).text, expected[i].second);
    }
    // The run of the 8-bit string reaches its end (font 5 is the fourth: 4 is never written).
    EXPECT_EQ(b.Cells().GetCell(0, 4).RichFormat(), "1-2:4");
}

TEST(XlsReader, StreamEndingAfterTheStringTableReadsNormally) {
    const std::string stream = Bof() + Xf(0) + BoundSheet("A") + Sst8({"one", "two"});
    TXLSFile file;
    file.OpenBytes(Cfb(stream));
    EXPECT_TRUE(file.DataFromFile());
    EXPECT_EQ(file.Workbook().Sheets().Count(), 1);
}

TEST(XlsReader, FormulaResults) {
    auto formula = [](unsigned row, unsigned col, unsigned xf, const std::string& result) {
        return Rec(0x0006, Cell(row, col, xf) + result + U16(0) + U32(0) + U16(3) + Byte(0x1E) + U16(7));
    };
    const std::string stringResult = Byte(0) + std::string(5, '\0') + "\xFF\xFF";
    const std::string boolTrue = Byte(1) + Byte(0) + Byte(1) + std::string(3, '\0') + "\xFF\xFF";
    const std::string error = Byte(2) + Byte(0) + Byte(0x2A) + std::string(3, '\0') + "\xFF\xFF";
    // The string result continues into a CONTINUE record, switching to 16-bit.
    const std::string str = Rec(0x0207, U16(6) + Byte(0) + "abc") + Rec(0x003C, Byte(1) + Wide(u"где"));
    Opened b(Book(
        "", {formula(0, 0, 3, stringResult) + str + formula(1, 0, 0, boolTrue) + formula(2, 0, 3, error) +
             formula(3, 0, 1, F64(43831)) + Rec(0x0207, U16(1) + Byte(0) + "x")}));  // a STRING without its formula
    EXPECT_EQ(b.Value(0, 0).text, "abcгде");
    EXPECT_EQ(b.Cells().GetCell(0, 0).XFTableIndex(), 3);
    EXPECT_TRUE(b.Value(1, 0).boolean);
    EXPECT_EQ(b.Value(2, 0).kind, TCellValueKind::Empty);
    EXPECT_EQ(b.Cells().GetCell(2, 0).XFTableIndex(), 3);  // format kept for an error result
    EXPECT_EQ(b.Value(3, 0).kind, TCellValueKind::DateTime);
    EXPECT_EQ(b.Cells().GetCell(3, 0).Formula(), "");
}

TEST(XlsReader, BooleansErrorsAndEmptyLabels) {
    Opened b(
        Book("", {Rec(0x0205, Cell(0, 0, 0) + Byte(1) + Byte(0)) + Rec(0x0205, Cell(0, 1, 3) + Byte(0x2A) + Byte(1)) +
                  Rec(0x0204, Cell(0, 2, 0) + U16(0)) + Rec(0x0204, Cell(0, 3, 0) + U16(3) + Byte(1) + Wide(u"Ящк"))}));
    EXPECT_TRUE(b.Value(0, 0).boolean);
    EXPECT_FALSE(b.Cells().GetCell(0, 1).Stored());  // #N/A leaves no cell
    EXPECT_EQ(b.Value(0, 2).kind, TCellValueKind::WideText);
    EXPECT_EQ(b.Value(0, 2).text, "");
    EXPECT_EQ(b.Value(0, 3).text, "Ящк");
}

TEST(XlsReader, BlankCellsOnlyForFormatsThatShow) {
    std::string plain = U16(0) + U16(0);
    std::string bordered = U16(0) + U16(0);
    for (int i = 0; i < 10; ++i) {
        plain += U16(0);
        bordered += U16(3);
    }
    plain += U16(9);
    bordered += U16(9);
    const std::string sheet = Rec(0x00BE, plain) + Rec(0x00BE, U16(1) + bordered.substr(2)) +
                              Rec(0x0201, Cell(2, 0, 3)) + Rec(0x0201, Cell(2, 1, 0)) + Rec(0x0201, Cell(2, 2, 200));
    Opened b(Book("", {sheet}));
    EXPECT_EQ(b.Cells().Count(), 11);
    EXPECT_TRUE(b.Cells().GetCell(1, 9).Stored());
    EXPECT_EQ(b.Cells().GetCell(1, 9).GetBorderStyle(xlBorderLeft), bsThin);

    Opened off(Book("", {sheet}), false);
    EXPECT_EQ(off.Cells().Count(), 0);
}

// The used range (DIMENSIONS) only makes room for the cells: a claim of the
// whole sheet is bounded by the bytes of the stream, a small claim lets more
// cells come, and blank cells out of order still find their place.
TEST(XlsReader, UsedRangeOnlyMakesRoom) {
    std::string blanks = U16(1) + U16(0);
    for (int i = 0; i < 4; ++i) blanks += U16(3);
    blanks += U16(3);  // the last column
    const std::string cells = Number(0, 0, 0, 1) + Rec(0x00BE, blanks) + Rec(0x0201, Cell(0, 5, 3)) +
                              Number(2, 1, 3, 7) + Rec(0x0201, Cell(3, 0, 3)) + Rec(0x0201, Cell(3, 1, 0));
    const auto dims = [](uint32_t rows, uint16_t cols) {
        return Rec(0x0200, U32(0) + U32(rows) + U16(0) + U16(cols) + U16(0));
    };
    const std::string whole = Book("", {dims(0xFFFFFFFF, 0xFFFF) + cells});
    Opened plain(Book("", {cells})), claimed(whole), small(Book("", {dims(1, 1) + cells}));
    EXPECT_LE(claimed.Cells().Records().capacity(), whole.size() / 2);
    for (Opened* b : {&plain, &claimed, &small}) {
        ASSERT_EQ(b->Cells().Count(), 8);
        for (uint32_t col = 0; col < 4; ++col) {
            EXPECT_TRUE(b->Cells().GetCell(1, col).Stored());
            EXPECT_EQ(b->Cells().GetCell(1, col).XFTableIndex(), 3);
        }
        EXPECT_EQ(b->Cells().GetCell(0, 5).XFTableIndex(), 3);
        EXPECT_EQ(b->Value(2, 1).number, 7);
        EXPECT_EQ(b->Value(0, 5).kind, TCellValueKind::Empty);
        EXPECT_TRUE(b->Cells().GetCell(3, 0).Stored());
        EXPECT_FALSE(b->Cells().GetCell(3, 1).Stored());  // a plain format
    }
}

TEST(XlsReader, MergedAreasMarkTheirCells) {
    const std::string merged = Rec(0x00E5, U16(1) + U16(1) + U16(2) + U16(1) + U16(3));  // B2:D3
    Opened b(Book("", {Number(1, 1, 0, 5) + merged}));
    EXPECT_TRUE(b.Cells().GetCell(1, 1).Merged());
    EXPECT_TRUE(b.Cells().GetCell(2, 3).Merged());
    EXPECT_FALSE(b.Cells().GetCell(1, 0).Merged());
    EXPECT_FALSE(b.Cells().GetCell(1, 4).Merged());
    EXPECT_EQ(b.Cells().Count(), 1);
}

TEST(XlsReader, WholeSheetMergedAreaCostsNothing) {
    const std::string merged = Rec(0x00E5, U16(1) + U16(0) + U16(65535) + U16(0) + U16(255));
    Opened b(Book("", {merged}));
    EXPECT_TRUE(b.Cells().GetCell(65535, 255).Merged());
    EXPECT_EQ(b.Cells().Count(), 0);
}

TEST(XlsReader, RowAndColumnSettings) {
    // Row 4: height 300 twips, hidden, outline 2, own format XF 3 (flags above bit 11 set).
    const std::string row = Rec(0x0208, U16(4) + U16(0) + U16(5) + U16(300) + U32(0) + U16(0x00A2) + U16(0xF003));
    const std::string colinfo = Rec(0x007D, U16(0) + U16(256) + U16(2560) + U16(3) + U16(0x0101) + U16(0));
    Opened b(Book("", {row + colinfo}));
    TSheet& s = b.file.Workbook().Sheets().GetSheet(0);
    TRow r = s.Rows().GetRow(4);
    EXPECT_EQ(r.Height(), 15);
    EXPECT_TRUE(r.Hidden());
    EXPECT_EQ(r.OutlineLevel(), 2);
    EXPECT_EQ(r.XFTableIndex(), 3);
    EXPECT_EQ(s.Columns().Count(), 256);
    EXPECT_TRUE(s.Columns().GetColumn(255).Hidden());
    EXPECT_EQ(s.Columns().GetColumn(255).OutlineLevel(), 1);
    // 10 characters in 1/256: 70 pixels, which the pixel rule gives back as (70 - 5) / 7.
    EXPECT_DOUBLE_EQ(s.Columns().GetColumn(0).Width(), 65.0 / 7);
}

TEST(XlsReader, HeaderSections) {
    auto header = [](const std::string& text) { return Rec(0x0014, U16(text.size()) + Byte(0) + text); };
    Opened b(Book("", {header("&Lleft&Ccentre&Rright"), header("plain")}));
    // The second header has no section codes and fills nothing.
    TPageSetup& p = b.file.Workbook().Sheets().GetSheet(0).PageSetup();
    EXPECT_EQ(p.HeaderTextLeft, "left");
    EXPECT_EQ(p.HeaderText, "centre");
    EXPECT_EQ(p.HeaderTextRight, "right");
}

TEST(XlsReader, DefinedNamesBecomePrintAreasAndRanges) {
    // EXTERNSHEET with one XTI to sheet 0, a Print_Area of sheet 1 (itab 1)
    // over A1:C10 and a workbook-wide name "Итоги" on sheet 0's B2.
    const std::string externSheet = Rec(0x0017, U16(1) + U16(0) + U16(0) + U16(0));
    const std::string area = Byte(0x3B) + U16(0) + U16(0) + U16(9) + U16(0) + U16(2);
    const std::string printArea = Rec(
        0x0018, U16(0x20) + Byte(0) + Byte(1) + U16(area.size()) + U16(0) + U16(1) + U32(0) + Byte(0) + Byte(6) + area);
    const std::string ref = Byte(0x3A) + U16(0) + U16(1) + U16(1);
    const std::string named = Rec(0x0018, U16(0) + Byte(0) + Byte(5) + U16(ref.size()) + U16(0) + U16(0) + U32(0) +
                                              Byte(1) + Wide(u"Итоги") + ref);
    Opened b(Book(externSheet + printArea + named, {"", ""}));
    const TRangeRects& pa = b.file.Workbook().Sheets().GetSheet(0).PageSetup().PrintArea;
    ASSERT_EQ(pa.RectsCount(), 1);
    EXPECT_EQ(pa.GetRect(0).RowTo, 9u);
    TRange* range = b.file.Workbook().Sheets().GetSheet(0).Ranges().GetRangeByName("Итоги");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetRect(0).ColumnFrom, 1);
}

EXLSError ReadError(const std::string& stream) {
    TXLSFile file;
    try {
        file.OpenBytes(Cfb(stream));
    } catch (const EXLSError& e) {
        EXPECT_FALSE(file.DataFromFile());
        return e;
    }
    ADD_FAILURE() << "no EXLSError";
    return EXLSError(EXLS_NOERROR);
}

TEST(XlsReader, ErrorsThatEndTheRead) {
    EXPECT_EQ(ReadError(Book("", {Number(0, 256, 0, 1)})).ErrorCode(), EXLS_BADROWCOL);
    EXPECT_EQ(ReadError(Bof() + Xf(0) + BoundSheet("") + Eof()).ErrorCode(), EXLS_BADSHEETNAMELENGTH);
    EXPECT_EQ(ReadError(Bof() + Xf(0) + BoundSheet("A") + BoundSheet("A") + Eof()).ErrorCode(), EXLS_BADSHEETNAME);
    EXPECT_EQ(ReadError(Book(Rec(0x0018, "short"), {""})).ErrorCode(), EXLS_INVALIDLINKTABLE);
    EXPECT_EQ(ReadError(Book("", {Rec(0x01B8, std::string(12, '\0'))})).ErrorCode(), EXLS_INVALIDHLINK);

    const EXLSError missing = [] {
        TXLSFile file;
        try {
            file.OpenBytes(Cfb(Bof() + Eof(), "Book"));
        } catch (const EXLSError& e) {
            return e;
        }
        return EXLSError(EXLS_NOERROR);
    }();
    EXPECT_EQ(missing.ErrorCode(), EXLS_STREAMNOTFOUND);
    EXPECT_STREQ(missing.what(), "Stream not found: Workbook. File format is not Excel 97 or higher.");
}

// The common cell records are read where they lie in the stream's block;
// those that cross a block's end, come out of order, or need a date or
// formatting runs take the general way. A long sheet mixes them all, and
// every cell must read as its record says.
TEST(XlsReader, CellRecordsReadInPlaceOrTheGeneralWayAlike) {
    const std::string table = U32(3) + U32(3) + U16(2) + Byte(0) + "ok" + U16(3) + Byte(1) + Wide(u"Жук") + U16(2) +
                              Byte(0x08) + U16(1) + "ab" + U16(0) + U16(5);  // the last with a formatting run
    const auto rk = [](uint32_t v) { return (v << 2) | 2; };
    std::string sheet;
    for (unsigned r = 0; r < 150; ++r) {
        // MULRK: a number, a date (XF 1) in the middle, a number.
        const std::string mulRk = U16(r) + U16(3) + U16(0) + U32(rk(r)) + U16(1) + U32(rk(43831)) + U16(0) +
                                  U32(rk(7)) + U16(5);
        sheet += LabelSst(r, 0, 0, r % 3) + RkRec(r, 1, 0, rk(r)) + Number(r, 2, 0, r + 0.5) + Rec(0x00BD, mulRk) +
                 Rec(0x0201, Cell(r, 6, 3)) + Rec(0x00BE, U16(r) + U16(7) + U16(3) + U16(3) + U16(8)) +
                 Rec(0x0208, U16(r) + std::string(14, '\0'));
    }
    sheet += Number(5, 9, 0, 99);  // after row 149: out of order
    for (bool emptyCells : {true, false}) {
        SCOPED_TRACE(emptyCells);
        Opened b(Book(Rec(0x00FC, table), {sheet}), emptyCells);
        EXPECT_EQ(b.Cells().Count(), 150 * (emptyCells ? 9 : 6) + 1);
        for (unsigned r = 0; r < 150; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(b.Value(r, 0).text, std::vector<std::string>({"ok", "Жук", "ab"})[r % 3]);
            EXPECT_EQ(b.Value(r, 1).number, r);
            EXPECT_EQ(b.Value(r, 2).number, r + 0.5);
            EXPECT_EQ(b.Value(r, 3).number, r);
            EXPECT_EQ(b.Value(r, 4).kind, TCellValueKind::DateTime);
            EXPECT_EQ(b.Value(r, 4).number, 43831);
            EXPECT_EQ(b.Value(r, 5).number, 7);
            EXPECT_EQ(b.Cells().GetCell(r, 0).RichFormat(), r % 3 == 2 ? "1-2:4" : "");
            EXPECT_EQ(b.Cells().GetCell(r, 7).Stored(), emptyCells);
        }
        EXPECT_EQ(b.Value(5, 9).number, 99);
    }
    // A cell past the last column ends the read at its own record.
    for (const std::string& bad : {LabelSst(0, 256, 0, 0), RkRec(0, 256, 0, rk(1)), Number(0, 256, 0, 1)}) {
        const std::string before = Book(Rec(0x00FC, table), {""});
        const std::string stream = before.substr(0, before.size() - 4) + bad + Eof();
        const EXLSError e = ReadError(stream);
        EXPECT_EQ(e.ErrorCode(), EXLS_BADROWCOL);
        EXPECT_EQ(e.Place().RecordOffset, static_cast<int64_t>(before.size() - 4));
    }
}

// A sheet of a few megabytes has its second half read on another thread.
// Whether the reader takes that thread's cells, drops them (a place in the
// middle that only looks like the start of a record, cells out of order
// before it) or takes them up to a record the thread leaves to it, every
// cell must come out as the one-thread read makes it.
TEST(XlsReader, LongSheetReadAheadGivesTheCellsOfOneRead) {
    const std::string table = U32(5) + U32(5) + U16(2) + Byte(0) + "ok" + U16(3) + Byte(1) + Wide(u"Жук") + U16(2) +
                              Byte(0) + "ab" + U16(2) + Byte(0x08) + U16(1) + "rr" + U16(0) + U16(5) + U16(1) +
                              Byte(0) + "z";
    const auto rk = [](uint32_t v) { return (v << 2) | 2; };
    constexpr unsigned kRows = 16000;
    constexpr unsigned kRunsRow = 12000;  // its text has formatting runs: the thread stops there
    const auto rows = [&](unsigned from, unsigned to) {
        std::string out;
        for (unsigned r = from; r < to; ++r) {
            const std::string mulRk =
                U16(r) + U16(3) + U16(0) + U32(rk(r)) + U16(1) + U32(rk(43831)) + U16(0) + U32(rk(7)) + U16(5);
            out += Rec(0x0208, U16(r) + std::string(14, '\0')) + LabelSst(r, 0, 0, r == kRunsRow ? 3 : r % 3) +
                   RkRec(r, 1, 1, rk(r % 2 ? 40000 + r % 1000 : 30)) + Number(r, 2, 0, r + 0.25) + Rec(0x00BD, mulRk) +
                   Rec(0x0201, Cell(r, 6, 3)) + Rec(0x00BE, U16(r) + U16(7) + U16(3) + U16(3) + U16(8));
        }
        return out;
    };
    // Eight hundred records' worth of RK records of row 60000 inside one
    // record the reader passes over: the middle of the sheet falls in it.
    std::string fakes;
    while (fakes.size() + 14 <= 8000) fakes += RkRec(60000, 1, 0, rk(5));
    const std::string fakeRecord = Rec(0x1234, fakes);
    struct Layout {
        const char* what;
        std::string body;
        bool emptyCells;  // empty cells and row formats read
        bool lateCell;    // a cell of row 60000 stored first
    };
    const std::string plain = rows(0, kRows);
    const Layout layouts[] = {
        {"plain, empty cells and row formats skipped", plain, false, false},
        {"plain, empty cells and row formats read", plain, true, false},
        {"a record's start looked for inside another record", rows(0, kRows / 2) + fakeRecord + rows(kRows / 2, kRows),
         false, false},
        {"cells out of order before the middle", Number(60000, 0, 0, 1) + plain, false, true},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        Opened b(Book(Rec(0x00FC, table), {layout.body}), layout.emptyCells, layout.emptyCells);
        EXPECT_EQ(b.Cells().Count(), kRows * (layout.emptyCells ? 9 : 6) + (layout.lateCell ? 1 : 0));
        for (unsigned r = 0; r < kRows; ++r) {
            SCOPED_TRACE(r);
            const TCellValueView text = b.Value(r, 0);
            const TCellValueView date = b.Value(r, 1);
            const TCellValueView mid = b.Value(r, 4);
            ASSERT_EQ(text.text, r == kRunsRow ? "rr" : std::vector<std::string>({"ok", "Жук", "ab"})[r % 3]);
            ASSERT_EQ(text.kind, r % 3 == 1 && r != kRunsRow ? TCellValueKind::WideText : TCellValueKind::AnsiText);
            ASSERT_EQ(date.kind, TCellValueKind::DateTime);
            ASSERT_EQ(date.number, r % 2 ? 40000 + r % 1000 : 31);  // serial 30: 30 January 1900
            ASSERT_EQ(b.Value(r, 2).number, r + 0.25);
            ASSERT_EQ(b.Value(r, 3).number, r);
            ASSERT_EQ(mid.kind, TCellValueKind::DateTime);
            ASSERT_EQ(mid.number, 43831);
            ASSERT_EQ(b.Value(r, 5).kind, TCellValueKind::Number);
            ASSERT_EQ(b.Value(r, 5).number, 7);
            ASSERT_EQ(b.Cells().GetCell(r, 1).XFTableIndex(), 1);
            ASSERT_EQ(b.Cells().GetCell(r, 6).Stored(), layout.emptyCells);
        }
        EXPECT_EQ(b.Cells().GetCell(kRunsRow, 0).RichFormat(), "1-2:4");
        EXPECT_FALSE(b.Cells().GetCell(60000, 1).Stored());
        EXPECT_EQ(b.Cells().GetCell(60000, 0).Stored(), layout.lateCell);
    }
}

// Read ahead on every sheet or not at all, a book damaged anywhere gives the
// same cells, and the same error at the same record, for the values alone
// as the conversion reads them.
TEST(XlsReader, DamagedBookReadAheadOrNotAlike) {
    const auto rk = [](uint32_t v) { return (v << 2) | 2; };
    std::string body;
    for (unsigned r = 0; r < 1500; ++r)
        body += Rec(0x0208, U16(r) + std::string(14, '\0')) + LabelSst(r, 0, 0, r % 2) + RkRec(r, 1, 1, rk(r)) +
                Number(r, 2, 0, r + 0.5) + Rec(0x0201, Cell(r, 3, 3));
    const std::string book = Book(Sst8({"a", "bc"}), {body, body.substr(0, 2000)});
    const auto read = [](const std::string& stream, int64_t readAhead) {
        TXLSFile file;
        file.SetReadEmptyCells(false);
        file.SetReadRowFormats(false);
        file.SetReadAheadBytes(readAhead);
        std::string out;
        try {
            file.OpenBytes(Cfb(stream));
        } catch (const ECoreError& e) {
            out = std::string(e.what()) + " @" + std::to_string(e.Place().RecordOffset) + "\n";
        }
        TSheets& sheets = file.Workbook().Sheets();
        for (int s = 0; s < sheets.Count(); ++s) {
            TCells& cells = sheets.GetSheet(s).Cells();
            for (int i = 0; i < cells.Count(); ++i) {
                TCell c = cells.GetItem(i);
                const TCellValueView v = c.Value();
                out += std::to_string(s) + ":" + std::to_string(c.Row()) + "," + std::to_string(c.Col()) + " " +
                       std::to_string(int(v.kind)) + " " + std::to_string(v.number) + " " + std::string(v.text) + " " +
                       std::to_string(c.XFTableIndex()) + "\n";
            }
        }
        return out;
    };
    const std::string whole = read(book, 0);
    EXPECT_EQ(whole, read(book, -1));
    EXPECT_NE(whole.find("0:1499,2 "), std::string::npos);
    // A second string table and a new format in the first half change what
    // the cells after them are made with: the thread's work is dropped.
    const size_t rowBytes = body.size() / 1500;
    const std::string late = Book(Sst8({"a", "bc"}), {body.substr(0, 400 * rowBytes) + Sst8({"late"}) + Xf(14) +
                                                      LabelSst(400, 9, 4, 2) + body.substr(400 * rowBytes)});
    const std::string lateRead = read(late, 0);
    EXPECT_EQ(lateRead, read(late, -1));
    EXPECT_NE(lateRead.find("0:400,9 6 0.000000 late 4\n"), std::string::npos);
    EXPECT_NE(lateRead.find("0:1499,2 "), std::string::npos);
    // Bytes made into record ids, lengths, rows and columns here and there,
    // and the stream cut short.
    const unsigned char values[] = {0x00, 0x01, 0x02, 0x0A, 0x3C, 0x7E, 0xBD, 0xFD, 0xFF};
    for (size_t at = book.size() / 3, k = 0; at < book.size(); at += 997, ++k) {
        std::string damaged = book;
        damaged[at] = char(values[k % std::size(values)]);
        SCOPED_TRACE(at);
        ASSERT_EQ(read(damaged, 0), read(damaged, -1));
        ASSERT_EQ(read(book.substr(0, at), 0), read(book.substr(0, at), -1));
    }
}

// A read given up from its progress (a cancel) while the second thread
// reads ahead ends with the progress's exception, the thread stopped.
TEST(XlsReader, ReadGivenUpWhileReadingAhead) {
    std::string body;
    for (unsigned r = 0; r < 6000; ++r) body += Number(r, 0, 0, r) + Number(r, 1, 0, r) + Number(r, 2, 0, r);
    const std::string bytes = Cfb(Book("", {body}));
    for (int giveUpAt : {1, 3, 10, 40}) {
        SCOPED_TRACE(giveUpAt);
        TXLSFile file;
        file.SetReadAheadBytes(0);
        int calls = 0;
        file.OnProgress = [&](double) {
            if (++calls == giveUpAt) throw std::runtime_error("given up");
        };
        EXPECT_THROW(file.OpenBytes(bytes), std::runtime_error);
    }
}

TEST(XlsReader, IndexErrorsOfSheetsAndStrings) {
    TXLSFile file;
    // A cell record in the globals of a workbook without sheets.
    try {
        file.OpenBytes(Cfb(Bof() + Xf(0) + Number(0, 0, 0, 1) + Eof()));
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index (0) out of bounds !");
    }
    EXPECT_EQ(file.Workbook().ProcessingState(), psReading);
    EXPECT_THROW(file.OpenBytes(Cfb(Book(Sst8({"a"}), {LabelSst(0, 0, 0, 1)}))), EListError);
    // More sheet substreams than sheets.
    EXPECT_THROW(file.OpenBytes(Cfb(Book("", {""}) + Bof() + Number(0, 0, 0, 1) + Eof())), EListError);
}

TEST(XlsReader, EncryptionErrorsArePlainExceptions) {
    auto filePass = [](const std::string& data) {
        TXLSFile file;
        try {
            file.OpenBytes(Cfb(Bof() + Rec(0x002F, data) + Eof()));
        } catch (const EXLSError&) {
            return std::string("EXLSError");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(filePass(U16(0) + U16(0x1234) + U16(0x5678)),
              "Error: data is protected, and this encryption type not supported.");
    EXPECT_EQ(filePass(U16(1) + U16(4) + U16(2) + std::string(48, '\0')), "Error: strong encryption not supported.");
    EXPECT_EQ(filePass(U16(1) + U16(1) + U16(1) + std::string(48, '\0')),
              "Error: file is protected, and password is invalid!");
}

TEST(XlsReader, SheetCountIsBoundedBySixteenBitSheetNumbers) {
    std::string globals = Bof() + Xf(0);
    for (int i = 0; i < 65535; ++i) globals += BoundSheet(std::to_string(i));
    TXLSFile file;
    file.OpenBytes(Cfb(globals + Eof()));
    EXPECT_EQ(file.Workbook().Sheets().Count(), 65535);
    EXPECT_EQ(ReadError(globals + BoundSheet("one too many") + Eof()).ErrorCode(), EXLS_INVALIDLINKTABLE);
}

TEST(XlsReader, FormulaTextIsNotDecoded) {
    const std::string formula = Rec(0x0006, Cell(0, 0, 0) + F64(3) + U16(0) + U32(0) + U16(3) + Byte(0x1E) + U16(3));
    Opened plain(Book("", {formula}));
    EXPECT_EQ(plain.Value(0, 0).number, 3);
    EXPECT_EQ(plain.Cells().GetCell(0, 0).Formula(), "");
    TXLSFile strict;
    strict.SetRaiseErrorOnReadUnknownFormula(true);
    try {
        strict.OpenBytes(Cfb(Book("", {formula})));
        FAIL();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_UNKNOWNFORMULA);
    }
}

TEST(XlsReader, ShortRecordsReadAsZeroes) {
    // Every cell record cut short after its column: fields read as zero.
    std::string sheet;
    for (int id : {0x0203, 0x027E, 0x00BD, 0x0205, 0x0201, 0x00BE, 0x0006, 0x0204, 0x0208, 0x007D, 0x00E5, 0x00A1,
                   0x023E, 0x0041, 0x00A0, 0x0014})
        sheet += Rec(id, U16(3));
    Opened b(Book(Rec(0x0031, "") + Rec(0x00E0, "") + Rec(0x041E, U16(170)) + Rec(0x0092, U16(500)), {sheet}));
    EXPECT_EQ(b.Cells().Count(), 1);  // every record named the cell (3, 0); LABEL came last
    EXPECT_EQ(b.Value(3, 0).kind, TCellValueKind::WideText);
}

TEST(XlsReader, OpeningAgainLeavesNothingOfTheFirstBook) {
    TXLSFile file;
    EXPECT_EQ(file.Workbook().Sheets().GetSheet(0).Name(), "Sheet1");
    file.OpenBytes(Cfb(Book("", {Number(0, 0, 0, 1), Number(0, 0, 0, 2)})));
    EXPECT_EQ(file.Workbook().Sheets().Count(), 2);
    file.OpenBytes(Cfb(Bof() + Xf(0) + BoundSheet("Only") + Eof() + Bof() + Eof()));
    ASSERT_EQ(file.Workbook().Sheets().Count(), 1);
    EXPECT_EQ(file.Workbook().Sheets().GetSheet(0).Name(), "Only");
    EXPECT_EQ(file.Workbook().Sheets().GetSheet(0).Cells().Count(), 0);
    EXPECT_EQ(file.Workbook().XFTable().Count(), 2);  // the file's XF and the default appended after
    file.Clear();
    EXPECT_EQ(file.Workbook().Sheets().Count(), 0);
    EXPECT_FALSE(file.DataFromFile());
}

TEST(XlsReader, ProgressRunsUpToTheEnd) {
    TXLSFile file;
    std::vector<double> rates;
    file.OnProgress = [&](double r) { rates.push_back(r); };
    file.OpenBytes(Cfb(Book("", {Number(0, 0, 0, 1)})));
    ASSERT_FALSE(rates.empty());
    EXPECT_DOUBLE_EQ(rates.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
}

}  // namespace
}  // namespace quill
