// Whole runs of the conversion on workbooks written by LibreOffice, xlwt and
// openpyxl: input entries in, exact log lines, message boxes and the saved
// file out, through both cell sources and both layouts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/encoding.h"
#include "conversion/conversion_run.h"
#include "conversion/test_company.h"
#include "validation/validation_command.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// Feeds real workbooks through RunConversion and compares everything the user would see with exact
// expectations. Each test adjusts the fixture's entries, calls Run, then reads the outcome, the
// log, the prompts and the saved XML. Run fixes the date and the GUID, which makes the file name
// predictable and lets whole files be compared byte for byte. Output is checked either against
// golden files, shared by several tests, or by searching the decoded text for attributes. Tests
// that convert twice delete the first file in between, so that a stale one cannot pass for the
// second result.
const std::string kData = QUILLBOOK_TEST_DATA "/conversion/";
const std::string kExamples = QUILLBOOK_TEST_DATA "/../../examples/";
const std::string kGuid = "6F9619FF-8B86-D011-B42D-00CF4FC964FF";
// Must stay below kGuid, since constants in one file are initialised in order of definition. The
// long digit group is the ИНН 7701234567 directly followed by the КПП 770101001; the date and GUID
// are those Run supplies.
const std::string kName = "NO_NDS.9_7701_7702_7701234567770101001_20240401_" + kGuid + ".xml";

const std::string kWait = "Пожалуйста, подождите... чтение файла";
const std::string kColumns = "Столбцов заголовка: 27";
const std::string kFilling = "Заполнение данными...";
const std::string kDone = "Выполнение завершено!";
const std::string kNotFormed = "Во время выполнения обнаружены ошибки! XML файл не сформирован.";
const std::string kDuplicate =
    "В исходном файле имеются строчки с одинаковым номером. Исправьте, пожалуйста, и запустите формирование заново.";

// Binary mode keeps the bytes as saved, which the golden comparison needs. A file that cannot be
// opened gives an empty string, not an error, so a missing file shows up as a failed comparison.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The closing line of a failed read. In the tests below it comes last, after any more specific
// reason, and kDone does not follow it.
std::string NotABook(const std::string& path) {
    return "В файле \"" + path + "\" не содержится Книга продаж" +
           ", для нее не определены заголовки столбцов или имеются другие ошибки.";
}

class EndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        out = test::FreshFolder("e2e");
        entries = test::CompanyEntries(out);
    }
    void TearDown() override { fs::remove_all(out); }

    // Changes only the source path, so layout, divider and other entries carry over from one call
    // to the next within a test. The log is not cleared here either: the exact line lists after a
    // second call hold only because the run starts its log afresh. The empty stop token can never
    // ask for a stop.
    ConversionResult Run(const std::string& path) {
        entries.sourcePath = path;
        RunContext context{log, progress, prompts, {}, [] { return std::string("20240401"); }, [] { return kGuid; }};
        return RunConversion(entries, fields, context);
    }
    // Raw windows-1251 bytes, for byte comparisons. Cyrillic literals in this source will not
    // match them; use SavedUtf8 for searches.
    std::string Saved() const { return ReadFile(out / kName); }
    std::string SavedUtf8() const { return DecodeWindows1251(Saved()); }
    // Contains the full path, so a log check with this line also checks the file's name.
    std::string SavedLine() const { return "XML файл сохранен под именем \"" + (out / kName).string() + "\"."; }
    size_t Files() const { return static_cast<size_t>(std::distance(fs::directory_iterator(out), {})); }

    fs::path out;
    ConversionEntries entries;
    TXMLFields fields;
    RecordingLog log;
    RecordingProgress progress;
    RecordingPrompts prompts;
};

// The golden file of an example book; QUILLBOOK_UPDATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& actual, const std::string& name) {
    const fs::path golden = fs::path(kData) / "golden" / name;
    // Only the variable's presence is tested, so setting it to 0 rewrites the files too. The
    // comparison below then reads back what was just written and passes. Since several tests share
    // a golden file, the last one to run wins, and differences between them show only in a second
    // run without the variable.
    if (std::getenv("QUILLBOOK_UPDATE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << actual;
    }
    // ASSERT leaves this helper only; the calling test goes on with its next statement.
    ASSERT_TRUE(fs::exists(golden)) << golden;
    EXPECT_EQ(actual, ReadFile(golden)) << "differs from " << golden;
}

