// The validation command: log lines of each verdict, unreadable and malformed files.
#include "validation/validation_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "common/encoding.h"
#include "validation/test_files.h"
#include "validation/xsd_validator.h"

namespace quill {
namespace {

using test::ValidationData;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs ValidateXmlFile on fixture files with a recording log, and checks the returned verdict
// together with the lines left in the log. A completed check leaves two lines: the full path of
// the file, then the success line or the error heading with its details. These constants are the
// fixed parts of those lines, and the tests add the path or the reason to them. A file that cannot
// be read ends in an EXSDError and an empty log instead. The last test covers the helpers that
// take the declared encoding and the data type from the bytes.
const std::string kFileLine = "Файл XML: '";
const std::string kOkLine = "Проверка завершена: ошибок нет!";
const std::string kErrorsLine = "Во время проверки были обнаружены следующие ошибки: ";

// The verdict belongs to the pair of file and data type: book_504_valid.xml is valid with 0 and
// invalid with 1.
struct CommandCase {
    const char* file;
    int dataType;
    bool valid;
};

class ValidationCommand : public ::testing::TestWithParam<CommandCase> {};

// The schema follows the data type and the document's ВерсФорм.
TEST_P(ValidationCommand, WritesTheLogLinesOfTheVerdict) {
    const auto& c = GetParam();
    RecordingLog log;
    // A line of an earlier run must not survive: with it the count below would be 3 instead of 2.
    log.Append("строка прошлого запуска");
    const std::string path = ValidationData(c.file);
    const auto result = ValidateXmlFile(path, c.dataType, log);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], kFileLine + path + "'.");
    if (c.valid) {
        EXPECT_EQ(result, ValidationResult::Valid);
        EXPECT_EQ(log.lines[1], kOkLine);
    } else {
        EXPECT_EQ(result, ValidationResult::Invalid);
        EXPECT_THAT(log.lines[1], StartsWith(kErrorsLine + "Строка "));
    }
}

// Data type 7 accepts the additional_508 file as 1 accepts the 504 one, so the choice is no exact
// match with 1. The last case fails under its own section, by its content and not by the schema
// chosen.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ValidationCommand,
    ::testing::Values(CommandCase{"book_504_valid.xml", 0, true}, CommandCase{"book_504_valid.xml", 1, false},
                      CommandCase{"additional_504_valid.xml", 1, true},
                      CommandCase{"additional_504_valid.xml", 0, false}, CommandCase{"book_508_valid.xml", 0, true},
                      CommandCase{"book_508_valid.xml", 1, false}, CommandCase{"additional_508_valid.xml", 7, true},
                      CommandCase{"additional_508_valid.xml", 0, false},
                      CommandCase{"book_504_line_errors.xml", 0, false}));

// A parse failure is a verdict, not an exception: it comes back as Invalid in the same two-line
// form as a schema error.
TEST(ValidationCommand, MalformedFileIsReportedWithTheParsersReason) {
    RecordingLog log;
    EXPECT_EQ(ValidateXmlFile(ValidationData("malformed.xml"), 0, log), ValidationResult::Invalid);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_THAT(log.lines[1], StartsWith(kErrorsLine + "Строка 4: "));
}

TEST(ValidationCommand, FileWithADtdIsRefused) {
    RecordingLog log;
    EXPECT_EQ(ValidateXmlFile(ValidationData("external_entity.xml"), 0, log), ValidationResult::Invalid);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_THAT(log.lines[1], HasSubstr("DTD"));
}

