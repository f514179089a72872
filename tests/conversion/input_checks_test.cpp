// The input checks of the conversion command, in their order, and the
// options filled from the entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "conversion/input_checks.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Where the window shows a failed check: its tab and the widget it focuses.
std::string WindowPlace(EntryField field) {
    // The default answer "?" makes a field without a known place differ from every expected text,
    // so it fails a comparison and cannot pass unseen.
    switch (field) {
    case EntryField::SellerInn: return "sheetMain/eINN";
    case EntryField::SellerKpp: return "sheetMain/eKPP";
    case EntryField::MriCode: return "sheetMain/eMRI";
    case EntryField::IfnsCode: return "sheetMain/eIFNS";
    case EntryField::SourcePath: return "sheetMain/btn1";
    case EntryField::TargetFolder: return "sheetMain/edtXML2";
    case EntryField::NumDateDivider: return "sheetSettings/eNumDateSFDivider";
    default: return "?";
    }
}

// The fixture starts from entries that pass every check, so a test breaks one entry and sees the
// answer of that check alone. The framework builds a new fixture for each test, so changes to e_
// last only within one test; loops over cases have to restore e_ themselves.
class InputChecksTest : public testing::Test {
protected:
    void SetUp() override {
        // The process number in the name keeps test processes that run at the same time out of
        // each other's folder, which TearDown removes whole.
        dir_ = fs::temp_directory_path() / ("quill-checks-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        book_ = (dir_ / "book.xls").string();
        // The source file has to exist for the checks to pass, but one letter is enough: its
        // content is no workbook and the entries still count as valid. The temporary stream closes
        // at the end of the statement, so the file is on disk before any check.
        std::ofstream(book_) << "x";
        // Ten digits make the КПП below compulsory. The number and date separator is not set here:
        // the tests rely on the default of ConversionEntries being one that passes.
        e_.sellerInn = "7701234567";
        e_.sellerKpp = "770101001";
        e_.mriCode = "7701";
        e_.ifnsCode = "7702";
        e_.sourcePath = book_;
        e_.targetFolder = dir_.string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // "" when every check passes, else "tab/control: message".
    std::string Check() const {
        // The result is empty when nothing is wrong, and otherwise holds one failure, so a single
        // string can carry the tab, the control and the message in one comparison.
        const auto f = CheckConversionInputs(e_);
        return f ? WindowPlace(f->field) + ": " + f->message : "";
    }

    fs::path dir_;
    std::string book_;
    ConversionEntries e_;
};

TEST_F(InputChecksTest, ValidEntriesPass) { EXPECT_EQ(Check(), ""); }

TEST_F(InputChecksTest, EachCheckWithItsMessageTabAndControl) {
    // The messages of the four codes have this second line after a CR LF; those of the paths and
    // of the separator end without it.
    const std::string forName = "\r\nОн необходим для формирования имени файла";
    struct Case {
        // Lambdas without captures convert to plain function pointers, so each case can carry its
        // own change to the entries.
        void (*change)(ConversionEntries&);
        std::string expected;
    };
    const std::vector<Case> cases = {
        {[](ConversionEntries& e) { e.sellerInn = "  "; }, "sheetMain/eINN: Пожалуйста, укажите ИНН!" + forName},
        {[](ConversionEntries& e) { e.sellerKpp = ""; }, "sheetMain/eKPP: Пожалуйста, укажите КПП!" + forName},
        {[](ConversionEntries& e) { e.mriCode = " "; }, "sheetMain/eMRI: Пожалуйста, укажите код МРИ!" + forName},
        {[](ConversionEntries& e) { e.ifnsCode = ""; }, "sheetMain/eIFNS: Пожалуйста, укажите код ИФНС!" + forName},
        {[](ConversionEntries& e) { e.sourcePath = " "; },
         "sheetMain/btn1: Пожалуйста, укажите путь к файлу-источнику Excel!"},
        {[](ConversionEntries& e) { e.targetFolder = "   "; },
         "sheetMain/edtXML2: Пожалуйста, укажите путь к каталогу назначения!"},
        {[](ConversionEntries& e) { e.numDateDivider = ""; },
         "sheetSettings/eNumDateSFDivider: Пожалуйста, укажите разделитель номер и даты СФ, документа!"},
        {[](ConversionEntries& e) { e.targetFolder += "/missing"; },
         "sheetMain/edtXML2: Каталог назначения не существует!"},
    };
    for (const auto& c : cases) {
        // Each case must start from valid entries again. If the blank ИНН of the first case stayed
        // in e_, every later case would report eINN, as only the first failure is returned.
        ConversionEntries saved = e_;
        c.change(e_);
        EXPECT_EQ(Check(), c.expected);
        e_ = saved;
    }
}

// The codes go into the output file's name: a folder separator there would
// write the file somewhere else than the target directory.
TEST_F(InputChecksTest, CodesThatWouldLeaveTheTargetDirectoryAreRefused) {
    // The text starts with the quotation mark that closes the field's name, so "Поле \"ИНН" + tail
    // gives the whole message.
    const std::string tail = "\" входит в имя файла и не может содержать символы \"/\", \"\\\" и управляющие символы!";
    struct Case {
        void (*change)(ConversionEntries&);
        std::string expected;
    };
    // These values break the digit rules as well, yet the expected message is the one about the
    // file name, so that check has to come before the check of a code's form. The cases cover both
    // slashes and a line feed as the control character.
    const std::vector<Case> cases = {
        {[](ConversionEntries& e) { e.sellerInn = "../../x"; }, "sheetMain/eINN: Поле \"ИНН" + tail},
        {[](ConversionEntries& e) { e.sellerKpp = "77\\01"; }, "sheetMain/eKPP: Поле \"КПП" + tail},
        {[](ConversionEntries& e) { e.mriCode = "77/01"; }, "sheetMain/eMRI: Поле \"код МРИ" + tail},
        {[](ConversionEntries& e) { e.ifnsCode = "77\n01"; }, "sheetMain/eIFNS: Поле \"код ИФНС" + tail},
    };
    for (const auto& c : cases) {
        ConversionEntries saved = e_;
        c.change(e_);
        EXPECT_EQ(Check(), c.expected);
        e_ = saved;
    }
}

TEST_F(InputChecksTest, KppNotNeededForTwelveCharacterInnAsTyped) {
    // An empty КПП passes beside 12 characters and is reported again once the ИНН is back to 10
    // digits.
    e_.sellerKpp = "";
    e_.sellerInn = "770123456789";
    EXPECT_EQ(Check(), "");
    e_.sellerInn = "7701234567";
    EXPECT_NE(Check().find("/eKPP:"), std::string::npos);
    // Twelve characters that are not twelve digits are no ИНН at all.
    e_.sellerInn = "7701234567  ";
    // The two spaces bring the typed length to 12. Had the text been trimmed first, it would be a
    // valid ИНН of 10 digits and the empty КПП would be reported in its place.
    EXPECT_NE(Check().find("/eINN: ИНН должен состоять"), std::string::npos);
}

// The codes' forms, which the file's name and the tax office need: each
// case with the message and the entry it concerns.
TEST_F(InputChecksTest, FormsOfTheCompanysCodes) {
    const std::string inn =
        "sheetMain/eINN: ИНН должен состоять из 10 цифр (организация) или 12 цифр (индивидуальный предприниматель)!";
    const std::string kpp =
        "sheetMain/eKPP: КПП должен состоять из 9 символов: 4 цифры, 2 цифры или заглавные латинские буквы, 3 цифры!";
    const std::string mri = "sheetMain/eMRI: Код МРИ должен состоять из 4 цифр!";
    const std::string ifns = "sheetMain/eIFNS: Код ИФНС должен состоять из 4 цифр!";
    // Each row sets all four codes, while the paths and the separator stay valid from SetUp, so
    // the codes alone decide the outcome. An empty expected text means that the row passes.
    const struct {
        const char* inn;
        const char* kpp;
        const char* mri;
        const char* ifns;
        std::string expected;
    } cases[] = {
        {"77O1234567", "770101001", "7701", "7702", inn},  // a letter O among the digits
        {"770123456", "770101001", "7701", "7702", inn},
        {"77012345678", "", "7701", "7702", inn},  // 11 digits: the length, not "укажите КПП"
        {"7701 23", "770101001", "7701", "7702", inn},
        {"7701234567", "77010100X", "7701", "7702", kpp},
        {"7701234567", "77010100", "7701", "7702", kpp},
        {"7701234567", "7701ab001", "7701", "7702", kpp},
        {"7701234567", "7701AB001", "7701", "7702", ""},  // capital Latin letters in places 5-6
        {"770123456789", "", "7701", "7702", ""},
        {"770123456789", "77010100X", "7701", "7702", kpp},  // a КПП given is checked too
        {"7701234567", "770101001", "77", "7702", mri},
        {"7701234567", "770101001", "7701", "ABCD", ifns},
        {"7701234567", "770101001", "77011", "7702", mri},
    };
    for (const auto& c : cases) {
        ConversionEntries saved = e_;
        e_.sellerInn = c.inn;
        e_.sellerKpp = c.kpp;
        e_.mriCode = c.mri;
        e_.ifnsCode = c.ifns;
        // The codes are printed on a failure because the rows have no names of their own.
        EXPECT_EQ(Check(), c.expected) << c.inn << " " << c.kpp << " " << c.mri << " " << c.ifns;
        e_ = saved;
    }
}

TEST_F(InputChecksTest, SourcePathIsTestedAsTyped) {
    // Only the test for a blank entry ignores spaces; the search for the file uses the text as it
    // is. So "book.xls " is not found although "book.xls" exists, and the message quotes the path
    // with its space.
    e_.sourcePath = book_ + " ";
    EXPECT_EQ(Check(), "sheetMain/btn1: Указанный файл-источник \"" + book_ + " \" не существует!");
    e_.sourcePath = dir_.string();  // a directory is not a file
    EXPECT_NE(Check().find("не существует!"), std::string::npos);
}

TEST_F(InputChecksTest, OrderOfLaterChecks) {
    // The separator check (8) comes before the directory check (9); a
    // separator of spaces passes.
    e_.targetFolder = (dir_ / "missing").string();
    // Two entries are wrong now, the folder and the separator, and the message tells which check
    // ran first.
    e_.numDateDivider = "";
    EXPECT_NE(Check().find("разделитель"), std::string::npos);
    // Spaces count as a separator, unlike in the codes and paths, where they count as blank. With
    // this check passed, the missing folder comes to light.
    e_.numDateDivider = "  ";
    EXPECT_EQ(Check(), "sheetMain/edtXML2: Каталог назначения не существует!");
    // The first failing check wins.
    e_.sellerInn = "";
    // The ИНН, the source path and the folder are all wrong at this point, and the ИНН is the one
    // reported.
    e_.sourcePath = "";
    EXPECT_NE(Check().find("/eINN:"), std::string::npos);
}

TEST(OptionsFromEntries, CopiesAsTypedAndTrimsTheTotals) {
    // These entries would not pass the checks, with a leading space in the ИНН for one: filling
    // the options neither checks nor corrects them.
    ConversionEntries e;
    e.sellerInn = " 7701234567";
    e.sourcePath = " a.xls";
    e.numDateDivider = " от ";
    e.dataType = 1;
    e.layout = Layout::General;
    e.force = true;
    e.useAdditionalTotals = true;
    e.corrNumber = "2";
    // The totals are the exception to copying as typed: " 1 " becomes "1" and "8 " becomes "8".
    // Looking at the first and the last of the eight would show a shifted or shortened list.
    e.additionalTotals = {" 1 ", "2", "", "", "", "", "", "8 "};
    const ConversionOptions o = OptionsFromEntries(e);
    EXPECT_EQ(o.Inn, " 7701234567");
    EXPECT_EQ(o.SourcePath, " a.xls");
    EXPECT_EQ(o.NumDateDivider, " от ");
    EXPECT_EQ(o.DataType, 1);
    EXPECT_FALSE(o.Layout1C);
    EXPECT_TRUE(o.FormWithErrors);
    EXPECT_TRUE(o.UseBook);
    EXPECT_EQ(o.CorrNumText, "2");
    EXPECT_EQ(o.AddTotals[0], "1");
    EXPECT_EQ(o.AddTotals[7], "8");
}

}  // namespace
}  // namespace quill