TEST_F(EndToEndTest, ExampleXlsInThe1CLayoutMatchesItsGoldenFile) {
    entries.numDateDivider = ";";
    const ConversionResult r = Run(kExamples + "sales-book.xls");
    EXPECT_EQ(r.outcome, ConversionOutcome::Saved);
    // ElementsAre allows no extra line, so any row error or warning in the example book would fail
    // here.
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 20", SavedLine(), kDone));
    EXPECT_TRUE(prompts.shown.empty());
    ExpectGolden(Saved(), "sales-book.xls.xml");
    EXPECT_EQ(Files(), 1u);
    // The tax service's schema of the section accepts it.
    RecordingLog validation;
    EXPECT_EQ(ValidateXmlFile((out / kName).string(), 0, validation), ValidationResult::Valid)
        << testing::PrintToString(validation.lines);
}

TEST_F(EndToEndTest, ExampleXlsxMatchesItsGoldenFileInBothLayouts) {
    entries.numDateDivider = ";";
    const ConversionResult r = Run(kExamples + "sales-book.xlsx");
    EXPECT_EQ(r.outcome, ConversionOutcome::Saved);
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 20", SavedLine(), kDone));
    ExpectGolden(Saved(), "sales-book.xlsx.xml");
    // The general layout reads an .xlsx with the automation rules and ";".
    fs::remove(out / kName);
    entries.layout = Layout::General;
    // Deliberately not the divider the book needs. Getting the same golden file shows that the
    // entry is not used on this path.
    entries.numDateDivider = "от";
    EXPECT_EQ(Run(kExamples + "sales-book.xlsx").outcome, ConversionOutcome::Saved);
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 20", SavedLine(), kDone));
    ExpectGolden(Saved(), "sales-book.xlsx.xml");
}

TEST_F(EndToEndTest, ExampleOdsGivesTheXlsxFileInBothLayoutsWhateverItsName) {
    // LibreOffice's .ods of the example book converts to the .xlsx's file,
    // byte for byte; an .ods named .xls is read by its content.
    const fs::path namedXls = out.parent_path() / ("quill-e2e-" + std::to_string(::getpid()) + "-ods.xls");
    // The copy lies beside the target folder, so it is not counted among the results, and the
    // process id in its name keeps parallel test processes apart. TearDown does not reach it,
    // hence the removal at the end.
    fs::copy_file(kExamples + "sales-book.ods", namedXls, fs::copy_options::overwrite_existing);
    for (const auto& [oneC, file] : {std::pair{true, kExamples + "sales-book.ods"},
                                     {false, kExamples + "sales-book.ods"},
                                     {true, namedXls.string()}}) {
        SCOPED_TRACE(std::string(oneC ? "1С " : "general ") + file);
        // Without this, a file saved by the previous pass could satisfy the golden check. On the
        // first pass there is nothing to remove, which is not an error.
        fs::remove_all(out / kName);
        entries.layout = oneC ? Layout::OneC : Layout::General;
        entries.numDateDivider = oneC ? ";" : "от";
        EXPECT_EQ(Run(file).outcome, ConversionOutcome::Saved);
        EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 20", SavedLine(), kDone));
        ExpectGolden(Saved(), "sales-book.xlsx.xml");
    }
    fs::remove(namedXls);
}

TEST_F(EndToEndTest, ExampleXlsInTheGeneralLayoutGivesTheSameFile) {
    // Our own reader with its exact header match and joins of empty parts.
    entries.numDateDivider = ";";
    entries.layout = Layout::General;
    const ConversionResult r = Run(kExamples + "sales-book.xls");
    EXPECT_EQ(r.outcome, ConversionOutcome::Saved);
    // This source writes no waiting, header or row count lines, unlike the automation rules. The
    // golden file is the one the 1C layout test uses.
    EXPECT_THAT(log.lines, ElementsAre(SavedLine(), kDone));
    ExpectGolden(Saved(), "sales-book.xls.xml");
}

