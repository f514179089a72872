// The input checks of the conversion command, in their order, and the
// options filled from the entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "conversion/input_checks.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

class InputChecksTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quill-checks-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        book_ = (dir_ / "book.xls").string();
        std::ofstream(book_) << "x";
        e_.eINN = "7701234567";
        e_.eKPP = "770101001";
        e_.eMRI = "7701";
        e_.eIFNS = "7702";
        e_.eExcel = book_;
        e_.edtXML2 = dir_.string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // "" when every check passes, else "tab/control: message".
    std::string Check() const {
        const auto f = CheckConversionInputs(e_);
        return f ? f->tab + "/" + f->control + ": " + f->message : "";
    }

    fs::path dir_;
    std::string book_;
    ConversionEntries e_;
};

TEST_F(InputChecksTest, ValidEntriesPass) { EXPECT_EQ(Check(), ""); }

TEST_F(InputChecksTest, EachCheckWithItsMessageTabAndControl) {
    const std::string forName = "\r\nОн необходим для формирования имени файла";
    struct Case {
        void (*change)(ConversionEntries&);
        std::string expected;
    };
    const std::vector<Case> cases = {
        {[](ConversionEntries& e) { e.eINN = "  "; }, "sheetMain/eINN: Пожалуйста, укажите ИНН!" + forName},
        {[](ConversionEntries& e) { e.eKPP = ""; }, "sheetMain/eKPP: Пожалуйста, укажите КПП!" + forName},
        {[](ConversionEntries& e) { e.eMRI = " "; }, "sheetMain/eMRI: Пожалуйста, укажите код МРИ!" + forName},
        {[](ConversionEntries& e) { e.eIFNS = ""; }, "sheetMain/eIFNS: Пожалуйста, укажите код ИФНС!" + forName},
        {[](ConversionEntries& e) { e.eExcel = " "; },
         "sheetMain/btn1: Пожалуйста, укажите путь к файлу-источнику Excel!"},
        {[](ConversionEntries& e) { e.edtXML2 = "   "; },
         "sheetMain/edtXML2: Пожалуйста, укажите путь к каталогу назначения!"},
        {[](ConversionEntries& e) { e.eNumDateSFDivider = ""; },
         "sheetSettings/eNumDateSFDivider: Пожалуйста, укажите разделитель номер и даты СФ, документа!"},
        {[](ConversionEntries& e) { e.edtXML2 += "/missing"; }, "sheetMain/edtXML2: Каталог назначения не существует!"},
    };
    for (const auto& c : cases) {
        ConversionEntries saved = e_;
        c.change(e_);
        EXPECT_EQ(Check(), c.expected);
        e_ = saved;
    }
}

// The codes go into the output file's name: a folder separator there would
// write the file somewhere else than the target directory.
TEST_F(InputChecksTest, CodesThatWouldLeaveTheTargetDirectoryAreRefused) {
    const std::string tail = "\" входит в имя файла и не может содержать символы \"/\", \"\\\" и управляющие символы!";
    struct Case {
        void (*change)(ConversionEntries&);
        std::string expected;
    };
    const std::vector<Case> cases = {
        {[](ConversionEntries& e) { e.eINN = "../../x"; }, "sheetMain/eINN: Поле \"ИНН" + tail},
        {[](ConversionEntries& e) { e.eKPP = "77\\01"; }, "sheetMain/eKPP: Поле \"КПП" + tail},
        {[](ConversionEntries& e) { e.eMRI = "77/01"; }, "sheetMain/eMRI: Поле \"код МРИ" + tail},
        {[](ConversionEntries& e) { e.eIFNS = "77\n01"; }, "sheetMain/eIFNS: Поле \"код ИФНС" + tail},
    };
    for (const auto& c : cases) {
        ConversionEntries saved = e_;
        c.change(e_);
        EXPECT_EQ(Check(), c.expected);
        e_ = saved;
    }
}

TEST_F(InputChecksTest, KppNotNeededForTwelveCharacterInnAsTyped) {
    e_.eKPP = "";
    e_.eINN = "770123456789";
    EXPECT_EQ(Check(), "");
    e_.eINN = "7701234567";
    EXPECT_NE(Check().find("/eKPP:"), std::string::npos);
    // Twelve characters that are not twelve digits are no ИНН at all.
    e_.eINN = "7701234567  ";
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
        e_.eINN = c.inn;
        e_.eKPP = c.kpp;
        e_.eMRI = c.mri;
        e_.eIFNS = c.ifns;
        EXPECT_EQ(Check(), c.expected) << c.inn << " " << c.kpp << " " << c.mri << " " << c.ifns;
        e_ = saved;
    }
}

TEST_F(InputChecksTest, SourcePathIsTestedAsTyped) {
    e_.eExcel = book_ + " ";
    EXPECT_EQ(Check(), "sheetMain/btn1: Указанный файл-источник \"" + book_ + " \" не существует!");
    e_.eExcel = dir_.string();  // a directory is not a file
    EXPECT_NE(Check().find("не существует!"), std::string::npos);
}

TEST_F(InputChecksTest, OrderOfLaterChecks) {
    // The separator check (8) comes before the directory check (9); a
    // separator of spaces passes.
    e_.edtXML2 = (dir_ / "missing").string();
    e_.eNumDateSFDivider = "";
    EXPECT_NE(Check().find("разделитель"), std::string::npos);
    e_.eNumDateSFDivider = "  ";
    EXPECT_EQ(Check(), "sheetMain/edtXML2: Каталог назначения не существует!");
    // The first failing check wins.
    e_.eINN = "";
    e_.eExcel = "";
    EXPECT_NE(Check().find("/eINN:"), std::string::npos);
}

TEST(OptionsFromEntries, CopiesAsTypedAndTrimsTheTotals) {
    ConversionEntries e;
    e.eINN = " 7701234567";
    e.eExcel = " a.xls";
    e.eNumDateSFDivider = " от ";
    e.cbDataType = 1;
    e.rb1C = false;
    e.IsShiftDown = true;
    e.cbAdd = true;
    e.eCorrNo = "2";
    e.eTotals = {" 1 ", "2", "", "", "", "", "", "8 "};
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
