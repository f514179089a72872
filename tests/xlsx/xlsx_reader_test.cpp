// The .xlsx loader over workbooks written by openpyxl, LibreOffice, Gnumeric
// and Excel (corpus files), and over hostile packages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "workbook/workbook.h"
#include "xls/xls_error.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_reader.h"

namespace quill {
namespace {

std::string Fixture(const std::string& name) { return std::string(QUILLBOOK_TEST_DATA) + "/xlsx/" + name; }

// The workbook is returned by pointer and owns its sheets; the tests keep it alive for as long as
// they hold a TCells reference into it.
std::unique_ptr<TWorkbook> Load(const std::string& name, const TXLSXReadOptions& options = {}) {
    auto wb = std::make_unique<TWorkbook>();
    LoadXlsxWorkbook(Fixture(name), *wb, options);
    return wb;
}

// Rows and columns count from 0 here and in all the tests below: cell B1 is row 0, column 1.
TCellValueView ValueAt(TWorkbook& wb, int sheet, uint32_t row, uint32_t col) {
    return wb.Sheets().GetSheet(sheet).Cells().GetCell(row, col).Value();
}

::testing::AssertionResult IsText(const TCellValueView& v, std::string_view text) {
    // The kind is checked before the text, so a number that merely prints like the expected text
    // does not pass.
    if (v.kind != TCellValueKind::WideText) return ::testing::AssertionFailure() << "not a text cell";
    if (v.text != text) return ::testing::AssertionFailure() << "text \"" << v.text << "\"";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsNumber(const TCellValueView& v, TCellValueKind kind, double number) {
    if (v.kind != kind) return ::testing::AssertionFailure() << "kind " << int(v.kind);
    // Serials are days, so the tolerance of 1e-9 is under a tenth of a millisecond: enough for
    // rounding in the fraction, far too little to hide a wrong second.
    if (std::abs(v.number - number) > 1e-9) return ::testing::AssertionFailure() << "value " << v.number;
    return ::testing::AssertionSuccess();
}

constexpr auto kNumber = TCellValueKind::Number;
constexpr auto kDate = TCellValueKind::DateTime;

TEST(XlsxReader, OpenpyxlValuesKindsAndFormats) {
    auto wb = Load("openpyxl_values.xlsx");
    ASSERT_EQ(wb->Sheets().Count(), 2);
    EXPECT_EQ(wb->Sheets()[0].Name(), "Книга продаж");
    EXPECT_EQ(wb->Sheets()[1].Name(), "Пустой");
    EXPECT_EQ(wb->ProcessingState(), psDataFromFile);

    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 0, 0), "Текст по-русски"));
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 0, 1), kNumber, 1234.5));
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 0, 2), kNumber, -7));
    EXPECT_EQ(ValueAt(*wb, 0, 0, 3).kind, TCellValueKind::Boolean);
    EXPECT_TRUE(ValueAt(*wb, 0, 0, 3).boolean);
    EXPECT_FALSE(ValueAt(*wb, 0, 0, 4).boolean);
    // Dates with the built-in formats 14 and 22 and the custom dd.mm.yyyy.
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 1, 0), kDate, 45000));
    // The fraction 12.5 / 24 is half past twelve in the afternoon.
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 1, 1), kDate, 45000 + 12.5 / 24));
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 1, 2), kDate, 44197));
    // The same cell as the line before, now through its format: serial 44197 is 1 January 2021.
    EXPECT_EQ(wb->Sheets()[0].Cells().GetCell(1, 2).ValueAsString(), "01.01.2021");
    // Number and percent formats keep numbers.
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 1, 3), kNumber, 45000));
    // A percent cell keeps the stored fraction, 0.125, and not the 12.5 that is displayed. The
    // 45000 above is the same serial as the date in the row's first cell, so it is the format
    // alone that makes a date of it.
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 1, 4), kNumber, 0.125));
    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 2, 0), "tab\tand\nnewline"));
    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 2, 1), "Текст по-русски"));
    // A formula without a cached value leaves no cell.
    TCell formula = wb->Sheets()[0].Cells().GetCell(2, 5);
    // Stored() tells a cell that is absent from one that is there without a value.
    EXPECT_FALSE(formula.Stored());
    // Wide sheets: columns 27 and 309.
    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 6, 27), "column 27"));
    // Column 309 is KX, beyond the 256 columns of an .xls sheet.
    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 9, 309), "column 309"));
    // The second sheet has no cells in the file either, so this count does not depend on which
    // sheets are loaded.
    EXPECT_EQ(wb->Sheets()[1].Cells().Count(), 0);
}

