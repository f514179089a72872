// The workbook model: cell lookup with the temporary cell, values, merged
// areas, format inheritance and sheet names.
#include <gtest/gtest.h>

#include "workbook/workbook.h"
#include "workbook/workbook_error.h"

namespace quill {
namespace {

// Each test gets a fresh workbook with one sheet. The references are bound from wb, so wb has to
// be declared first. They follow the sheet itself, not its place in the list, and tests that call
// wb.Clear() use only wb afterwards.
class ModelTest : public ::testing::Test {
protected:
    TWorkbook wb{1};
    TSheet& sheet = wb.Sheets().GetSheet(0);
    TCells& cells = sheet.Cells();
};

TEST_F(ModelTest, NewWorkbookHasOneSelectedSheet) {
    ASSERT_EQ(wb.Sheets().Count(), 1);
    EXPECT_EQ(sheet.Name(), "Sheet1");
    EXPECT_TRUE(sheet.Selected());
    EXPECT_TRUE(sheet.Visible());
    TWorkbook three(3);
    EXPECT_EQ(three.Sheets().GetSheet(2).Name(), "Sheet3");
    EXPECT_EQ(three.Sheets().GetSheet(2).Index(), 2);
}

TEST_F(ModelTest, MissingCellsReadEmptyAndNeverGrowTheSheet) {
    for (uint32_t r = 0; r <= 100; ++r) cells.GetCell(r, 1).SetNumber(r);
    ASSERT_EQ(cells.Count(), 101);

    // Asking for a cell that is not stored gives a handle that reads as empty. Neither this call
    // nor the one for row 5001 raises the count of 101.
    TCell far = cells.GetCell(5000, 3);
    EXPECT_EQ(far.Value().kind, TCellValueKind::Empty);
    EXPECT_EQ(far.ValueAsString(), "");
    EXPECT_FALSE(far.Merged());
    EXPECT_FALSE(far.Stored());
    cells.GetCell(5001, 3);
    EXPECT_EQ(cells.Count(), 101);

    EXPECT_EQ(cells.GetCell(50, 1).Value().number, 50);
}

TEST_F(ModelTest, WritingATemporaryCellStoresIt) {
    // The handle remembers its position, so the first write through it creates the stored cell at
    // row 7, column 2.
    TCell t = cells.GetCell(7, 2);
    t.SetText("Всего");
    EXPECT_EQ(cells.Count(), 1);
    EXPECT_TRUE(cells.GetCell(7, 2).Stored());
    EXPECT_EQ(cells.GetCell(7, 2).Value().text, "Всего");
    EXPECT_EQ(cells.GetItem(0).Row(), 7u);

    // Even an empty value stores the cell; a null value does not.
    cells.GetCell(8, 0).SetEmpty();
    EXPECT_EQ(cells.Count(), 2);
    cells.GetCell(9, 0).SetValue({TCellValueKind::Null, false, 0, {}});
    EXPECT_EQ(cells.Count(), 2);
}

TEST_F(ModelTest, AStaleTemporaryHandleStaysSafe) {
    TCell first = cells.GetCell(1, 1);
    TCell second = cells.GetCell(2, 2);  // replaces the temporary cell
    EXPECT_EQ(first.Value().kind, TCellValueKind::Empty);
    first.SetNumber(3);  // still writes to its own position
    EXPECT_EQ(cells.GetCell(1, 1).Value().number, 3);
    EXPECT_EQ(cells.Count(), 1);
    // Writing through the first handle stores that cell alone; the later handle is still
    // temporary.
    EXPECT_FALSE(second.Stored());
}

TEST_F(ModelTest, ColumnAndRowLimits) {
    // Limits are the highest allowed indexes, counted from 0: column 255 and row 65535 pass, 256
    // and 65536 throw.
    EXPECT_NO_THROW(cells.GetCell(0, 255));
    EXPECT_NO_THROW(cells.GetCell(65535, 0));
    try {
        cells.GetCell(0, 256);
        // Reached only when GetCell does not throw, which would otherwise let the test pass
        // without checking the code and the message.
        FAIL();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_BADROWCOL);
        EXPECT_STREQ(e.what(), "Invalid row or column number.");
    }
    EXPECT_THROW(cells.GetCell(65536, 0), EXLSError);
    // The row limit comes first, then the column limit. Both have to rise for the next cell, as
    // row 1000000 and column 310 exceed the defaults.
    wb.SetLimits(1048575, 16383);
    cells.GetCell(1000000, 310).SetNumber(1);
    EXPECT_EQ(cells.GetCell(1000000, 310).Value().number, 1);
}

TEST_F(ModelTest, ValuesOfEveryKindRoundTrip) {
    cells.GetCell(0, 0).SetBoolean(true);
    cells.GetCell(0, 1).SetNumber(-0.5);
    cells.GetCell(0, 2).SetDateTime(43831.25);
    // An empty text is still a text value, distinct from an empty cell.
    cells.GetCell(0, 3).SetText("");
    // The explicit length of 4 keeps the zero byte and the z after it; built from the literal
    // alone, the string would end at the zero. The bytes must come back unchanged.
    cells.GetCell(0, 4).SetAnsiText(std::string("\xCF\xF0\x00z", 4));
    EXPECT_TRUE(cells.GetCell(0, 0).Value().boolean);
    EXPECT_EQ(cells.GetCell(0, 1).Value().number, -0.5);
    EXPECT_EQ(cells.GetCell(0, 2).Value().kind, TCellValueKind::DateTime);
    EXPECT_EQ(cells.GetCell(0, 3).Value().kind, TCellValueKind::WideText);
    EXPECT_EQ(cells.GetCell(0, 4).Value().text, std::string("\xCF\xF0\x00z", 4));

    // Copying a value between cells of one sheet (the text lies in the pool).
    cells.GetCell(1, 0).SetText("длинный текст, который не влезает в короткую строку");
    // The value goes from one cell into another with no copy of the text made here, so storing has
    // to work while its source lies in the same sheet.
    const TCellValueView v = cells.GetCell(1, 0).Value();
    cells.GetCell(1, 1).SetValue(v);
    EXPECT_EQ(cells.GetCell(1, 1).Value().text, "длинный текст, который не влезает в короткую строку");

    // The longest accepted text is 65535 characters of one byte each; one more throws.
    EXPECT_THROW(cells.GetCell(2, 0).SetText(std::string(65536, 'x')), EXLSError);
    EXPECT_NO_THROW(cells.GetCell(2, 0).SetText(std::string(65535, 'x')));
    EXPECT_THROW(cells.GetCell(2, 1).SetValue({static_cast<TCellValueKind>(42), false, 0, {}}), EXLSError);
}

TEST_F(ModelTest, DateTimeIntoAGeneralCellGetsTheBuiltInDateFormat) {
    TCell c = cells.GetCell(0, 0);
    c.SetDateTime(45000);
    // 13 is the place of built-in format number 14 in the format list, not the number itself.
    EXPECT_EQ(c.FormatStringIndex(), 13);

    TCell d = cells.GetCell(0, 1);
    // A format chosen beforehand is kept when a date is written; only a cell with the general
    // format is switched.
    d.SetFormatStringIndex(2);
    d.SetDateTime(45000);
    EXPECT_EQ(d.FormatStringIndex(), 2);
    // The 36 built-in formats take places 0 to 35, so 36 is the first invalid one.
    EXPECT_THROW(d.SetFormatStringIndex(36), EListError);
}

TEST_F(ModelTest, FormattingWritesShareRecords) {
    TCell a = cells.GetCell(0, 0);
    TCell b = cells.GetCell(0, 1);
    a.SetHAlign(xlHAlignGeneral);  // the default: not stored
    EXPECT_FALSE(a.Stored());
    a.SetWrap(true);
    b.SetWrap(true);
    EXPECT_TRUE(a.Stored());
    // Both cells started from the same format and got the same change, so they end at one record.
    // Making one bold must then move that cell to another record and not alter the shared one.
    EXPECT_EQ(a.XFTableIndex(), b.XFTableIndex());
    a.SetFontBold(true);
    EXPECT_TRUE(a.FontBold());
    EXPECT_FALSE(b.FontBold());
    EXPECT_TRUE(a.Wrap());
    // Indents above 15 are cut to 15 rather than refused.
    a.SetIndent(40);
    EXPECT_EQ(a.Indent(), 15);
}

TEST_F(ModelTest, MergedAreasAnswerForEveryCellInside) {
    cells.GetCell(1, 1).SetText("B2");
    TRange& area = sheet.Ranges().Add();
    // The order is first row, last row, first column, last column, all counted from 0 and
    // inclusive.
    area.AddRect(1, 2, 1, 3);  // B2:D3
    area.MergeCells();
    for (uint32_t r = 1; r <= 2; ++r)
        for (uint32_t c = 1; c <= 3; ++c) EXPECT_TRUE(cells.GetCell(r, c).Merged()) << r << "," << c;
    // The neighbours to the left, to the right and below check that each edge is exact.
    EXPECT_FALSE(cells.GetCell(1, 0).Merged());
    EXPECT_FALSE(cells.GetCell(1, 4).Merged());
    EXPECT_FALSE(cells.GetCell(3, 1).Merged());
    EXPECT_EQ(cells.Count(), 1);  // merging stores no cells

    TRangeRect rect;
    ASSERT_TRUE(sheet.FindMergedRectContainingCellCoord(2, 3, rect));
    EXPECT_EQ(rect.RowFrom, 1u);
    EXPECT_EQ(rect.ColumnTo, 3);

    area.UnMergeCells();
    EXPECT_FALSE(cells.GetCell(1, 1).Merged());
}

TEST_F(ModelTest, ManyMergedAreasSideBySide) {
    // Areas of two columns in every other row, as in a long printed form.
    for (uint32_t r = 0; r < 2000; r += 2) {
        for (uint32_t c = 0; c < 20; c += 2) {
            TRange& area = sheet.Ranges().Add();
            area.AddRect(r, r, c, c + 1);
            area.MergeCells();
        }
    }
    TRange& whole = sheet.Ranges().Add();
    // One large area reaches the last row and column of the default limits, far below the small
    // ones.
    whole.AddRect(5000, 65535, 0, 255);
    whole.MergeCells();
    EXPECT_TRUE(cells.GetCell(0, 0).Merged());
    EXPECT_TRUE(cells.GetCell(1998, 19).Merged());
    // The misses lie right beside areas: row 1 is a skipped row, column 20 follows the last pair
    // 18 and 19, and row 4999 is just above the large area.
    EXPECT_FALSE(cells.GetCell(1, 0).Merged());
    EXPECT_FALSE(cells.GetCell(0, 20).Merged());
    EXPECT_FALSE(cells.GetCell(4999, 0).Merged());
    EXPECT_TRUE(cells.GetCell(65535, 255).Merged());
}

TEST_F(ModelTest, MergedLookupAgreesWithAWalkOverTheAreas) {
    // Overlapping, nested and touching areas at random, some unmerged again.
    uint64_t seed = 12345;
    auto next = [&](uint32_t bound) {
        // A fixed seed makes a failure repeatable with the same build. The product wraps at 64
        // bits, and the upper bits are used because the low bits of such a generator vary least.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>((seed >> 33) % bound);
    };
    for (int i = 0; i < 300; ++i) {
        TRange& area = sheet.Ranges().Add();
        const uint32_t r = next(200), c = next(40);
        area.AddRect(r, r + next(30), c, c + next(8));
        // About every third range gets a second rectangle, so one range can cover two separate
        // places.
        if (next(3) == 0) area.AddRect(r + 50, r + 60, c, c);
        area.MergeCells();
        // Unmerging one range must leave cells merged where another range still covers them.
        if (next(10) == 0) area.UnMergeCells();
    }
    TRangeRect rect;
    // The scan reaches beyond every area: rows end at 199 + 60 = 259 at most and columns at 39 + 7
    // = 46, so empty margins are compared too.
    for (uint32_t r = 0; r < 300; ++r)
        for (uint32_t c = 0; c < 60; ++c)
            ASSERT_EQ(sheet.IsMergedCell(r, c), sheet.FindMergedRectContainingCellCoord(r, c, rect)) << r << "," << c;
}

TEST_F(ModelTest, NewCellsTakeTheFormatOfTheirRowAndColumn) {
    TRow row = sheet.Rows().GetRow(4);
    row.SetFontBold(true);
    const int rowXF = row.XFTableIndex();
    EXPECT_EQ(cells.GetCell(4, 7).XFTableIndex(), rowXF);

    TColumn col = sheet.Columns().GetColumn(7);
    col.SetWrap(true);
    // The cell lies in both the bold row and the wrapped column and takes both settings, still
    // without being stored.
    TCell both = cells.GetCell(4, 7);
    EXPECT_TRUE(both.FontBold());
    EXPECT_TRUE(both.Wrap());
    EXPECT_FALSE(both.Stored());

    // While reading a file, new cells inherit nothing.
    wb.SetProcessingState(psReading);
    // Column 8 of the bold row would be bold in normal use; in the reading state it gets the
    // default record.
    EXPECT_EQ(cells.GetCell(4, 8).XFTableIndex(), wb.XFTable().DefaultIndex());
}

TEST_F(ModelTest, RowFormatPassesOnToStoredCells) {
    cells.GetCell(3, 0).SetNumber(1);
    // Here the cell is stored before its row is formatted, so the change has to be carried into
    // the existing cell.
    sheet.Rows().GetRow(3).SetHAlign(xlHAlignRight);
    EXPECT_EQ(cells.GetCell(3, 0).HAlign(), xlHAlignRight);
    sheet.Rows().GetRow(3).SetLocked(false);  // rows keep Locked to themselves
    EXPECT_TRUE(cells.GetCell(3, 0).Locked());
}

TEST_F(ModelTest, SheetNamesFollowTheNameRule) {
    // Turns the outcome of Add into a code. A name that passes really adds a sheet, so later
    // checks see the sheets added by earlier ones.
    auto code = [&](std::string_view name) {
        try {
            wb.Sheets().Add(name);
        } catch (const EXLSError& e) {
            return e.ErrorCode();
        }
        return EXLS_NOERROR;
    };
    EXPECT_EQ(code(""), EXLS_BADSHEETNAMELENGTH);
    EXPECT_EQ(code(std::string(256, 'a')), EXLS_BADSHEETNAMELENGTH);
    EXPECT_EQ(code(std::string(255, 'a')), EXLS_NOERROR);
    // Blanks alone have a valid length and fail under the other code, which duplicates share.
    EXPECT_EQ(code("   "), EXLS_BADSHEETNAME);
    EXPECT_EQ(code("Sheet1"), EXLS_BADSHEETNAME);
    // Names are compared with regard to case, so this is no duplicate of Sheet1.
    EXPECT_EQ(code("SHEET1"), EXLS_NOERROR);
    EXPECT_EQ(code("Книга продаж"), EXLS_NOERROR);
    EXPECT_THROW(sheet.SetName("Sheet1"), EXLSError);  // its own name counts as a duplicate
    // Three names were accepted after Sheet1 at 0: the 255 letters at 1, SHEET1 at 2 and this one
    // at 3.
    EXPECT_EQ(wb.SheetByName("Книга продаж")->Index(), 3);
}

TEST_F(ModelTest, SheetListOperations) {
    wb.Sheets().Add("B");
    wb.Sheets().Add("C");
    // Sheet1, B, C becomes C, Sheet1, B. The sheet that cells belongs to is now at 1, which is why
    // Copy below takes its source from there.
    wb.Sheets().Move(2, 0);
    EXPECT_EQ(wb.Sheets().GetSheet(0).Name(), "C");
    EXPECT_EQ(wb.Sheets().GetSheet(0).Index(), 0);
    cells.GetCell(0, 0).SetText("x");
    TSheet& copy = wb.Sheets().Copy(1, 3, "Copy");
    EXPECT_EQ(copy.Cells().GetCell(0, 0).Value().text, "x");
    EXPECT_EQ(copy.Index(), 3);
    // C, Sheet1, B, Copy loses its first sheet, and the others move up by one.
    wb.Sheets().DeleteByName("C");
    EXPECT_EQ(wb.Sheets().Count(), 3);
    EXPECT_EQ(wb.Sheets().GetSheet(0).Name(), "Sheet1");
}

TEST_F(ModelTest, ClearLeavesNoSheetsAndGetSheetRaisesTheRangeError) {
    wb.FormatStrings().AddFormatAndIfmt("0.000", 170);
    wb.Clear();
    EXPECT_EQ(wb.Sheets().Count(), 0);
    // Clearing also drops the format added above and leaves just the 36 built-in ones.
    EXPECT_EQ(wb.FormatStrings().FormatsCount(), 36);
    try {
        wb.Sheets().GetSheet(0);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index (0) out of bounds !");
    }
}

// A file's shared strings are kept once in the workbook; its cells point
// into them, a copied sheet too, until the workbook is cleared.
TEST_F(ModelTest, SharedTextsArePointedToByCellsOfEverySheet) {
    const std::string_view text = "общий";
    // The length is in bytes, not letters, as the Cyrillic text takes more than one byte per
    // letter.
    const auto size = static_cast<uint32_t>(text.size());
    const auto xf = static_cast<uint32_t>(wb.XFTable().DefaultIndex());
    wb.SetProcessingState(psReading);
    // An earlier text keeps the tested one from lying at the start of the store, so ignoring its
    // position would give the wrong text.
    wb.AddSharedText("прежний");
    const uint32_t at = wb.AddSharedText(text);
    ASSERT_TRUE(cells.AppendSharedText(0, 0, TCellValueKind::WideText, at, size, xf));
    ASSERT_TRUE(cells.AppendSharedText(0, 1, TCellValueKind::WideText, at, size, xf));
    EXPECT_FALSE(cells.AppendSharedText(0, 2, TCellValueKind::Number, at, size, xf)) << "not a text";
    EXPECT_FALSE(cells.AppendSharedText(0, 3, TCellValueKind::WideText, at, size + 1, xf)) << "past the texts";
    // Appending needs a position after the last cell, which is now column 1. Each refused call
    // returns false instead of throwing.
    EXPECT_FALSE(cells.AppendSharedText(0, 0, TCellValueKind::WideText, at, size, xf)) << "not after the last";
    wb.SetProcessingState(psDataFromFile);
    EXPECT_EQ(cells.GetCell(0, 1).Value().text, text);
    // A new text replaces what this cell points to; the shared text stays as it was for the cell
    // beside it.
    cells.GetCell(0, 0).SetText("свой");
    EXPECT_EQ(cells.GetCell(0, 0).Value().text, "свой");
    EXPECT_EQ(cells.GetCell(0, 1).Value().text, text);
    EXPECT_EQ(wb.Sheets().Copy(0, 1, "Copy").Cells().GetCell(0, 1).Value().text, text);
    wb.Clear();
    EXPECT_TRUE(wb.SharedText(0, 100).empty());
}

TEST_F(ModelTest, ClearingCellsRenumbersTheRest) {
    for (uint32_t c = 0; c < 5; ++c) cells.GetCell(0, c).SetNumber(c);
    // Columns 1 and 2 go, leaving 0, 3 and 4, so item 1 is now the cell in column 3 and lookups
    // must follow the new numbering.
    cells.ClearCellsRange(0, 0, 1, 2);
    ASSERT_EQ(cells.Count(), 3);
    EXPECT_EQ(cells.GetItem(1).Col(), 3);
    EXPECT_EQ(cells.GetCell(0, 4).Value().number, 4);
    EXPECT_FALSE(cells.GetCell(0, 1).Stored());
    // Clearing a single cell removes it from the list as well, so the used area shrinks to columns
    // 3 to 4.
    cells.GetCell(0, 0).Clear();
    EXPECT_EQ(cells.Count(), 2);
    TRangeRect used;
    ASSERT_TRUE(sheet.GetUsedRect(used));
    EXPECT_EQ(used.ColumnFrom, 3);
    EXPECT_EQ(used.ColumnTo, 4);
}

TEST_F(ModelTest, A1References) {
    // The dollar signs do not affect the position. AB is 1 * 26 + 2 = 28, which is column 27
    // counted from 0, and row 12 becomes 11.
    cells.GetCellByA1Ref("$AB$12").SetNumber(5);
    EXPECT_EQ(cells.GetCell(11, 27).Value().number, 5);
    // A reference without column letters is refused.
    EXPECT_THROW(cells.GetCellByA1Ref("12"), EXLSError);
    TRange& r = sheet.Ranges().AddFromA1Ref("B2:D3");
    EXPECT_EQ(r.GetRect(0).ColumnTo, 3);
    EXPECT_EQ(r.GetRect(0).RowTo, 2u);
}

}  // namespace
}  // namespace quill
