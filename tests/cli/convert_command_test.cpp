// quillbook-cli convert called as a library: exit statuses, the log on the
// output stream (each replaced line printed once), message boxes and
// input-check messages on the error stream, the saved file, and the options
// refused beyond the limits of the window's fields, the sheet chosen with
// --sheet and the password of an encrypted book read by --password-stdin.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

    // Runs convert with the arguments and `input` as standard input; the
    // company's codes are added unless `company` is false.
    int Run(std::vector<std::string> args, bool company = true, const std::string& input = {}) {
        // First, so that an option given in `args` wins.
        if (company)
            args.insert(args.begin(), {"--inn", "7701234567", "--kpp", "770101001", "--mri", "7701", "--ifns", "7702"});
        std::ostringstream o, e;
        std::istringstream in(input);
        status = RunConvert(args, o, e, in);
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
    // The one saved file's bytes (its ИНН digits read the same in windows-1251).
    std::string Saved() const {
        const auto files = Files();
        if (files.size() != 1) return {};
        std::ifstream in(files[0], std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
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
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("Строк прочитано", 0) == 0; }), 1);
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
        {"--bogus"}, {"--type", "weekly"}, {"--totals", "1;2;3;4;5;6;7;8;9"}, {"--force=yes"}, {"--inn"},
        {"--sheet"}, {"--sheet", ""},      {"--password-stdin=secret"},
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
        {{"--corr", "-1"},
         "--corr: номер корректировки - целое число от 0 / the correction number is an integer "
         "of at least 0: -1"},
        {{"--corr", "1x"},
         "--corr: номер корректировки - целое число от 0 / the correction number is an integer "
         "of at least 0: 1x"},
        {{"--corr", "1000"}, "--corr: не более 3 символов / at most 3 characters"},
        {{"--inn", "77012345678901"}, "--inn: не более 12 символов / at most 12 characters"},
        {{"--kpp", "7701010010"}, "--kpp: не более 9 символов / at most 9 characters"},
        {{"--mri", "77011"}, "--mri: не более 4 символов / at most 4 characters"},
        {{"--ifns", "770211"}, "--ifns: не более 4 символов / at most 4 characters"},
        {{"--divider", std::string(31, '-')}, "--divider: не более 30 символов / at most 30 characters"},
        {{"--use-book", "--totals", "1;2;3;4;5;6;7;1234567890.123"},
         "--totals (8): не более 12 символов / at most 12 characters"},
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

// two-sheets.*: "Sales" holds three rows of the buyer 7810654321,
// "Книга продаж" two rows of 500100732259. Each writer's book, read by the
// .xls reader (general layout) and the .xlsx and .ods loaders.
TEST_F(ConvertCommandTest, SheetChosenByIndexOrName) {
    const std::string sales = "7810654321", book = "500100732259";
    struct Case {
        std::string sheet;  // empty: no --sheet
        std::string buyer;  // empty: the book has no such sheet
    };
    const std::vector<Case> cases = {
        {"", sales}, {"0", sales},  {"1", book},   {"Sales", sales}, {"Книга продаж", book},
        {"2", ""},   {"Лист3", ""}, {"sales", ""}, {"-1", ""},
    };
    for (const std::string file : {"two-sheets.xls", "two-sheets.xlsx", "two-sheets.ods"}) {
        for (const Case& c : cases) {
            const std::string what = file + " --sheet \"" + c.sheet + "\"";
            std::vector<std::string> args = {kData + file, "--out", xml, "--layout", "general", "--divider", ";"};
            if (!c.sheet.empty()) args.insert(args.end(), {"--sheet", c.sheet});
            if (c.buyer.empty()) {
                EXPECT_EQ(Run(args), 2) << what;
                EXPECT_EQ(err, "quillbook-cli convert: --sheet: В книге нет листа \"" + c.sheet +
                                   "\" (имя листа или номер с 0). Листы книги: 0 «Sales», 1 «Книга продаж»\n"
                                   "quillbook-cli convert --help: справка / help\n")
                    << what;
                EXPECT_EQ(out, "") << what;  // nothing read
                EXPECT_TRUE(Files().empty()) << what;
                continue;
            }
            EXPECT_EQ(Run(args), 0) << what << "\n" << out << err;
            const std::string saved = Saved();
            EXPECT_THAT(saved, HasSubstr(c.buyer)) << what;
            EXPECT_THAT(saved, testing::Not(HasSubstr(c.buyer == sales ? book : sales))) << what;
            Clean();
        }
    }
}

// book-1c-encrypted.xls is book-1c.xls saved by LibreOffice with the
// password "пароль" (RC4): with it the book converts as the plain one does;
// without it, or with a wrong one, the run ends in the failed-open lines.
TEST_F(ConvertCommandTest, EncryptedBookWithThePasswordFromStdin) {
    const std::string book = kData + "book-1c-encrypted.xls";
    for (const bool general : {false, true}) {
        std::vector<std::string> args = {book, "--out", xml, "--password-stdin"};
        if (general) args.insert(args.end(), {"--layout", "general"});
        EXPECT_EQ(Run(args, true, "пароль\r\n"), 0) << out << err;
        EXPECT_EQ(Files().size(), 1u);
        EXPECT_EQ(err, "");
        Clean();
    }
    ASSERT_EQ(Run({book, "--out", xml, "--password-stdin"}, true, "пароль\n"), 0);
    const std::string encrypted = out.substr(0, out.find("XML файл сохранен"));
    Clean();
    ASSERT_EQ(Run({kData + "book-1c.xls", "--out", xml}), 0);
    EXPECT_EQ(encrypted, out.substr(0, out.find("XML файл сохранен")));
    Clean();

    const std::string box = "Внимание: Невозможно открыть файл \"" + book +
                            "\".\nВозможно он используется или открыт в другой программе.\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{}, ""},                            // no password given
        {{"--password-stdin"}, "Пароль\n"},  // wrong (the case counts)
        {{"--password-stdin"}, ""},          // an empty standard input
        {{"--password-stdin", "--layout", "general"}, "wrong\n"},
    };
    for (const auto& [extra, input] : refused) {
        std::vector<std::string> args = {book, "--out", xml};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(Run(args, true, input), 1) << input;
        EXPECT_EQ(err, box);
        EXPECT_THAT(Lines(out),
                    testing::ElementsAre("Причина: файл защищён паролем",
                                         "В файле \"" + book +
                                             "\" не содержится Книга продаж, для нее не определены заголовки столбцов "
                                             "или имеются другие ошибки."));
        EXPECT_TRUE(Files().empty());
    }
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