TEST(XlsxReader, MergedAreasAnswerForEveryCell) {
    auto wb = Load("openpyxl_values.xlsx");
    TCells& cells = wb->Sheets()[0].Cells();
    // The area is A5:C6. Each of its six cells must answer as merged, not only the top left one
    // that holds the value.
    for (uint32_t row : {4u, 5u})
        for (uint32_t col : {0u, 1u, 2u}) EXPECT_TRUE(cells.GetCell(row, col).Merged()) << row << "," << col;
    // The neighbours to the right, below and above catch an area that is one cell too large.
    EXPECT_FALSE(cells.GetCell(4, 3).Merged());
    EXPECT_FALSE(cells.GetCell(6, 0).Merged());
    EXPECT_FALSE(cells.GetCell(3, 0).Merged());

    auto corpus = Load("corpus_xlsx_merged_cells_merge_cells.xlsx");
    TCells& merged = corpus->Sheets()[0].Cells();
    // The cell's text names its own area, so (1, 1) below is the far corner of A1:B2.
    EXPECT_TRUE(IsText(merged.GetCell(0, 0).Value(), "A1:B2"));
    for (auto [row, col] : {std::pair{1u, 1u}, {1u, 2u}, {1u, 3u}, {2u, 1u}, {3u, 0u}})
        EXPECT_TRUE(merged.GetCell(row, col).Merged()) << row << "," << col;
    EXPECT_FALSE(merged.GetCell(2, 2).Merged());
}

TEST(XlsxReader, SheetLimitsAreRaisedForXlsx) {
    auto wb = Load("openpyxl_values.xlsx");
    TCells& cells = wb->Sheets()[0].Cells();
    // The last cell of the sheet, XFD1048576, is a valid address although nothing is stored there.
    EXPECT_NO_THROW(cells.GetCell(1048575, 16383));
    // Inside the limits an empty place gives a cell that is not stored, not an error.
    EXPECT_FALSE(cells.GetCell(0, 310).Stored());
    try {
        // One column past the last. The error is EXLSError, the type of the .xls code, and not the
        // loader's EXLSXError, so callers of GetCell have to catch that one.
        cells.GetCell(0, 16384);
        FAIL() << "no error";
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_BADROWCOL);
    }
}

TEST(XlsxReader, HiddenFirstSheetStillGivesItsCells) {
    auto wb = Load("openpyxl_hidden_first.xlsx");
    ASSERT_EQ(wb->Sheets().Count(), 2);
    EXPECT_FALSE(wb->Sheets()[0].Visible());
    EXPECT_TRUE(wb->Sheets()[1].Visible());
    // The selection is on the visible sheet, while the cells loaded by default are those of the
    // hidden first one: the two do not follow each other.
    EXPECT_TRUE(wb->Sheets()[1].Selected());
    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 0, 0), "in the hidden sheet"));
    EXPECT_EQ(wb->Sheets()[1].Cells().Count(), 0);  // only the first sheet's cells by default

    TXLSXReadOptions all;
    all.AllSheetCells = true;
    // The same file again, so the option alone accounts for the cells of the second sheet.
    auto full = Load("openpyxl_hidden_first.xlsx", all);
    EXPECT_TRUE(IsText(ValueAt(*full, 1, 0, 0), "visible"));
}

TEST(XlsxReader, VisibilityStatesAndChartSheetLeftOut) {
    auto wb = Load("corpus_xlsx_hidden_veryhidden_chartsheet_any_sheets.xlsx");
    // The sheets keep their places when hidden: index 1 is a hidden sheet, not the next visible
    // one.
    ASSERT_EQ(wb->Sheets().Count(), 3);
    EXPECT_EQ(wb->Sheets()[0].Name(), "Visible");
    EXPECT_TRUE(wb->Sheets()[0].Visible());
    EXPECT_EQ(wb->Sheets()[1].Name(), "Hidden");
    EXPECT_FALSE(wb->Sheets()[1].Visible());
    EXPECT_EQ(wb->Sheets()[2].Name(), "VeryHidden");
    // A hidden and a very hidden sheet both answer false, so Visible() cannot tell them apart.
    EXPECT_FALSE(wb->Sheets()[2].Visible());
}

