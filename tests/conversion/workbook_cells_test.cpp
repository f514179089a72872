// Cell access of the workbook cell sources over the workbook model: display
// text versus data text, merged areas, the edges of the grid and a workbook
// without sheets.
#include <gtest/gtest.h>

#include "conversion/workbook_cells.h"
#include "xls/xls_error.h"

namespace quill {
namespace {

TEST(WorkbookCells, TextsMergedAreasAndGridEdges) {
    TWorkbook wb(1);
    TSheet& sheet = wb.Sheets().GetSheet(0);
    TCells& cells = sheet.Cells();
    TCell date = cells.GetCell(1, 1);
    date.SetDateTime(45000);  // 15 March 2023; a date format comes with it
    TCell sum = cells.GetCell(1, 2);
    sum.SetNumber(1234.5);
    sum.SetFormatStringIndex(4);  // "#,##0.00"
    cells.GetCell(1, 3).SetText(" 3а ");
    TRange& area = sheet.Ranges().Add();
    area.AddRect(0, 0, 2, 3);
    area.MergeCells();

    WorkbookCells wc;
    wc.Attach(wb);
    EXPECT_EQ(wc.ValueText(1, 1), "15.03.2023");
    EXPECT_EQ(wc.ValueText(1, 2), "1234,5");    // no grouping, the regional comma
    EXPECT_NE(wc.DisplayText(1, 2), "1234,5");  // the format's own text
    EXPECT_EQ(wc.DisplayText(1, 3), " 3а ");
    EXPECT_EQ(wc.ValueText(7, 7), "");
    EXPECT_TRUE(wc.Merged(0, 2));
    EXPECT_TRUE(wc.Merged(0, 3));
    EXPECT_FALSE(wc.Merged(0, 4));
    // Past the grid: empty and not merged, without asking the model (which
    // would refuse column 256).
    const int before = cells.Count();
    for (auto [r, c] : {std::pair{0, 256}, {0, 310}, {65536, 0}, {70000, 2}, {-1, 0}}) {
        EXPECT_EQ(wc.DisplayText(r, c), "");
        EXPECT_EQ(wc.ValueText(r, c), "");
        EXPECT_FALSE(wc.Merged(r, c));
    }
    EXPECT_EQ(wc.DisplayText(65535, 255), "");
    EXPECT_EQ(cells.Count(), before);  // probing never grows the sheet
}

// 8-bit text reads in the workbook's code page; ASCII is taken as it lies,
// and a NUL ends the text either way.
TEST(WorkbookCells, EightBitTexts) {
    struct Case {
        std::string bytes;
        int codePage;
        std::string text;
    } cases[] = {
        {"5036118291/503601001", 1251, "5036118291/503601001"},
        {std::string("12\0" "34", 5), 1251, "12"},
        {"\xCF\xF0\xEE\xE4\xE0\xE6\xE0", 1251, "Продажа"},
        {"Caf\xE9", 1252, "Café"},
        {"abc", 1252, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TWorkbook wb(1);
        wb.SetCodePage(c.codePage);
        wb.Sheets().GetSheet(0).Cells().GetCell(0, 0).SetAnsiText(c.bytes);
        WorkbookCells wc;
        wc.Attach(wb);
        EXPECT_EQ(wc.ValueText(0, 0), c.text);
    }
}

TEST(WorkbookCells, WorkbookWithoutSheetsIsRefused) {
    TWorkbook wb(0);
    WorkbookCells wc;
    try {
        wc.Attach(wb);
        FAIL() << "attached to a workbook without sheets";
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_NOSHEETS);
    }
    EXPECT_EQ(wc.ValueText(0, 0), "");
}

}  // namespace
}  // namespace quill
