// Whole runs seen through their findings: where each row error stands
// (both cell sources, merged columns included), the extra checks' warnings
// with a book that triggers each and rows that must not, the file unchanged
// by them, the diagnosis line, and validation after saving.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/report_log.h"
#include "conversion/conversion_run.h"
#include "conversion/test_company.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

const std::string kData = QUILLBOOK_TEST_DATA "/conversion/";
const std::string kGuid = "6F9619FF-8B86-D011-B42D-00CF4FC964FF";
const std::string kName = "NO_NDS.9_7701_7702_7701234567770101001_20240401_" + kGuid + ".xml";

// "row|cell|column|field|severity" of a record, for compact expectations.
std::string Where(const MessageRecord& r) {
    return r.rowNumberText + "|" + r.cell + "|" + r.column + "|" + r.field + "|" + SeverityText(r.severity);
}

class FindingsTest : public testing::Test {
protected:
    void SetUp() override {
        out = test::FreshFolder("findings");
        entries = test::CompanyEntries(out);
    }
    void TearDown() override { fs::remove_all(out); }

    ConversionResult Run(const std::string& book) {
        entries.sourcePath = kData + book;
        lines.lines.clear();
        RunContext context{report, progress, prompts, {}, [] { return std::string("20240401"); }, [] { return kGuid; }};
        return RunConversion(entries, fields, context);
    }
    // The general layout of the xlwt books: our own reader, ";" joins the pairs.
    void General() {
        entries.layout = Layout::General;
        entries.numDateDivider = ";";
    }
    std::vector<std::string> Records(MessageSeverity severity) const {
        std::vector<std::string> out;
        for (const auto& r : report.Records())
            if (r.severity == severity) out.push_back(Where(r));
        return out;
    }
    std::string Saved() const {
        std::ifstream in(out / kName, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path out;
    ConversionEntries entries;
    TXMLFields fields;
    RecordingLog lines;
    ReportingLog report{lines};
    NullProgress progress;
    RecordingPrompts prompts;
};

TEST_F(FindingsTest, RowErrorsThroughTheAutomationSource) {
    // Every row: a goods code too short (3а), a payment date that does not
    // exist (11), a buyer's ИНН of 5 digits (8). The header stands in sheet
    // row 7 (as python3-xlrd reads the book too), so row №1 is sheet row 8.
    Run("many-errors.xls");
    const auto& r = report.Records();
    ASSERT_GE(r.size(), 3u);
    EXPECT_THAT(
        Records(MessageSeverity::Error),
        testing::IsSupersetOf({"1|D8|3а|Код вида товара|error", "1|M8|11|Дата документа, подтверждающего оплату|error",
                               "1|J8|8|ИНН покупателя|error", "2|D9|3а|Код вида товара|error"}));
    // The log line is the record's message, unchanged.
    EXPECT_EQ(r[0].message, "№1: Строка \"1\" не соответствует формату \"4-10\"  (ошибка в номере кода вида товара)");
    EXPECT_EQ(r[0].sheet, "Книга продаж");
    EXPECT_EQ(r[0].attribute, "КодВидТовар");
}

TEST_F(FindingsTest, RowErrorsInTheSecondCellOfMergedPairsThroughOurOwnReader) {
    General();
    EXPECT_EQ(Run("pairs-errors.xls").outcome, ConversionOutcome::NotSaved);
    EXPECT_THAT(Records(MessageSeverity::Error),
                ElementsAre("2|D5|3|Дата счета-фактуры продавца|error", "3|O6|8|КПП покупателя|error"));
    EXPECT_EQ(report.Records()[1].message,
              "№3: Строка \"77360100\" не соответствует формату \"=9\"  / КПП организации");
    EXPECT_EQ(report.Records()[0].sheet, "Продажи");

    // Force mode writes the lines without the field's name; the record keeps it.
    entries.force = true;
    const ConversionResult forced = Run("pairs-errors.xls");
    EXPECT_EQ(forced.outcome, ConversionOutcome::Saved);
    EXPECT_EQ(forced.errors, 2);
    EXPECT_THAT(Records(MessageSeverity::Error),
                ElementsAre("2|D5|3|Дата счета-фактуры продавца|error", "3|O6|8|КПП покупателя|error"));
}

TEST_F(FindingsTest, WarningsOfTheExtraChecksAndTheFileUnchanged) {
    General();
    ASSERT_EQ(Run("checks-warnings.xls").outcome, ConversionOutcome::Saved);
    const std::string plain = Saved();
    EXPECT_TRUE(report.Records().empty());
    fs::remove(out / kName);

    entries.extraChecks = true;
    const ConversionResult r = Run("checks-warnings.xls");
    ASSERT_EQ(r.outcome, ConversionOutcome::Saved);
    EXPECT_EQ(Saved(), plain);  // byte for byte
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.warnings, 4);
    EXPECT_THAT(Records(MessageSeverity::Warning),
                ElementsAre("2|N5|8|ИНН покупателя|warning", "2|O5|8|КПП покупателя|warning",
                            "3|AB6|17|Сумма НДС по ставке 20 %|warning", "|AB8|17||warning"));
    std::vector<std::string> warnings;
    for (const auto& line : lines.lines)
        if (line.rfind("Предупреждение: ", 0) == 0) warnings.push_back(line);
    EXPECT_THAT(warnings,
                ElementsAre("Предупреждение: №2, ячейка N5: ИНН покупателя \"7707083894\" не проходит проверку "
                            "контрольных цифр.",
                            "Предупреждение: №2, ячейка O5: КПП покупателя \"7701ab001\" не соответствует шаблону: 4 "
                            "цифры, 2 цифры или заглавные латинские буквы, 3 цифры.",
                            "Предупреждение: №3, ячейки X6 и AB6: НДС 20 % \"250\" отличается от 20 % стоимости "
                            "\"1000\" (200) более чем на 1 рубль.",
                            "Предупреждение: строка \"Всего\", ячейка AB8, графа 17: в книге 850, по строкам 851."));
    // Warnings follow the lines of their row and are summed up before the save line.
    const auto at = [&](const std::string& text) {
        return std::find(lines.lines.begin(), lines.lines.end(), text) - lines.lines.begin();
    };
    EXPECT_LT(at("Предупреждений: 4"), static_cast<long>(lines.lines.size()) - 2);
    EXPECT_EQ(lines.lines[at("Предупреждений: 4") + 1].rfind("XML файл сохранен", 0), 0u);
}

TEST_F(FindingsTest, DiagnosisFollowsTheNotFoundLine) {
    General();
    EXPECT_EQ(Run("diag-old-form.xls").outcome, ConversionOutcome::ReadFailed);
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_THAT(lines.lines[0], HasSubstr("не содержится Книга продаж"));
    EXPECT_EQ(lines.lines[1], "Найдена строка с номерами граф 1–19 (строка 8): форма до 2021 года?");
    EXPECT_EQ(report.Records().size(), 2u);
}

TEST_F(FindingsTest, ValidationAfterSaving) {
    General();
    entries.validateAfterSave = true;
    const ConversionResult r = Run("book-pairs-xlwt.xls");
    ASSERT_EQ(r.outcome, ConversionOutcome::Saved);
    ASSERT_TRUE(r.schemaValid.has_value());
    EXPECT_TRUE(*r.schemaValid);
    ASSERT_GE(lines.lines.size(), 3u);
    // The run's lines stay; the validation's follow them.
    EXPECT_EQ(lines.lines[lines.lines.size() - 3], "Выполнение завершено!");
    EXPECT_EQ(lines.lines[lines.lines.size() - 2], "Файл XML: '" + (out / kName).string() + "'.");
    EXPECT_EQ(lines.lines.back(), "Проверка завершена: ошибок нет!");

    // A КПП the format's length rule lets through and the schema's pattern
    // refuses: saved, then reported by the validation.
    const ConversionResult refused = Run("checks-warnings.xls");
    ASSERT_EQ(refused.outcome, ConversionOutcome::Saved);
    EXPECT_FALSE(refused.schemaValid.value_or(true));
    EXPECT_THAT(lines.lines.back(), HasSubstr("Элемент «СведЮЛ», атрибут «КПП»: значение «7701ab001» не "
                                              "соответствует шаблону"));
}

}  // namespace
}  // namespace quill