TEST(XlsxReader, Date1904SystemIsHonoured) {
    auto wb = Load("openpyxl_date1904.xlsx");
    // Date cells come out as serials of the 1900 system whatever the file uses. Day 1 of the 1904
    // system is 2 January 1904, which is 1463 here, so dates move by 1462 days.
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 0, 0), kDate, 45000));  // 15 March 2023
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 1, 0), kDate, 1463));   // 2 January 1904
    // A plain number in the same file is not moved.
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 2, 0), kNumber, 100));
}

// The same source saved by two other writers, which store cached results.
class XlsxWriters : public ::testing::TestWithParam<const char*> {};

// Runs once for each file listed below, and both must give the very same values.
TEST_P(XlsxWriters, FormulaResultsDatesAndMerges) {
    auto wb = Load(GetParam());
    ASSERT_EQ(wb->Sheets().Count(), 2);
    EXPECT_EQ(wb->Sheets()[0].Name(), "Лист1");
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 0, 0), kNumber, 21));
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 1, 0), kNumber, 42));
    // A formula that yields text gives a text cell, just as the two above give numbers.
    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 2, 0), "Сумма: 21"));
    EXPECT_EQ(ValueAt(*wb, 0, 3, 0).kind, TCellValueKind::Boolean);
    EXPECT_TRUE(ValueAt(*wb, 0, 3, 0).boolean);
    // An error result leaves no value.
    EXPECT_EQ(ValueAt(*wb, 0, 4, 0).kind, TCellValueKind::Empty);
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 5, 0), kDate, 45000));
    // Serial 45322 is 31 January 2024.
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 0, 2), kDate, 45322));
    // Digits around a slash stay text and are not taken for a number or a date.
    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 1, 1), "7701234567/770101001"));
    TCells& cells = wb->Sheets()[0].Cells();
    // The area covers columns 1 to 3 of the row, B4:D4; column 4 is the first one outside.
    EXPECT_TRUE(cells.GetCell(3, 1).Merged());
    EXPECT_TRUE(cells.GetCell(3, 3).Merged());
    EXPECT_FALSE(cells.GetCell(3, 4).Merged());
}

// Another writer's file joins by its name alone, provided it holds the same sheets and values.
INSTANTIATE_TEST_SUITE_P(Writers, XlsxWriters,
                         ::testing::Values("libreoffice_formulas.xlsx", "gnumeric_formulas.xlsx"));

TEST(XlsxReader, CorpusStringsAndDates) {
    auto rich = Load("corpus_xlsx_rich_phonetic_phonetic_text.xlsx");
    EXPECT_TRUE(IsText(ValueAt(*rich, 0, 0, 0), "漢字"));  // phonetic runs left out
    EXPECT_TRUE(IsText(ValueAt(*rich, 0, 1, 0), "漢字withColor"));

    auto inlineStrings = Load("corpus_xlsx_inline_strings_InlineStrings.xlsx");
    // Only a lower bound: this shows that inline strings are stored as cells, not what they say.
    EXPECT_GT(inlineStrings->Sheets()[0].Cells().Count(), 5);

    auto lo = Load("corpus_xlsx_writer_libreoffice_cyrillic_date.xlsx");
    EXPECT_TRUE(IsNumber(ValueAt(*lo, 0, 0, 0), kDate, 44197));
    // A duration below serial 61 takes the 1900 rule's day like any date.
    EXPECT_TRUE(IsNumber(ValueAt(*lo, 0, 2, 0), kDate, 11.6320601851852));

    auto mac = Load("corpus_xlsx_cyrillic_date1904_hyperlinks_50154.xlsx");
    ASSERT_EQ(mac->Sheets().Count(), 5);
    EXPECT_EQ(mac->Sheets()[3].Name(), "Апаче ПОИ");
    EXPECT_TRUE(IsText(ValueAt(*mac, 0, 2, 6), "This is a cell"));
}

TEST(XlsxReader, HandWrittenPartsWithoutReferences) {
    auto wb = Load("handmade_no_refs.xlsx");
    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 0, 0), "first\rline"));
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 0, 1), kNumber, 2));
    EXPECT_EQ(ValueAt(*wb, 0, 1, 0).kind, TCellValueKind::Empty);
    EXPECT_TRUE(IsText(ValueAt(*wb, 0, 1, 1), "from formula"));
    EXPECT_TRUE(IsNumber(ValueAt(*wb, 0, 1, 2), kDate, 45000.5));
    EXPECT_TRUE(ValueAt(*wb, 0, 4, 2).boolean);
    // The five cells with values checked above are A1, B1, B2, C2 and C5. The count therefore also
    // shows that A2, which reads as empty, takes no place in the store, and that no cell landed
    // elsewhere.
    EXPECT_EQ(wb->Sheets()[0].Cells().Count(), 5);
}

