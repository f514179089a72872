// The OpenDocument loader over a package written by LibreOffice and over
// small hostile packages: values by type, display texts through the number
// styles, text pieces, repeats, merged areas, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "conversion/workbook_file.h"
#include "ods/ods_error.h"
#include "ods/ods_reader.h"
#include "workbook/workbook.h"

namespace quill {
namespace {

using testing::HasSubstr;

// Loads small .ods packages through LoadOdsWorkbook and compares the resulting sheets, cells and
// errors with expected ones. The LibreOfficeValues tests share one book that is loaded once for
// the suite, so they must only read it, while the OdsReader tests load into books of their own.
// The last test follows the same content through DetectWorkbookFileKind and LoadWorkbookFile. Rows
// and columns are counted from zero.
std::string Fixture(const std::string& name) { return std::string(QUILLBOOK_TEST_DATA) + "/ods/" + name; }

// GoogleTest makes a new fixture object for each test, so the book is static: it is loaded before
// the first test of the suite and deleted after the last one. A test that changed it would affect
// those that run later.
class LibreOfficeValues : public testing::Test {
protected:
    static void SetUpTestSuite() {
        book = new TWorkbook(0);
        LoadOdsWorkbook(Fixture("lo_values.ods"), *book);
    }
    static void TearDownTestSuite() { delete book; }
    static TCell At(uint32_t row, uint32_t col) { return book->Sheets()[0].Cells().GetCell(row, col); }
    static TWorkbook* book;
};
TWorkbook* LibreOfficeValues::book = nullptr;

TEST_F(LibreOfficeValues, TablesWithNamesAndVisibility) {
    ASSERT_EQ(book->Sheets().Count(), 2);
    EXPECT_EQ(book->Sheets()[0].Name(), "Значения");
    EXPECT_TRUE(book->Sheets()[0].Visible());
    EXPECT_EQ(book->Sheets()[1].Name(), "Скрытый");
    EXPECT_FALSE(book->Sheets()[1].Visible());
    EXPECT_EQ(book->Sheets()[1].Cells().Count(), 0);  // only the first table's cells by default
}

TEST_F(LibreOfficeValues, NumbersAndDatesReadAsTheirStylesShowThem) {
    // Numbers are days from 30 December 1899. For example, 45382 + 18.75 / 24 is 31 March 2024 at
    // 18:45, and 60 is 28 February 1900. The pure time 12:30:15 is 45015 seconds, read as 1 +
    // 45015 / 86400, with a whole day of 1 in front.
    const struct {
        uint32_t row, col;
        TCellValueKind kind;
        double number;
        const char* display;
    } cases[] = {
        {0, 1, TCellValueKind::Number, 1234567.891, "1\u00A0234\u00A0567,89"},  // Russian grouping: no-break spaces
        {0, 2, TCellValueKind::Number, -0.5, "-0,50"},
        {0, 3, TCellValueKind::Number, 0.155, "15,5%"},
        {0, 4, TCellValueKind::Number, 99.9, "99,90 ₽"},
        {0, 6, TCellValueKind::Number, 42, "42"},
        {1, 1, TCellValueKind::DateTime, 45306, "15.01.2024"},
        {1, 2, TCellValueKind::DateTime, 45382 + 18.75 / 24, "2024-03-31 18:45"},
        {1, 3, TCellValueKind::DateTime, 1 + (12 * 3600 + 30 * 60 + 15) / 86400.0, "12:30:15"},
        {1, 4, TCellValueKind::DateTime, 60, "28.02.1900"},
        {2, 3, TCellValueKind::Number, 5, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        TCell cell = At(c.row, c.col);
        EXPECT_EQ(cell.Value().kind, c.kind);
        EXPECT_NEAR(cell.Value().number, c.number, 1e-9);
        EXPECT_EQ(cell.ValueAsString(), c.display);
    }
    // A formula's error result leaves the cell without a value.
    EXPECT_EQ(At(2, 4).Value().kind, TCellValueKind::Empty);
}

TEST_F(LibreOfficeValues, TextPiecesRepeatsAndMergedAreas) {
    EXPECT_EQ(At(2, 0).Value().text, "a   bcd");
    EXPECT_EQ(At(2, 1).Value().text, "первый\nвторой абзац");
    EXPECT_EQ(At(2, 2).Value().kind, TCellValueKind::WideText);
    EXPECT_EQ(At(2, 2).Value().text, "");
    // A spanned cell is a merged area over its covered cells.
    EXPECT_EQ(At(3, 0).Value().text, "Объединено");
    TRangeRect rect;
    // Row 4, column 2 holds no text of its own here but lies in the area that starts at row 3,
    // column 0. The neighbour at column 3 is already outside it, which fixes the right edge.
    ASSERT_TRUE(book->Sheets()[0].FindMergedRectContainingCellCoord(4, 2, rect));
    EXPECT_FALSE(book->Sheets()[0].IsMergedCell(4, 3));
    // Repeated columns and rows with content are stored each.
    for (uint32_t col = 3; col < 6; ++col) EXPECT_EQ(At(3, col).Value().number, 7);
    EXPECT_EQ(At(4, 3).Value().text, "после");
    // Rows 5 and 6 come from one repeated row. The empty run then covers rows 7 to 1006, so the
    // next text stands at row 1007.
    for (uint32_t row = 5; row < 7; ++row) {
        EXPECT_EQ(At(row, 0).Value().text, "дважды");
        EXPECT_EQ(At(row, 2).Value().number, 2);
    }
    // After a thousand empty rows.
    EXPECT_EQ(At(1007, 4).Value().text, "далеко");
}

TEST(OdsReader, TextPiecesAndValueTypes) {
    TWorkbook book(0);
    LoadOdsWorkbook(Fixture("handmade_text.ods"), book);
    TCells& cells = book.Sheets()[0].Cells();
    EXPECT_EQ(cells.GetCell(0, 0).Value().text, "a\tb\nc d");  // the comment left out
    EXPECT_EQ(cells.GetCell(0, 1).Value().kind, TCellValueKind::Boolean);
    EXPECT_TRUE(cells.GetCell(0, 1).Value().boolean);
    EXPECT_FALSE(cells.GetCell(0, 2).Value().boolean);
    EXPECT_EQ(cells.GetCell(0, 3).Value().text, "attribute");
    EXPECT_EQ(cells.GetCell(0, 4).Value().text, "no type");
}

TEST(OdsReader, EmptyRepeatsCostNothingAndBoundsHold) {
    TWorkbook book(0);
    LoadOdsWorkbook(Fixture("empty_repeats.ods"), book);
    // Only the cell with a value is stored, although it stands more than a million rows down.
    EXPECT_EQ(book.Sheets()[0].Cells().Count(), 1);
    EXPECT_EQ(book.Sheets()[0].Cells().GetCell(1048000, 100).Value().number, 3);

    LoadOdsWorkbook(Fixture("space_run.ods"), book);
    const std::string_view text = book.Sheets()[0].Cells().GetCell(0, 0).Value().text;
    // The size counts the leading a and the trailing b, which leaves 1024 characters between them.
    EXPECT_EQ(text.size(), 1026u);
    EXPECT_EQ(text.front(), 'a');
    EXPECT_EQ(text.back(), 'b');

    // A package without the mimetype entry is still read by its content.
    LoadOdsWorkbook(Fixture("handmade_no_mimetype.ods"), book);
    EXPECT_EQ(book.Sheets()[0].Cells().GetCell(0, 0).Value().number, 1);
}

TEST(OdsReader, HostileAndBrokenPackagesEndInItsError) {
    // Each row pairs a package with a part of the expected reason. The row limit is 1048576, so
    // row 1048577 is the first one refused. An empty reason matches whatever the reason is, so for
    // the absent file only the error type and the message's beginning are checked.
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"not_spreadsheet.ods", "no spreadsheet"},
        {"no_content.ods", "no content part"},
        {"encrypted.ods", "encrypted with a password"},
        {"dtd_entities.ods", "declares a document type"},
        {"malformed.ods", "is not well-formed XML"},
        {"bad_value.ods", "the invalid value \"1,5\" in cell A1"},
        {"deep_nesting.ods", "nests its XML more than"},
        {"row_beyond_limit.ods", "row beyond the sheet's limits (row 1048577)"},
        {"column_beyond_limit.ods", "beyond the sheet's last column"},
        {"no_such_file.ods", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TWorkbook book(0);
        try {
            LoadOdsWorkbook(Fixture(c.file), book);
            // ADD_FAILURE records the failure without leaving the function, so the remaining
            // packages are still tried. An exception of another type is not caught here and fails
            // the test.
            ADD_FAILURE() << "no error";
        } catch (const EODSError& e) {
            EXPECT_THAT(e.what(), HasSubstr("Cannot read the OpenDocument workbook \"" + Fixture(c.file) + "\": "));
            EXPECT_THAT(e.Reason(), HasSubstr(c.reason));
        }
    }
}

TEST(OdsReader, ChosenByContentWhateverTheName) {
    EXPECT_EQ(DetectWorkbookFileKind(Fixture("lo_values.ods")), TWorkbookFileKind::OpenDocument);
    EXPECT_EQ(DetectWorkbookFileKind(Fixture("handmade_minimal.ods")), TWorkbookFileKind::OpenDocument);
    // The media type is no spreadsheet: a zip like any other.
    EXPECT_EQ(DetectWorkbookFileKind(Fixture("not_spreadsheet.ods")), TWorkbookFileKind::Zip);
    auto file = LoadWorkbookFile(Fixture("lo_values_named.xls"));
    // The file carries an .xls name, so a choice by extension would give another kind.
    EXPECT_EQ(file->Kind(), TWorkbookFileKind::OpenDocument);
    EXPECT_EQ(file->Workbook().Sheets()[0].Name(), "Значения");
}

}  // namespace
}  // namespace quill
