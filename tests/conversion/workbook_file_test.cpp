// Choosing the reader of a workbook file by content, not by name.
#include <gtest/gtest.h>

#include <string>

#include "conversion/workbook_file.h"
#include "workbook/workbook.h"
#include "xlsx/xlsx_error.h"

namespace quill {
namespace {

// Checks that the leading bytes of a file, not its extension, choose the reader. Detection is
// tried first on bare byte strings, then through LoadWorkbookFile on two fixtures whose extension
// contradicts their content, and last on files that neither format can load. The loaded object
// carries both the detected kind and the workbook, so a test can see that the two agree.
std::string Fixture(const std::string& name) { return std::string(QUILLBOOK_TEST_DATA) + "/xlsx/" + name; }

TEST(WorkbookFile, DetectsBySignature) {
    using K = TWorkbookFileKind;
    // The views over signatures are given their length because a signature may hold a NUL: the
    // first literal ends in \x00, which a length measured as a C string would drop. Half a
    // compound signature, four bytes of eight, must count as Other.
    const struct {
        std::string_view bytes;
        K kind;
    } cases[] = {
        {std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00", 9), K::Compound},
        {std::string_view("PK\x03\x04rest", 8), K::Zip},
        {std::string_view("PK\x05\x06", 4), K::Zip},
        {std::string_view("PK\x07\x08", 4), K::Other},
        {std::string_view("\xD0\xCF\x11\xE0", 4), K::Other},
        {"<?xml", K::Other},
        {"", K::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectWorkbookKind(c.bytes), c.kind) << c.bytes;
    // A file that cannot be opened is reported as Other, without an exception.
    EXPECT_EQ(DetectWorkbookFileKind(Fixture("no_such_file")), K::Other);
}

TEST(WorkbookFile, XlsxNamedXlsIsReadAsXlsx) {
    auto file = LoadWorkbookFile(Fixture("openpyxl_values_named.xls"));
    EXPECT_EQ(file->Kind(), TWorkbookFileKind::Zip);
    TWorkbook& wb = file->Workbook();
    EXPECT_EQ(wb.Sheets()[0].Name(), "Книга продаж");
    EXPECT_EQ(wb.Sheets()[0].Cells().GetCell(0, 1).Value().number, 1234.5);
    EXPECT_NO_THROW(wb.Sheets()[0].Cells().GetCell(0, 310));  // .xlsx column limit
}

TEST(WorkbookFile, XlsNamedXlsxIsReadAsXls) {
    auto file = LoadWorkbookFile(Fixture("corpus_notxlsx_xls_renamed_type_excel.xlsx"));
    EXPECT_EQ(file->Kind(), TWorkbookFileKind::Compound);
    TWorkbook& wb = file->Workbook();
    ASSERT_EQ(wb.Sheets().Count(), 3);
    EXPECT_EQ(wb.Sheets()[0].Name(), "Sheet1");
    EXPECT_GT(wb.Sheets()[0].Cells().Count(), 0);
}

TEST(WorkbookFile, NeitherKindGetsTheXlsReadersError) {
    // An encrypted .xlsx is a compound file without a workbook stream; a text
    // file is no compound file: both fail in the .xls reader, not here.
    for (const char* name : {"corpus_xlsx_encrypted_agile_pw-Password1234__example_password.xlsx", "README.md"}) {
        TWorkbookFile file;
        try {
            file.Open(Fixture(name));
            FAIL() << "no error for " << name;
        } catch (const EXLSXError& e) {
            // Handlers are tried in order, so the .xlsx error has to be caught before the general
            // one, which would otherwise take it for the expected failure.
            FAIL() << "the .xlsx loader answered for " << name << ": " << e.what();
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
    }
}

}  // namespace
}  // namespace quill
