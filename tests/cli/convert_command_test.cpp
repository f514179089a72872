// quillbook-cli convert called as a library: exit statuses, the log on the
// output stream (each replaced line printed once), message boxes and
// input-check messages on the error stream, the saved file, and the options
// refused beyond the limits of the window's fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/commands.h"

namespace quill::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

const std::string kData = QUILLBOOK_TEST_DATA "/conversion/";
const std::string kExamples = QUILLBOOK_TEST_DATA "/../../examples/";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ConvertCommandTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quill-cli-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "xml");
        xml = (dir / "xml").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs convert with the arguments; the company's codes are added unless
    // `company` is false.
    int Run(std::vector<std::string> args, bool company = true) {
        // First, so that an option given in `args` wins.
        if (company)
            args.insert(args.begin(), {"--inn", "7701234567", "--kpp", "770101001", "--mri", "7701", "--ifns", "7702"});
        std::ostringstream o, e;
        status = RunConvert(args, o, e);
        out = o.str();
        err = e.str();
        return status;
    }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> files;
        for (const auto& f : fs::directory_iterator(xml)) files.push_back(f.path());
        return files;
    }
    void Clean() const {
        for (const auto& f : Files()) fs::remove(f);
    }

    fs::path dir;
    std::string xml;
    int status = -1;
    std::string out, err;
};

TEST_F(ConvertCommandTest, HelpIsRussianAndEnglish) {
    EXPECT_EQ(Run({"--help"}, false), 0);
    EXPECT_THAT(out, HasSubstr("Использование: quillbook-cli convert"));
    EXPECT_THAT(out, HasSubstr("Usage: quillbook-cli convert SOURCE"));
    EXPECT_THAT(out, HasSubstr("4 - выполнение прервано"));
    EXPECT_THAT(out, HasSubstr("4 interrupted by"));
}

TEST_F(ConvertCommandTest, ExampleConvertsAndSaysWhereTheFileWent) {
    EXPECT_EQ(Run({kExamples + "sales-book.xls", "--out", xml, "--divider", ";"}), 0);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0].filename().string(), StartsWith("NO_NDS.9_7701_7702_7701234567770101001_"));
    const auto lines = Lines(out);
    EXPECT_THAT(lines, testing::Contains("XML файл сохранен под именем \"" + files[0].string() + "\"."));
    EXPECT_EQ(lines.back(), "Выполнение завершено!");
    // A replaced line is printed once, final.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.rfind("Строк прочитано", 0) == 0; }),
              1);
    EXPECT_THAT(lines, testing::Contains("Строк прочитано: 20"));
    EXPECT_EQ(err, "");
}

TEST_F(ConvertCommandTest, OutcomesAndTheirExitStatuses) {
    EXPECT_EQ(Run({kData + "book-1c.xls"}, false), 2);
    EXPECT_THAT(err, StartsWith("Пожалуйста, укажите ИНН!"));
    EXPECT_EQ(out, "");

    EXPECT_EQ(Run({kData + "book-1c.xls", "--out", (dir / "missing").string()}), 2);
    EXPECT_THAT(Lines(err), testing::Contains("Каталог назначения не существует!"));

    EXPECT_EQ(Run({kData + "many-errors.xls", "--out", xml}), 1);
    EXPECT_THAT(Lines(out), testing::Contains("Во время выполнения обнаружены ошибки! XML файл не сформирован."));
    EXPECT_TRUE(Files().empty());

    EXPECT_EQ(Run({kData + "many-errors.xls", "--out", xml, "--force"}), 5);
    EXPECT_THAT(Lines(out), testing::Contains("Формирование XML-файла в любом случае (при наличии ошибок) включено!"));
    Clean();

    EXPECT_EQ(Run({kData + "duplicate.xls", "--out", xml, "--layout", "general"}), 1);
    EXPECT_THAT(Lines(out), testing::Contains(StartsWith("В исходном файле имеются строчки с одинаковым номером")));

    EXPECT_EQ(Run({kData + "xlsx-renamed.xls", "--out", xml, "--layout", "general"}), 1);
    EXPECT_THAT(Lines(err), testing::Contains("Внимание: Невозможно открыть файл \"" + kData + "xlsx-renamed.xls\"."));

    // An empty correction number is no number: refused before anything is read.
    EXPECT_EQ(Run({kData + "book-1c.xls", "--out", xml, "--corr", ""}), 2);
    EXPECT_THAT(Lines(err), testing::Contains(HasSubstr("--corr: номер корректировки - целое число от 0")));
    EXPECT_TRUE(Files().empty());

    EXPECT_EQ(Run({kData + "book-1c.xls", "--out", xml, "--type", "additional", "--corr", "1", "--totals",
                   "1;2;3;4;5;6;7;8", "--use-book"}),
              0);
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_THAT(Files()[0].filename().string(), StartsWith("NO_NDS.91_"));
}