TEST_F(EndToEndTest, Book1CInBothLayoutsAndSources) {
    for (const auto& [oneC, file] :
         {std::pair{true, "book-1c.xls"}, {false, "book-1c.xls"}, {true, "book-1c.xlsx"}, {true, "book-1c.ods"}}) {
        SCOPED_TRACE(std::string(oneC ? "1С " : "general ") + file);
        fs::remove_all(out / kName);
        entries.layout = oneC ? Layout::OneC : Layout::General;
        const ConversionResult r = Run(kData + file);
        // Stops the whole test, remaining variants included, because the attribute checks below
        // need a saved file.
        ASSERT_EQ(r.outcome, ConversionOutcome::Saved) << testing::PrintToString(log.lines);
        if (oneC)
            EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 6", SavedLine(), kDone));
        else
            EXPECT_THAT(log.lines, ElementsAre(SavedLine(), kDone));
        const std::string xml = SavedUtf8();
        EXPECT_THAT(xml, HasSubstr("НомДокПдтвОпл=\"501\" ДатаДокПдтвОпл=\"11.01.2024\""));
        EXPECT_THAT(xml, HasSubstr("НомДокПдтвОпл=\"502\" ДатаДокПдтвОпл=\"12.01.2024\""));
        EXPECT_THAT(xml, HasSubstr("НомСчФПрод=\"102\" ДатаСчФПрод=\"16.01.2024\""));  // two-digit year widened
        // A 12-digit ИНН is written as СведИП, without a КПП. A 10-digit one goes into СведЮЛ
        // together with its КПП, as the xlwt test checks.
        EXPECT_THAT(xml, HasSubstr("<СведИП ИННФЛ=\"500100732259\"/>"));
        EXPECT_THAT(xml, HasSubstr("<СвПос>"));
        EXPECT_THAT(xml, HasSubstr("<КодВидТовар>8471300000</КодВидТовар>"));
        EXPECT_THAT(xml, HasSubstr("РегНомПросл=\"10702070/150124/0001234\" ОКЕИ=\"796\" КолТовПросл=\"4\""));
        EXPECT_THAT(xml, HasSubstr("НомИспрСчФ=\"1\" ДатаИспрСчФ=\"25.03.2024\""));
        EXPECT_THAT(xml, HasSubstr("СтоимПродСФ10=\"500.45\" СумНДССФ10=\"50.05\""));
        EXPECT_THAT(xml, HasSubstr("СтПродБезНДС20=\"5000\""));
    }
}

// Data type 1 changes both the file name, NO_NDS.91 instead of NO_NDS.9, and the element names
// inside. The file is therefore looked up by its own name, as Saved() reads only kName.
TEST_F(EndToEndTest, AdditionalSheetWithCorrection) {
    entries.dataType = 1;
    entries.corrNumber = "1";
    Run(kData + "book-1c.xls");
    const fs::path file = out / ("NO_NDS.91_7701_7702_7701234567770101001_20240401_" + kGuid + ".xml");
    ASSERT_TRUE(fs::exists(file)) << testing::PrintToString(log.lines);
    const std::string xml = DecodeWindows1251(ReadFile(file));
    EXPECT_THAT(xml, HasSubstr("<Документ Индекс=\"0000091\" НомКорр=\"1\" ПризнСвед91=\"0\">"));
    // The same 5000 that the book's main form carries in СтПродБезНДС20, here under the additional
    // sheet's attribute.
    EXPECT_THAT(xml, HasSubstr("<КнигаПродДЛ СтПродВсП1Р9_20=\"5000\""));
    EXPECT_THAT(xml, HasSubstr("<КнПродДЛСтр НомерПор=\"6\""));
}

TEST_F(EndToEndTest, CurrentDataModeSavesTheHeaderOnly) {
    entries.lastActual = true;
    entries.corrNumber = "2";
    const ConversionResult r = Run(kData + "book-1c.xls");
    EXPECT_EQ(r.outcome, ConversionOutcome::Saved);
    // The rows are still read and counted, although none of them reaches the file.
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 6", SavedLine(), kDone));
    const std::string xml = SavedUtf8();
    // The "/>" right after the attribute matters: the element closes at once, so it has no book
    // inside.
    EXPECT_THAT(xml, HasSubstr("ПризнСвед9=\"1\"/>"));
    EXPECT_THAT(xml, testing::Not(HasSubstr("КнигаПрод")));
}

TEST_F(EndToEndTest, ErrorLimitAndForceMode) {
    // Each of the 110 rows has three errors (short goods code, impossible payment date, short
    // ИНН). That makes 330, enough to pass the limit of 300.
    Run(kData + "many-errors.xls");
    const std::string limit = "Достигнуто максимально допустимое во время формирования количество ошибок: 300.";
    // Exactly one: the limit is announced once and not again for the rows after it.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), limit), 1);
    EXPECT_THAT(std::vector<std::string>(log.lines.end() - 3, log.lines.end()), ElementsAre(limit, kNotFormed, kDone));
    EXPECT_EQ(Files(), 0u);

    // Force mode lifts the limit. The absence of the limit line and the presence of an error for
    // №110 together show that the run went through to the last row.
    entries.force = true;
    const ConversionResult r = Run(kData + "many-errors.xls");
    EXPECT_EQ(r.outcome, ConversionOutcome::Saved);
    // Only the first five lines are compared, because the error lines of the rows follow them.
    EXPECT_THAT(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 5),
                ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 110",
                            "Формирование XML-файла в любом случае (при наличии ошибок) включено!"));
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), limit), 0);
    EXPECT_THAT(log.lines, Contains(testing::StartsWith("№110: ")));
    EXPECT_THAT(std::vector<std::string>(log.lines.end() - 2, log.lines.end()), ElementsAre(SavedLine(), kDone));
}

