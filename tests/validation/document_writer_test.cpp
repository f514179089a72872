// Files written by the document builder (format 5.08) against the carried
// schemas: the 5.08 schema of their section accepts them, the other section's
// and the 5.04 schemas do not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/sales_book.h"
#include "validation/carried_schemas.h"
#include "validation/test_files.h"
#include "validation/validation_command.h"
#include "validation/xsd_validator.h"

namespace quill {
namespace {

using ::testing::HasSubstr;

// Builds sales-book XML through TXMLSalesBook and checks which carried schemas accept it.
// WriteBook makes one two-row document for a section (dataType 0 or 1) and returns it as text;
// Validate runs that text against a schema chosen by name. Two tests work on this text, while the
// other two pass files on disk to ValidateXmlFile. The builder is called in the same order
// throughout: Create, then the rows, then WriteSummary, then saving. Field stands in for a source
// column, with one StrValues entry per row, so that SumColumn can total it.
struct Field {
    quill::TextColumn StrValues;
};

// Rows with every child, the 20 % rate, a foreign currency, corrections and
// a character windows-1251 lacks; then the totals as row conversion sums them.
std::string WriteBook(int dataType, int32_t corrNum, bool lastActual, RecordingLog& log) {
    RecordingPrompts prompts;
    TXMLSalesBook book(log, prompts);
    const std::string prefix = dataType == 0 ? "NO_NDS.9" : "NO_NDS.91";
    book.Create("/tmp/" + prefix + "_7701_7701_7701234567770101001_20250131_0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9.xml",
                corrNum, lastActual, dataType);
    // The children below are written only when WriteInvoice returns true. The amounts use a
    // decimal comma and the total a no-break space as thousands separator; they agree, since
    // 1000,00 + 200,00 = 1200,00.
    if (book.WriteInvoice({.rowNo = "1",
                           .invoiceNo = "СФ-1",
                           .invoiceDate = "15.01.2025",
                           .correctionNo = "1",
                           .correctionDate = "20.01.2025",
                           .currencyCode = "643",
                           .total = "1\u00A0200,00",
                           .sums = {.base20 = "1000,00", .tax20 = "200,00"},
                           .operationCodes = "01;33",
                           .goodsCode = "8471300000"},
                          dataType)) {
        book.WriteSvedTovProsled("10702020/150125/0001234", "796", "10", "1000", dataType);
        book.WriteKodTov("8471300000");
        book.WritePayDoc("п/п 17", "10.01.2025");
        book.WriteBuyer("7701234567", "770101001", "", 1);
        // The last argument goes from 1 to 2 for the second buyer of this row and starts again at
        // 1 in the next row. This buyer fills the 12-digit argument instead of the 10- and 9-digit
        // pair.
        book.WriteBuyer("", "", "500100732259", 2);
    }
    // The "&" in the invoice number has to be escaped in the XML, or parsing in Validate would
    // fail. The amounts add up to the total: 4000 + 400 + 600 = 5000.
    if (book.WriteInvoice({.rowNo = "2",
                           .invoiceNo = "Ā-7 «Ромашка» & Co",
                           .invoiceDate = "31.01.2025",
                           .correctiveNo = "К-3",
                           .correctiveDate = "05.02.2025",
                           .correctiveCorrectionNo = "1",
                           .correctiveCorrectionDate = "06.02.2025",
                           .currencyCode = "840",
                           .totalInCurrency = "55,5",
                           .total = "5000",
                           .sums = {.base10 = "4000", .tax10 = "400", .taxFree = "600"},
                           .operationCodes = "1"},
                          dataType)) {
        book.WritePayDoc("вх. 5", "01.02.2025");
        book.WriteBuyer("", "", "772800000008", 1);
    }
    const Field numbers{{"1", "2"}};
    std::vector<std::string> sums;
    // The order of the columns fixes the slots of the summary: 0 and 4 are the 20 % base and tax,
    // 2 and 6 the 10 % base and tax, 7 the tax-free sum. Each column has one cell per row, in the
    // order of numbers, so slot 0 takes 1000,00 from row 1 and an empty cell from row 2.
    for (const Field& f : std::vector<Field>{{{"1000,00", ""}},
                                             {{"", ""}},
                                             {{"", "4000"}},
                                             {{"", ""}},
                                             {{"200,00", ""}},
                                             {{"", ""}},
                                             {{"", "400"}},
                                             {{"", "600"}}})
        sums.push_back(book.SumColumn(f, "Ошибка подсчета сумм: нечисловое значение!", "", numbers));
    // The second list uses the same slots: 150000 with 27000 in slots 1 and 5 is 18 %, and 20000
    // with 2000 in slots 2 and 6 is 10 %.
    book.WriteSummary({sums[0], sums[1], sums[2], sums[3], sums[4], sums[5], sums[6], sums[7]}, dataType, true,
                      {"", "150000", "20000", "0", "", "27000", "2000", "10"});
    return book.SaveToString();
}

// Each call uses a new validator, so schemas added for one check cannot affect the next. Loading
// and parsing have their own expectations; without them a document that failed to parse could pass
// for one the schema refused. The error text is copied out because the validator ends with the
// call.
bool Validate(const std::string& document, std::string_view schemaName, std::string* error = nullptr) {
    TXSDValidator validator;
    EXPECT_TRUE(validator.AddXsd(CarriedSchemaByName(schemaName).text));
    EXPECT_TRUE(validator.ParseXml(document)) << validator.Error();
    const bool valid = validator.Valid();
    if (error) *error = validator.Error();
    return valid;
}

TEST(WrittenDocument, PassesThe508SchemaOfItsSectionOnly) {
    for (int dataType : {0, 1}) {
        SCOPED_TRACE(dataType);
        RecordingLog log;
        const std::string document = WriteBook(dataType, dataType, false, log);
        // Anything logged while building stops the test before validation. The streamed
        // lines.front() is evaluated only on failure, when the log has at least one line.
        ASSERT_TRUE(log.lines.empty()) << log.lines.front();
        const auto own = dataType == 0 ? kBookSchema508 : kAdditionalSchema508;
        const auto other = dataType == 0 ? kAdditionalSchema508 : kBookSchema508;
        std::string error;
        EXPECT_TRUE(Validate(document, own, &error)) << error;
        EXPECT_FALSE(Validate(document, other));
        // The 5.04 schema of the same section refuses it, first of all for ВерсФорм.
        EXPECT_FALSE(Validate(document, dataType == 0 ? kBookSchema504 : kAdditionalSchema504, &error));
        // The text comes from the 5.04 run, which overwrote error. Checking it shows that the
        // version value caused the refusal, not some other mismatch.
        EXPECT_THAT(error, HasSubstr("значение «5.08» не входит в список допустимых"));
    }
}

TEST(WrittenDocument, CurrentDataHeaderAlonePasses) {
    for (int dataType : {0, 1}) {
        RecordingLog log;
        // The calls are the same as in the test above, but with lastActual set and correction
        // number 2 for both sections.
        const std::string document = WriteBook(dataType, 2, true, log);
        std::string error;
        EXPECT_TRUE(Validate(document, dataType == 0 ? kBookSchema508 : kAdditionalSchema508, &error)) << error;
    }
}

TEST(WrittenDocument, SavedFileIsValidThroughTheCommand) {
    for (int dataType : {0, 1}) {
        RecordingLog log;
        RecordingPrompts prompts;
        // The process id in the directory name keeps test processes running at the same time
        // apart.
        const auto dir = std::filesystem::temp_directory_path() / ("quill_val_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string path =
            (dir / (dataType == 0 ? "NO_NDS.9_1_1_1_20250101_X.xml" : "NO_NDS.91_1_1_1_20250101_X.xml")).string();
        {
            // The inner block destroys the book before the file is validated, so the check reads
            // what Save left on disk.
            TXMLSalesBook book(log, prompts);
            book.Create(path, 0, false, dataType);
            ASSERT_TRUE(book.WriteInvoice({.rowNo = "1",
                                           .invoiceNo = "1",
                                           .invoiceDate = "01.01.2025",
                                           .total = "120",
                                           .sums = {.base20 = "100", .tax20 = "20"},
                                           .operationCodes = "01"},
                                          dataType));
            book.WriteSummary({"100", "0", "0", "0", "20", "0", "0", "0"}, dataType, false, {});
            book.Save();
        }
        RecordingLog result;
        EXPECT_EQ(ValidateXmlFile(path, dataType, result), ValidationResult::Valid) << result.lines.back();
        // 1 - dataType swaps 0 and 1, so the same file is checked as the other section and must be
        // refused.
        EXPECT_EQ(ValidateXmlFile(path, 1 - dataType, result), ValidationResult::Invalid);
        std::filesystem::remove_all(dir);
    }
}

TEST(WrittenDocument, GoldenFilesOfTheDocumentBuilderPass) {
    struct Case {
        const char* file;
        int dataType;
    };
    for (const Case c : {Case{"sales_book.xml", 0}, Case{"additional_sheet.xml", 1}}) {
        const std::string path = std::string(QUILLBOOK_TEST_DATA) + "/document/" + c.file;
        // GTEST_SKIP returns from the whole test, so a missing first file also leaves the second
        // unchecked.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no golden file " << path;
        RecordingLog log;
        EXPECT_EQ(ValidateXmlFile(path, c.dataType, log), ValidationResult::Valid) << log.lines.back();
        EXPECT_EQ(ValidateXmlFile(path, 1 - c.dataType, log), ValidationResult::Invalid);
    }
}

}  // namespace
}  // namespace quill
