// Locations of findings: from the row being converted and the attribute to
// the sheet, the cell (merged columns included), the column number and a caption.
#include <gtest/gtest.h>

#include "common/report_log.h"
#include "conversion/cell_address.h"
#include "conversion/message_location.h"

namespace quill {
namespace {

TEST(CellAddress, LettersAndRows) {
    EXPECT_EQ(ColumnLetters(0), "A");
    EXPECT_EQ(ColumnLetters(25), "Z");
    EXPECT_EQ(ColumnLetters(26), "AA");
    EXPECT_EQ(ColumnLetters(701), "ZZ");
    EXPECT_EQ(ColumnLetters(702), "AAA");
    EXPECT_EQ(ColumnLetters(16383), "XFD");
    EXPECT_EQ(CellAddress(10, 14), "O11");
}

class LocatingLogTest : public testing::Test {
protected:
    LocatingLogTest() {
        InitXMLFields(fields);
        // Sheet columns counted from 1 (the automation source): "1" in A,
        // "3" over C:D, "8" over J:K, "13б" in O.
        fields[xfNo].Columns = {1};
        fields[xfInvoice].Columns = {3, 4};
        fields[xfBuyerInnKpp].Columns = {10, 11};
        fields[xfSumSF].Columns = {15};
        fields[xfNo].StrValues = {"1", "2", "3"};
        place.sheetName = "Книга";
        place.firstDataRow = 9;  // sheet row 10
        place.columnBase = 1;
    }
    // A finding as the document sends it.
    void Find(const std::string& attribute, const std::string& line) {
        MessageRecord r;
        r.attribute = attribute;
        r.rowNumberText = "2";
        r.message = line;
        locating.AppendRecord(r);
    }

    TXMLFields fields;
    SheetPlace place;
    RecordingLog lines;
    ReportingLog report{lines};
    LocatingLog locating{report, fields, place};
};

TEST_F(LocatingLogTest, AttributeGivesCellColumnNumberAndCaption) {
    locating.SetRow(1);
    Find("СтоимПродСФ", "№2: a");
    Find("ДатаСчФПрод", "№2: b");   // the date of a number | date pair
    Find("НомСчФПрод", "№2: c");    // its number
    Find("СвПокуп/КПП", "№2: d");   // the КПП of an ИНН | КПП pair
    Find("ДокПдтвОпл", "№2: e");    // a whole merged entry
    Find("", "№2: f");              // no field: the row number's cell
    locating.AppendToLast(" / g");  // joins the last finding
    const auto& r = report.Records();
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].sheet, "Книга");
    EXPECT_EQ(r[0].cell, "O11");
    EXPECT_EQ(r[0].column, "13б");
    EXPECT_EQ(r[0].field, "Стоимость продаж в рублях и копейках");
    EXPECT_EQ(r[1].cell, "D11");
    EXPECT_EQ(r[1].column, "3");
    EXPECT_EQ(r[2].cell, "C11");
    EXPECT_EQ(r[3].cell, "K11");
    EXPECT_EQ(r[3].column, "8");
    EXPECT_EQ(r[4].cell, "");  // "11" has no columns in this map
    EXPECT_EQ(r[5].cell, "A11");
    EXPECT_EQ(r[5].column, "1");
    EXPECT_EQ(r[5].message, "№2: f / g");
    // The log lines themselves are unchanged.
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"№2: a", "№2: b", "№2: c", "№2: d", "№2: e", "№2: f / g"}));
}

TEST_F(LocatingLogTest, AfterTheRowsOnlyTheSheetUnlessASummedRowIsNamed) {
    locating.EndRows();
    Find("", "Не могу добавить");
    locating.SetSummedEntry(xfSumSF);
    MessageRecord sum;
    sum.rowIndex = 2;
    sum.message = "№3: Ошибка подсчета сумм";
    locating.AppendRecord(sum);
    const auto& r = report.Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].sheet, "Книга");
    EXPECT_EQ(r[0].cell, "");
    EXPECT_EQ(r[1].cell, "O12");
    EXPECT_EQ(r[1].column, "13б");
}

TEST_F(LocatingLogTest, WorkbookSourceCountsFromZero) {
    place.columnBase = 0;
    place.firstDataRow = 2;
    locating.SetRow(0);
    EXPECT_EQ(locating.CellOf(0, xfSumSF), "P3");
    EXPECT_EQ(locating.CellOf(0, xfInvoice), "D3:E3");
    EXPECT_EQ(locating.At("СвПокуп/ИННЮЛ").cell, "K3");
    EXPECT_EQ(locating.At("СвПокуп/ИННЮЛ").rowNumberText, "1");
}

}  // namespace
}  // namespace quill