TEST_F(EndToEndTest, DuplicateRowNumbers) {
    const std::string path = kData + "duplicate.xls";
    Run(path);
    // The row count comes before the complaint: under the automation rules the numbering is judged
    // after the rows have been read.
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 3", kDuplicate, NotABook(path)));
    entries.layout = Layout::General;
    const ConversionResult r = Run(path);
    EXPECT_EQ(r.outcome, ConversionOutcome::ReadFailed);
    // The workbook source reports the same two lines without the progress lines before them.
    EXPECT_THAT(log.lines, ElementsAre(kDuplicate, NotABook(path)));
    EXPECT_EQ(Files(), 0u);
}

TEST_F(EndToEndTest, GapInTheNumberingThroughBothSources) {
    const std::string path = kData + "gap.xls";
    // The 10 is not a count of rows, since only three are read. It is 7 plus the rows read, as in
    // the next test, where two rows give 9.
    const std::string gap =
        "В исходном файле имеется разрыв в нумерации графы \"№ п/п\" после строки 10. Исправьте, "
        "пожалуйста и запустите формирование заново.";
    entries.layout = Layout::General;
    Run(path);
    EXPECT_THAT(log.lines, ElementsAre(gap, NotABook(path)));
    entries.layout = Layout::OneC;
    Run(path);
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 3", gap, NotABook(path)));
    EXPECT_EQ(Files(), 0u);
}

// Under the automation rules a row number such as "3." ends the reading, and the run must then
// fail with the gap message. Saving just the two rows before it would lose the rest unnoticed.
TEST_F(EndToEndTest, RowNumberThatIsNotDigitsDoesNotCutTheBookSilently) {
    const std::string path = kData + "row-number-dot.xls";
    Run(path);
    EXPECT_THAT(log.lines,
                ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 2",
                            "В исходном файле имеется разрыв в нумерации графы \"№ п/п\" после строки 9. Исправьте, "
                            "пожалуйста и запустите формирование заново.",
                            NotABook(path)));
    // Our own reader takes any non-empty row number, "3." included.
    entries.layout = Layout::General;
    EXPECT_EQ(Run(path).outcome, ConversionOutcome::Saved);
    // Row 4 stands after the "3.", so finding it proves that the reading went on past that row.
    EXPECT_THAT(SavedUtf8(), HasSubstr("НомерПор=\"4\""));
}

TEST_F(EndToEndTest, NoCompleteHeader) {
    // A full header has 27 columns, as in kColumns. Neither candidate row reaches that, so the
    // filling line is never logged.
    const std::string path = kData + "no-header.xls";
    Run(path);
    // A candidate row holds "1" to "3"; the row number 1 below starts another.
    EXPECT_THAT(log.lines, ElementsAre(kWait, "Столбцов заголовка: 3", "Столбцов заголовка: 1", NotABook(path)));
    entries.layout = Layout::General;
    Run(path);
    EXPECT_THAT(log.lines, ElementsAre(NotABook(path)));
}

// In the general layout the extension .xls leads to the reader for that format, which cannot open
// an .xlsx package. The next test converts the same file in the 1C layout. The user gets the
// general message in a box, while the actual reason goes to the log only.
TEST_F(EndToEndTest, RenamedXlsxGivenToTheGeneralLayoutFailsToOpen) {
    const std::string path = kData + "xlsx-renamed.xls";
    entries.layout = Layout::General;
    const ConversionResult r = Run(path);
    EXPECT_EQ(r.outcome, ConversionOutcome::ReadFailed);
    // Asserted before shown[0] is read, which would be out of range if no box had appeared.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, "Внимание");
    EXPECT_EQ(prompts.shown[0].text,
              "Невозможно открыть файл \"" + path + "\".\r\nВозможно он используется или открыт в другой программе.");
    EXPECT_THAT(
        log.lines,
        ElementsAre("Причина: это книга Excel 2007 и новее (.xlsx) с расширением .xls; переименуйте файл в .xlsx",
                    NotABook(path)));
    EXPECT_EQ(Files(), 0u);
}