TEST(ValidationCommand, RunningTwiceGivesTheSameLinesAndWritesNoFile) {
    const auto tempDir = std::filesystem::temp_directory_path();
    // Comparing the .xsd names before and after, instead of expecting none, keeps schema files
    // that were already in the directory from failing the test.
    auto schemaFiles = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tempDir))
            if (entry.path().extension() == ".xsd") names.insert(entry.path().filename().string());
        return names;
    };
    const auto before = schemaFiles();
    RecordingLog first;
    RecordingLog second;
    // A book checked as data type 1 is invalid, so the two runs compare error details and not just
    // the fixed success line.
    ValidateXmlFile(ValidationData("book_508_valid.xml"), 1, first);
    ValidateXmlFile(ValidationData("book_508_valid.xml"), 1, second);
    EXPECT_EQ(first.lines, second.lines);
    EXPECT_EQ(schemaFiles(), before);
}

TEST(ValidationCommand, RelativePathIsLoggedInFull) {
    const auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back right after the call,
    // before the expectations.
    std::filesystem::current_path(std::string(QUILLBOOK_TEST_DATA));
    RecordingLog log;
    const auto result = ValidateXmlFile("./validation/../validation/book_504_valid.xml", 0, log);
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, ValidationResult::Valid);
    EXPECT_THAT(log.lines, ElementsAre(kFileLine + ValidationData("book_504_valid.xml") + "'.", kOkLine));
}

TEST(ValidationCommand, UnreadableFileIsAFailureOfTheCheck) {
    RecordingLog log;
    log.Append("старая строка");
    EXPECT_THROW(ValidateXmlFile(ValidationData("no-such-file.xml"), 0, log), EXSDError);
    // The old line is gone although the call threw, so the log is emptied on the failing way too.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_THROW(ValidateXmlFile(std::string(QUILLBOOK_TEST_DATA) + "/validation", 0, log), EXSDError);
}

TEST(ValidationCommand, FileNotInWindows1251IsAnError) {
    // The valid book re-encoded as UTF-8 with its declaration saying so: the
    // schema accepts it, the tax service would not.
    std::string text = DecodeWindows1251(test::ReadBytes(ValidationData("book_508_valid.xml")));
    const std::string declared = "encoding=\"windows-1251\"";
    ASSERT_NE(text.find(declared), std::string::npos);
    text.replace(text.find(declared), declared.size(), "encoding=\"UTF-8\"");
    const auto path = std::filesystem::temp_directory_path() / ("quill-utf8-" + std::to_string(::getpid()) + ".xml");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is validated.
    std::ofstream(path, std::ios::binary) << text;
    RecordingLog log;
    const auto result = ValidateXmlFile(path.string(), 0, log);
    std::filesystem::remove(path);
    EXPECT_EQ(result, ValidationResult::Invalid);
    // The reason has no line number, because it concerns the file as a whole.
    EXPECT_THAT(log.lines, ElementsAre(kFileLine + path.string() + "'.",
                                       kErrorsLine + "Файл должен быть в кодировке windows-1251"));
}

TEST(ValidationCommand, EncodingDeclarationAndDataTypeOfAFile) {
    EXPECT_TRUE(DeclaresWindows1251("<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>"));
    EXPECT_TRUE(DeclaresWindows1251("<?xml version='1.0' encoding = 'WINDOWS-1251'?><a/>"));
    // An encoding attribute on an element does not count, it has to stand in the XML declaration.
    EXPECT_FALSE(DeclaresWindows1251("<?xml version=\"1.0\"?><a encoding=\"windows-1251\"/>"));
    EXPECT_FALSE(DeclaresWindows1251("<a/>"));
    // A UTF-8 byte order mark in front makes the answer false, whatever the declaration says.
    EXPECT_FALSE(DeclaresWindows1251("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
    EXPECT_EQ(DataTypeOfXml(test::ReadBytes(ValidationData("book_508_valid.xml"))), 0);
    EXPECT_EQ(DataTypeOfXml(test::ReadBytes(ValidationData("additional_508_valid.xml"))), 1);
    EXPECT_EQ(DataTypeOfXml(test::ReadBytes(ValidationData("additional_504_valid.xml"))), 1);
    EXPECT_EQ(DataTypeOfXml("<Документ Индекс=\"0000091\"/>"), 1);
}

}  // namespace
}  // namespace quill
