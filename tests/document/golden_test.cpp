// Whole documents against byte-exact golden files, one per data type, and
// saving: replacement, failures that leave nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/temp_dir.h"
#include "document/sales_book.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Builds a small two-row document by direct calls, saves it and compares the bytes with a stored
// file, once for each of two data types; further tests cover Save alone. The order is Create, the
// rows with their children, the totals, Save and then Destroy, after which the book holds no
// document. Field has just the column of texts, which is enough for SumColumn.
struct Field {
    quill::TextColumn StrValues;
};

// Reads in binary mode, so that line ends take part in the comparison. A file that cannot be
// opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using testing_support::TempDir;

// Two rows with children of every kind, then the totals as row conversion
// computes them from the columns.
void BuildSmallBook(TXMLSalesBook& book, int dataType) {
    // The calls for children name no row, so they have to follow the invoice they belong to and
    // come before the next one.
    EXPECT_TRUE(book.WriteInvoice({.rowNo = "1",
                                   .invoiceNo = "СФ-101",
                                   .invoiceDate = "15.01.2024",
                                   .correctionNo = "1",
                                   .correctionDate = "20.01.2024",
                                   .currencyCode = "643",
                                   .total = "1\u00A0200,00",
                                   .sums = {.base20 = "1000,00", .tax20 = "200,00"},
                                   .operationCodes = "01;02",
                                   .goodsCode = "8471300000"},
                                  dataType));
    book.WriteSvedTovProsled("10702020/150124/0001234", "796", "10", "1000", dataType);
    book.WriteKodTov("8471300000");
    book.WritePayDoc("п/п 17", "10.01.2024");
    book.WritePayDoc("п/п 18", "11.01.2024");
    // An organisation is given by ИНН and КПП; an individual leaves both empty and has the
    // 12-digit ИНН in the third argument.
    book.WriteBuyer("7701234567", "770101001", "", 1);
    book.WriteBuyer("", "", "500100732259", 2);

    // The invoice number tries the output encoding: "&" must be escaped in XML, and "Ā" does not
    // exist in windows-1251. The currency comes as a name with its code in brackets, unlike the
    // bare code of the first row.
    EXPECT_TRUE(book.WriteInvoice({.rowNo = "2",
                                   .invoiceNo = "Ā-7 «Ромашка» & Co",
                                   .invoiceDate = "31.01.2024",
                                   .correctiveNo = "К-3",
                                   .correctiveDate = "05.02.2024",
                                   .currencyCode = "Доллар США (840)",
                                   .totalInCurrency = "55,5",
                                   .total = "5000",
                                   .sums = {.taxFree = "300"},
                                   .operationCodes = "1"},
                                  dataType));
    book.WritePayDoc("вх. 5", "01.02.2024");
    book.WriteBuyer("", "", "772800000008", 1);

    // One column for each sum, with one text per row and "" where the row has no such amount.
    // Index 0 is the base and index 4 the tax at 20 percent of row 1, index 7 the tax-free 300 of
    // row 2. These repeat the amounts passed to WriteInvoice above and have to be changed together
    // with them.
    const std::vector<Field> columns = {
        {{"1000,00", ""}}, {{"", ""}}, {{"", ""}}, {{"", ""}}, {{"200,00", ""}}, {{"", ""}}, {{"", ""}}, {{"", "300"}},
    };
    const Field numbers{{"1", "2"}};
    std::vector<std::string> sums;
    for (const Field& f : columns)
        sums.push_back(book.SumColumn(f, "Ошибка подсчета сумм: нечисловое значение!", "", numbers));
    book.WriteSummary({sums[0], sums[1], sums[2], sums[3], sums[4], sums[5], sums[6], sums[7]}, dataType, true,
                      {"", "150000", "20000", "0", "", "27000", "2000", "10"});
}

void CheckGolden(int dataType, const char* golden, const char* fileName, int32_t corrNum) {
    RecordingLog log;
    RecordingPrompts prompts;
    TempDir dir;
    const fs::path target = dir.path() / fileName;
    TXMLSalesBook book(log, prompts);
    book.Create(target.string(), corrNum, false, dataType);
    book.SetUseBook(true);
    BuildSmallBook(book, dataType);
    EXPECT_EQ(book.ErrCount(), 0);
    // The message is evaluated only when the check fails, that is when the log has a line, so
    // front() is not called on an empty log.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    book.Save();
    book.Destroy();
    // The folder must list the target and nothing else, which shows that saving left no temporary
    // file.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{fileName});

    const fs::path goldenPath = fs::path(QUILLBOOK_TEST_DATA) / "document" / golden;
    // With this variable set the current output becomes the golden file, and the comparison below
    // then holds by itself. The changed golden file has to be read through before it is kept.
    if (std::getenv("QUILLBOOK_UPDATE_GOLDEN")) fs::copy_file(target, goldenPath, fs::copy_options::overwrite_existing);
    EXPECT_EQ(ReadBytes(target), ReadBytes(goldenPath)) << goldenPath;
}

TEST(Golden, SalesBook) {
    CheckGolden(0, "sales_book.xml",
                "NO_NDS.9_7701_7701_7701234567770101001_20240401_A1B2C3D4-0000-4000-8000-000000000001.xml", 0);
}

TEST(Golden, AdditionalSheet) {
    // Data type 1 comes with correction number 1, so this document also covers the ПризнСвед91
    // attribute.
    CheckGolden(1, "additional_sheet.xml",
                "NO_NDS.91_7701_7701_7701234567770101001_20240401_A1B2C3D4-0000-4000-8000-000000000002.xml", 1);
}

class Saving : public ::testing::Test {
protected:
    RecordingLog log;
    RecordingPrompts prompts;
    TXMLSalesBook book{log, prompts};
    TempDir dir;
};

TEST_F(Saving, ReplacesAnExistingFileAndLeavesNothingElse) {
    const fs::path target = dir.path() / "NO_NDS.9_a.xml";
    { std::ofstream(target) << "old content that is longer than the new one would be if it were cut"; }
    book.Create(target.string(), 0, false, 0);
    book.Save();
    // Equality with SaveToString shows that no tail of the old content is left behind the new
    // text.
    EXPECT_EQ(ReadBytes(target), book.SaveToString());
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"NO_NDS.9_a.xml"});
}

TEST_F(Saving, FailuresNameThePathAndLeaveNoFile) {
    const fs::path missing = dir.path() / "no such folder" / "NO_NDS.9_a.xml";
    book.Create(missing.string(), 0, false, 0);
    try {
        book.Save();
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const EXMLSaveError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
        // The error carries the path twice, in its message and as a separate field, so a caller
        // need not parse the text.
        EXPECT_EQ(e.Place().File, missing.string());
    }
    // Save must not create the missing folder either.
    EXPECT_TRUE(dir.Names().empty());

    // The target is a folder: the rename fails and the temporary file goes.
    const fs::path folder = dir.path() / "NO_NDS.9_b.xml";
    fs::create_directory(folder);
    // Gives the folder some content, so that the last check can tell whether the failed save
    // emptied or replaced it.
    fs::create_directory(folder / "keep");
    // The book is used again after a failed Save; a new Create is enough for that.
    book.Create(folder.string(), 0, false, 0);
    EXPECT_THROW(book.Save(), EXMLSaveError);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"NO_NDS.9_b.xml"});
    EXPECT_TRUE(fs::is_directory(folder / "keep"));

    book.Destroy();
    EXPECT_FALSE(book.HasDocument());
    // Without a document Save must throw and not write an empty file.
    EXPECT_THROW(book.Save(), EXMLSaveError);
}

}  // namespace
}  // namespace quill
