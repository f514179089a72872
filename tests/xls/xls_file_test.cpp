// The workbook file facade over real files: what the conversion relies on
// after OpenFile, passwords, and the errors that reach the caller.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "xls/xls_error.h"
#include "xls/xls_file.h"

namespace quill {
namespace {

// The data directory comes from a macro set by the build. A missing file is not noticed here but
// when it is opened.
std::string DataPath(const std::string& name) { return std::string(QUILLBOOK_TEST_DATA) + "/xls/" + name; }

// Gives the names in sheet order, hidden sheets included, so a name's place in the result is also
// its GetSheet index.
std::vector<std::string> SheetNames(const TXLSFile& file) {
    std::vector<std::string> names;
    for (int i = 0; i < file.Workbook().Sheets().Count(); ++i)
        names.push_back(file.Workbook().Sheets().GetSheet(i).Name());
    return names;
}

TEST(XlsFile, DefaultsAfterCreate) {
    TXLSFile file;
    // A new object already holds one sheet though nothing was read, so DataFromFile, not the sheet
    // count, tells whether a file was loaded.
    EXPECT_EQ(SheetNames(file), std::vector<std::string>{"Sheet1"});
    EXPECT_TRUE(file.ReadEmptyCells() && file.ReadRowFormats() && file.ReadColumnFormats() && file.ReadFormulas() &&
                file.ReadDrawings());
    EXPECT_FALSE(file.RaiseErrorOnReadUnknownFormula());
    EXPECT_FALSE(file.DataFromFile());
    EXPECT_EQ(file.CodePage(), 1251);
}

TEST(XlsFile, CyrillicSheetsHiddenFirstSheetAndCells) {
    TXLSFile file;
    file.OpenFile(DataPath("xlwt_hidden_first.xls"));
    EXPECT_EQ(SheetNames(file), (std::vector<std::string>{"Скрытый лист", "Видимый"}));
    EXPECT_FALSE(file.Workbook().Sheets().GetSheet(0).Visible());
    EXPECT_TRUE(file.DataFromFile());

    // The same object is opened again, which replaces its sheets. References into the workbook are
    // therefore taken after OpenFile, not kept across it.
    file.OpenFile(DataPath("xlwt_book.xls"));
    TCells& cells = file.Workbook().Sheets().GetSheet(0).Cells();
    EXPECT_EQ(cells.GetCell(1, 0).Value().text, "Строка 1: счёт-фактура № 00001");
    EXPECT_EQ(cells.GetCell(1, 1).Value().kind, TCellValueKind::DateTime);
    EXPECT_EQ(cells.GetCell(1, 2).Value().number, 1.25);
    // The count is taken first to show that looking up a cell that is not there yields an empty
    // value and does not add a cell.
    const int stored = cells.Count();
    EXPECT_EQ(cells.GetCell(60000, 200).Value().kind, TCellValueKind::Empty);
    EXPECT_EQ(cells.Count(), stored);
}

TEST(XlsFile, MergedAreasOfARealFile) {
    TXLSFile file;
    file.OpenFile(DataPath("biff8_merged_cells_merge_cells.xls"));
    TSheet& sheet = file.Workbook().Sheets().GetSheet(0);
    // Stops the test here when there is no range, because GetRange(0) below needs one.
    ASSERT_GT(sheet.Ranges().RangesCount(), 0);
    const TRangeRect r = sheet.Ranges().GetRange(0).GetRect(0);
    // RowTo and ColumnTo are inclusive: the far corner belongs to the area just as the near one
    // does.
    EXPECT_TRUE(sheet.Cells().GetCell(r.RowFrom, r.ColumnFrom).Merged());
    EXPECT_TRUE(sheet.Cells().GetCell(r.RowTo, r.ColumnTo).Merged());
}

TEST(XlsFile, EncryptedWorkbooks) {
    TXLSFile file;
    file.OpenFile(DataPath("enc_rc4_default-VelvetSweatshop_50833.xls"));  // the default password
    EXPECT_TRUE(file.DataFromFile());

    file.OpenProtectedFile(DataPath("enc_rc4_pw-password_cyrillic_sheets_password.xls"), "password");
    EXPECT_EQ(SheetNames(file), (std::vector<std::string>{"Лист1", "Лист2", "Лист3"}));

    // Returns the error text of a failed open, or "opened" if none came. The shared object has
    // just read a book successfully, so the check in the handler also proves that a failure resets
    // DataFromFile.
    auto message = [&](const std::string& name) {
        try {
            file.OpenFile(DataPath(name));
        } catch (const std::exception& e) {
            EXPECT_FALSE(file.DataFromFile());
            return std::string(e.what());
        }
        return std::string("opened");
    };
    // This book opened a moment ago with its password. Failing now shows that the password given
    // to OpenProtectedFile is not kept for later OpenFile calls.
    EXPECT_EQ(message("enc_rc4_pw-password_cyrillic_sheets_password.xls"),
              "Error: file is protected, and password is invalid!");
    EXPECT_EQ(message("enc_xor_pw-abc_xor-encryption-abc.xls"),
              "Error: data is protected, and this encryption type not supported.");
    EXPECT_EQ(message("enc_cryptoapi128_pw-freedom_35897-type4.xls"), "Error: strong encryption not supported.");
}

TEST(XlsFile, ForeignFilesFailWithTheirDocumentedErrors) {
    TXLSFile file;
    try {
        // This file is refused as a container, before any stream is looked for, hence ECFileError.
        // The Excel 95 book below gets further and fails on the missing Workbook stream, hence
        // EXLSError.
        file.OpenFile(DataPath("xlsx_renamed.xls"));
        FAIL();
    } catch (const ECFileError& e) {
        EXPECT_STREQ(e.what(), "Can not open a file (probably it is already opened or does not exist)");
    }
    EXPECT_FALSE(file.DataFromFile());
    // The count is 0 and not 1: after a failed open even the initial "Sheet1" is gone.
    EXPECT_EQ(file.Workbook().Sheets().Count(), 0);  // cleared before reading
    try {
        file.OpenFile(DataPath("biff5_excel95_testEXCEL_95.xls"));
        FAIL();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_STREAMNOTFOUND);
    }
    EXPECT_THROW(file.OpenFile(DataPath("no_such_file.xls")), ECFileError);
}

TEST(XlsFile, StreamsAndBytesReadLikeFiles) {
    // Binary mode matters: on Windows, text mode would translate line ends and damage the bytes.
    std::ifstream in(DataPath("lo_book.xls"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    TXLSFile fromFile, fromStream, fromBytes;
    fromFile.OpenFile(DataPath("lo_book.xls"));
    std::istringstream stream(bytes.str());
    fromStream.OpenStream(stream);
    fromBytes.OpenBytes(bytes.str());
    EXPECT_EQ(SheetNames(fromStream), SheetNames(fromFile));
    EXPECT_EQ(fromBytes.Workbook().Sheets().GetSheet(0).Cells().Count(),
              fromFile.Workbook().Sheets().GetSheet(0).Cells().Count());
}

TEST(XlsFile, TheDateSystemOfTheBookDecidesItsDates) {
    TXLSFile f1900, f1904;
    f1900.OpenFile(DataPath("biff8_date1900_1900DateWindowing.xls"));
    f1904.OpenFile(DataPath("biff8_date1904_1904DateWindowing.xls"));
    // The same date saved under both systems reads as the same day.
    const TCellValueView a = f1900.Workbook().Sheets().GetSheet(0).Cells().GetCell(0, 0).Value();
    // 1904 serials start 1462 days later, and the reader adds that difference to date cells. Both
    // values thus end up on the 1900 scale and can be compared directly.
    const TCellValueView b = f1904.Workbook().Sheets().GetSheet(0).Cells().GetCell(0, 0).Value();
    EXPECT_EQ(a.kind, TCellValueKind::DateTime);
    EXPECT_EQ(b.kind, TCellValueKind::DateTime);
    EXPECT_EQ(a.number, b.number);
}

TEST(XlsFile, FileVersionAndProtectionMethod) {
    EXPECT_EQ(TXLSReader::GetFileVersion(DataPath("lo_book.xls")), 8);
    // Files that are not readable as version 8 give 0 here and do not throw.
    EXPECT_EQ(TXLSReader::GetFileVersion(DataPath("biff5_excel95_testEXCEL_95.xls")), 0);
    EXPECT_EQ(TXLSReader::GetFileVersion(DataPath("xlsx_renamed.xls")), 0);
    EXPECT_EQ(TXLSReader::GetFileProtectionMethod(DataPath("lo_book.xls")), 0);
    // A book encrypted with the default password reports 0, like an unprotected one, as it opens
    // without asking for a password. 10 marks RC4 with a password of its own, and -1 a protection
    // that cannot be read.
    EXPECT_EQ(TXLSReader::GetFileProtectionMethod(DataPath("enc_rc4_default-VelvetSweatshop_50833.xls")), 0);
    EXPECT_EQ(TXLSReader::GetFileProtectionMethod(DataPath("enc_rc4_pw-password_cyrillic_sheets_password.xls")), 10);
    EXPECT_EQ(TXLSReader::GetFileProtectionMethod(DataPath("enc_xor_pw-abc_xor-encryption-abc.xls")), -1);
    EXPECT_EQ(TXLSReader::GetFileProtectionMethod(DataPath("enc_cryptoapi128_pw-freedom_35897-type4.xls")), -1);
    // Unlike GetFileVersion, this call throws when the Workbook stream is missing, so callers need
    // a handler.
    EXPECT_THROW(TXLSReader::GetFileProtectionMethod(DataPath("biff5_excel95_testEXCEL_95.xls")), EXLSError);
}

TEST(XlsFile, SheetSettingsWrittenByXlwt) {
    TXLSFile file;
    file.OpenFile(DataPath("xlwt_settings.xls"));
    TSheet& sheet = file.Workbook().Sheets().GetSheet(0);
    TPageSetup& page = sheet.PageSetup();
    EXPECT_EQ(page.HeaderTextLeft, "Left");
    EXPECT_EQ(page.HeaderText, "Centre");
    EXPECT_EQ(page.HeaderTextRight, "Right");
    EXPECT_EQ(page.FooterText, "Page &P");
    EXPECT_EQ(sheet.WindowOptions().FreezePoint.Row, 2u);
    EXPECT_EQ(sheet.WindowOptions().FreezePoint.Column, 1);

    // The width in characters is (pixels - 5) / 7, so 140 pixels give 135 / 7, about 19.29.
    EXPECT_NEAR(sheet.Columns().GetColumn(1).Width(), 135.0 / 7, 1e-9);  // 140 px by the pixel rule
    EXPECT_TRUE(sheet.Columns().GetColumn(3).Hidden());
    // Heights are in points, while the file stores twentieths of a point: 30 here is 600 in the
    // record.
    EXPECT_EQ(sheet.Rows().GetRow(3).Height(), 30);
    EXPECT_TRUE(sheet.Rows().GetRow(5).Hidden());
    EXPECT_EQ(sheet.Rows().GetRow(7).OutlineLevel(), 2);
    // Row 6, next to the grouped row, stays at 0: a level applies to its own row only.
    EXPECT_EQ(sheet.Rows().GetRow(6).OutlineLevel(), 0);

    TCells& cells = sheet.Cells();
    EXPECT_EQ(cells.GetCell(1, 1).Value().text, "Заголовок");
    // Naming std::pair in the first element fixes the list's type, so the others can be plain
    // braces. These cells are corners of B2:D3 and the ends of F1:F4; the next line takes cells
    // one step outside them.
    for (auto [r, c] : {std::pair{1u, 1u}, {2u, 3u}, {0u, 5u}, {3u, 5u}}) EXPECT_TRUE(cells.GetCell(r, c).Merged());
    for (auto [r, c] : {std::pair{1u, 0u}, {3u, 1u}, {1u, 4u}, {4u, 5u}}) EXPECT_FALSE(cells.GetCell(r, c).Merged());

    // Saved in the 1904 date system: 2024-01-15 reads as that day.
    const TCellValueView date = cells.GetCell(9, 0).Value();
    EXPECT_EQ(date.kind, TCellValueKind::DateTime);
    // The 1904 serial of this day is 43844, and 43844 + 1462 = 45306, the 1900 serial that the
    // display text is made from.
    EXPECT_EQ(date.number, 45306);
    EXPECT_EQ(cells.GetCell(9, 0).ValueAsString(), "15.01.2024");
}

}  // namespace
}  // namespace quill