// The reason is a fragment to be found in the error's Reason(), not the whole message, so the
// wording around it may change.
struct HostileCase {
    const char* file;
    const char* reason;
};

class XlsxHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(XlsxHostile, EndsInAClearErrorNamingTheFile) {
    const HostileCase& c = GetParam();
    TWorkbook wb;
    try {
        LoadXlsxWorkbook(Fixture(c.file), wb);
        // Loading without an error is a failure, and so is an exception of another type, which the
        // handler below does not catch.
        FAIL() << "no error for " << c.file;
    } catch (const EXLSXError& e) {
        // FileName() must be the path exactly as it was passed in, while the message need only
        // contain the file's name.
        EXPECT_EQ(e.FileName(), Fixture(c.file));
        EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
}

// Where a cell or an area is at fault, the fragment includes its reference, so the error must
// point to the right place. XFE1 is the nearest column outside: XFE is 24*676 + 6*26 + 5 = 16385,
// one more than a sheet has.
INSTANTIATE_TEST_SUITE_P(
    Files, XlsxHostile,
    ::testing::Values(HostileCase{"bomb_declared_size.xlsx", "zip bomb"},
                      HostileCase{"size_understated.xlsx", "more bytes than it declares"},
                      HostileCase{"entry_dotdot.xlsx", "points outside the package"},
                      HostileCase{"rel_target_dotdot.xlsx", "points outside the package"},
                      HostileCase{"dtd_entities.xlsx", "document type"},
                      HostileCase{"dtd_external.xlsx", "document type"},
                      HostileCase{"dtd_after_comment.xlsx", "entity"}, HostileCase{"deep_nesting.xlsx", "levels deep"},
                      HostileCase{"too_many_sheets.xlsx", "more than 4096 sheets"},
                      HostileCase{"column_beyond_limit.xlsx", "XFE1"},
                      HostileCase{"row_beyond_limit.xlsx", "beyond the sheet's limits"},
                      HostileCase{"merge_beyond_limit.xlsx", "A1:XFE2"},
                      HostileCase{"shared_string_out_of_range.xlsx", "shared string out of range in cell A1"},
                      HostileCase{"malformed_xml.xlsx", "not well-formed"},
                      HostileCase{"bad_number.xlsx", "invalid number \"12,5\" in cell B1"},
                      HostileCase{"corpus_corrupt_xlsx-corrupted.xlsx", "_rels/.rels"},
                      HostileCase{"corpus_notxlsx_xls_renamed_type_excel.xlsx", "not a readable zip"},
                      HostileCase{"no_such_file.xlsx", "cannot be opened"}));

// The sheet reaches the parser in many pieces inflated on another thread:
// every row must arrive whole and in order.
TEST(XlsxReader, LargeSheetArrivesWholeAndInOrder) {
    auto wb = Load("many_rows.xlsx");
    TCells& cells = wb->Sheets().GetSheet(0).Cells();
    // Two cells in each of 20000 rows. The count comes first, so lost or extra cells show up
    // before any value is compared.
    ASSERT_EQ(cells.Count(), 40000);
    for (uint32_t r = 0; r < 20000; ++r) {
        const uint32_t n = r + 1;
        // The values follow from the row number, 7 and "стр 1" in the first row up to 140000 and
        // "стр 20000" in the last, so a row lost, repeated or swapped shows at once. ASSERT stops
        // there instead of reporting thousands of rows after it.
        ASSERT_TRUE(IsNumber(ValueAt(*wb, 0, r, 0), kNumber, n * 7.0)) << "row " << n;
        ASSERT_TRUE(IsText(ValueAt(*wb, 0, r, 1), "стр " + std::to_string(n))) << "row " << n;
    }
}

TEST(XlsxReader, CellCountIsCapped) {
    TXLSXReadOptions options;
    // The first row of this file alone has more than three cells, so the cap is passed at the very
    // start of the sheet.
    options.MaxCells = 3;
    TWorkbook wb;
    try {
        LoadXlsxWorkbook(Fixture("openpyxl_values.xlsx"), wb, options);
        FAIL() << "no error";
    } catch (const EXLSXError& e) {
        // The message quotes the cap that was set, so the caller can see which limit to raise.
        EXPECT_NE(e.Reason().find("more than 3 cells"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace quill