TEST_F(EndToEndTest, AutomationRulesChooseTheReaderByContentNotName) {
    // An .xlsx named .xls in the 1С layout is read as the package it is.
    EXPECT_EQ(Run(kData + "xlsx-renamed.xls").outcome, ConversionOutcome::Saved) << testing::PrintToString(log.lines);
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 6", SavedLine(), kDone));
    // An .xls named .xlsx: the general layout takes the automation rules (and
    // ";") for the name, and the .xls reader for the content.
    fs::remove(out / kName);
    const fs::path xlsNamedXlsx = out.parent_path() / ("quill-e2e-" + std::to_string(::getpid()) + "-book.xlsx");
    fs::copy_file(kData + "book-pairs-xlwt.xls", xlsNamedXlsx, fs::copy_options::overwrite_existing);
    entries.layout = Layout::General;
    const ConversionResult r = Run(xlsNamedXlsx.string());
    // Removed straight after the run, before the checks, because the copy lies outside the folder
    // that TearDown deletes.
    fs::remove(xlsNamedXlsx);
    EXPECT_EQ(r.outcome, ConversionOutcome::Saved) << testing::PrintToString(log.lines);
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 3", SavedLine(), kDone));
    EXPECT_THAT(SavedUtf8(), HasSubstr("НомСчФПрод=\"201\" ДатаСчФПрод=\"01.02.2024\""));
}

TEST_F(EndToEndTest, XlwtBookWithDateCellsInTheGeneralLayout) {
    entries.layout = Layout::General;
    entries.numDateDivider = ";";
    ASSERT_EQ(Run(kData + "book-pairs-xlwt.xls").outcome, ConversionOutcome::Saved)
        << testing::PrintToString(log.lines);
    const std::string xml = SavedUtf8();
    EXPECT_THAT(xml, HasSubstr("НомСчФПрод=\"202\" ДатаСчФПрод=\"02.02.2024\""));
    EXPECT_THAT(xml, HasSubstr("НомДокПдтвОпл=\"703\" ДатаДокПдтвОпл=\"13.02.2024\""));
    // The figures agree with each other: 20 % of 2057.5 is 411.5, and both add up to 2469. Amounts
    // are written without trailing zeros.
    EXPECT_THAT(xml, HasSubstr("СтоимПродСФ=\"2469\" СтоимПродСФ20=\"2057.5\" СумНДССФ20=\"411.5\""));
    EXPECT_THAT(xml, HasSubstr("<СведЮЛ ИННЮЛ=\"7810654321\" КПП=\"781001001\"/>"));
}

TEST_F(EndToEndTest, OpenpyxlBookInTheGeneralLayout) {
    entries.layout = Layout::General;
    ASSERT_EQ(Run(kData + "book-pairs-openpyxl.xlsx").outcome, ConversionOutcome::Saved)
        << testing::PrintToString(log.lines);
    // Despite the general layout the log has the automation lines, because the name ends in .xlsx.
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 3", SavedLine(), kDone));
    const std::string xml = SavedUtf8();
    EXPECT_THAT(xml, HasSubstr("НомСчФПрод=\"302\" ДатаСчФПрод=\"02.03.2024\" СтоимПродСФ=\"1200.5\" "
                               "СтоимПродОсв=\"1200.5\""));
    EXPECT_THAT(xml, HasSubstr("<СведИП ИННФЛ=\"500100732259\"/>"));
    EXPECT_THAT(xml, HasSubstr("СтПродОсвВсКПр=\"3601.5\""));
}

TEST_F(EndToEndTest, OdsOfTheOpenpyxlBookGivesTheSameFileInTheGeneralLayout) {
    entries.layout = Layout::General;
    ASSERT_EQ(Run(kData + "book-pairs-openpyxl.xlsx").outcome, ConversionOutcome::Saved);
    // Taken before the file is deleted. Comparing the two runs byte for byte works only because
    // Run gives both the same date and GUID.
    const std::string fromXlsx = Saved();
    fs::remove(out / kName);
    ASSERT_EQ(Run(kData + "book-pairs-lo.ods").outcome, ConversionOutcome::Saved) << testing::PrintToString(log.lines);
    EXPECT_THAT(log.lines, ElementsAre(kWait, kColumns, kFilling, "Строк прочитано: 3", SavedLine(), kDone));
    EXPECT_EQ(Saved(), fromXlsx);
}

// An empty КПП is refused before the source file is touched: even the waiting line is absent from
// the log. The result names the field at fault.
TEST_F(EndToEndTest, InputCheckFailureWritesNothing) {
    entries.sellerKpp = "";
    const ConversionResult r = Run(kData + "book-1c.xls");
    EXPECT_EQ(r.outcome, ConversionOutcome::InputRejected);
    // Keeps the next line from dereferencing an empty failure.
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->field, EntryField::SellerKpp);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(Files(), 0u);
}

}  // namespace
}  // namespace quill