TEST_F(ConvertCommandTest, BadArgumentsAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--type", "weekly"},
        {"--totals", "1;2;3;4;5;6;7;8;9"},
        {"--force=yes"},
        {"--inn"},
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = {kData + "book-1c.xls", "--out", xml};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(Run(args), 2) << extra.front();
        EXPECT_TRUE(Files().empty());
    }
}

// The limits of the window's fields hold on the command line too: an entry
// beyond them is refused with a message naming the option, before anything
// is read or written.
TEST_F(ConvertCommandTest, EntriesBeyondTheFieldLimitsAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--corr", "-1"}, "--corr: номер корректировки - целое число от 0 / the correction number is an integer "
                           "of at least 0: -1"},
        {{"--corr", "1x"}, "--corr: номер корректировки - целое число от 0 / the correction number is an integer "
                           "of at least 0: 1x"},
        {{"--corr", "1000"}, "--corr: не более 3 символов / at most 3 characters"},
        {{"--inn", "77012345678901"}, "--inn: не более 12 символов / at most 12 characters"},
        {{"--kpp", "7701010010"}, "--kpp: не более 9 символов / at most 9 characters"},
        {{"--mri", "77011"}, "--mri: не более 4 символов / at most 4 characters"},
        {{"--ifns", "770211"}, "--ifns: не более 4 символов / at most 4 characters"},
        {{"--divider", std::string(31, '-')}, "--divider: не более 30 символов / at most 30 characters"},
        {{"--use-book", "--totals", "1;2;3;4;5;6;7;1234567890.123"}, "--totals (8): не более 12 символов / at most 12 characters"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {kData + "book-1c.xls", "--out", xml};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), 2) << c.message;
        EXPECT_THAT(Lines(err), testing::Contains("quillbook-cli convert: " + c.message));
        EXPECT_EQ(out, "");
        EXPECT_TRUE(Files().empty());
    }
    // At the limits the run goes ahead: 12 digits need no КПП, 999 is a
    // correction number.
    EXPECT_EQ(Run({kData + "book-1c.xls", "--out", xml, "--inn", "770123456789", "--kpp", "", "--corr", "999"}), 0)
        << err;
    ASSERT_EQ(Files().size(), 1u);
    Clean();
    // 30 Cyrillic letters are 60 bytes and fit the separator (the book then
    // has no such separator: its errors are found and nothing is saved).
    std::string divider;
    for (int i = 0; i < 30; ++i) divider += "ж";
    EXPECT_EQ(Run({kData + "book-1c.xls", "--out", xml, "--divider", divider}), 1);
    EXPECT_EQ(err, "");
}

TEST(CommandLine, DispatchesByTheFirstArgument) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine({}, out, err), 2);
    EXPECT_THAT(err.str(), HasSubstr("convert"));
    EXPECT_EQ(RunCommandLine({"--help"}, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("validate"));
    EXPECT_EQ(RunCommandLine({"frobnicate"}, out, err), 2);
    EXPECT_THAT(err.str(), HasSubstr("Неизвестная команда / unknown command: frobnicate"));
    std::ostringstream vout, verr;
    EXPECT_EQ(RunCommandLine({"validate", QUILLBOOK_TEST_DATA "/validation/book_508_valid.xml"}, vout, verr), 0);
}

}  // namespace
}  // namespace quill::cli
