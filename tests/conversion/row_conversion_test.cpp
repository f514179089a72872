// Row conversion with the real document: the calls per row, the error limit,
// force mode, current-data mode, progress points, the save decision and the
// outcome lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/encoding.h"
#include "conversion/row_conversion.h"
#include "stopping_progress.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::HasSubstr;

using Row = std::map<TXMLFieldIndex, std::string>;

// A complete valid row with number n.
Row ValidRow(int n) {
    return {{xfNo, std::to_string(n)},
            {xfOperCode, "01"},
            {xfInvoice, std::to_string(100 + n) + " от 15.01.2024"},
            {xfBuyerInnKpp, "7701234567/770101001"},
            {xfSumSF, "1200,00"},
            {xfSumSF20, "1000,00"},
            {xfSumNDSSF20, "200,00"}};
}

class RowConversionTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quill-rows-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        options.TargetDir = dir.string();
        options.MriCode = "7701";
        options.IfnsCode = "7702";
        options.Inn = "7701234567";
        options.Kpp = "770101001";
        options.Layout1C = false;
        InitXMLFields(fields);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Add(const Row& row) {
        for (size_t i = 0; i < fields.size(); ++i) {
            auto it = row.find(static_cast<TXMLFieldIndex>(i));
            fields[i].StrValues.push_back(it == row.end() ? "" : it->second);
        }
    }
    SalesBookResult Convert(bool useAutomation = false) {
        return CreateSalesBook(options, useAutomation, fields, context);
    }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(log.lines.begin(), log.lines.end(), line));
    }
    size_t FilesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
    std::string Saved() const {
        std::ifstream in(dir / "NO_NDS.9_7701_7702_7701234567770101001_20240131_GUID.xml", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return DecodeWindows1251(ss.str());
    }

    fs::path dir;
    ConversionOptions options;
    TXMLFields fields;
    RecordingLog log;
    RecordingProgress progress;
    RecordingPrompts prompts;
    RunContext context{
        log, progress, prompts, {}, [] { return std::string("20240131"); }, [] { return std::string("GUID"); }};
};

const std::string kLimit = "Достигнуто максимально допустимое во время формирования количество ошибок: 300.";
const std::string kNotFormed = "Во время выполнения обнаружены ошибки! XML файл не сформирован.";
const std::string kDone = "Выполнение завершено!";
const std::string kForce = "Формирование XML-файла в любом случае (при наличии ошибок) включено!";

TEST_F(RowConversionTest, ValidRowsAreSavedUnderTheTaxName) {
    Add(ValidRow(1));
    Add(ValidRow(2));
    const SalesBookResult r = Convert();
    const std::string path = (dir / "NO_NDS.9_7701_7702_7701234567770101001_20240131_GUID.xml").string();
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(r.fileName, options.TargetDir + "/NO_NDS.9_7701_7702_7701234567770101001_20240131_GUID.xml");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"XML файл сохранен под именем \"" + r.fileName + "\".", kDone}));
    const std::string xml = Saved();
    EXPECT_THAT(xml, HasSubstr("ИдФайл=\"NO_NDS.9_7701_7702_7701234567770101001_20240131_GUID\""));
    EXPECT_THAT(xml, HasSubstr("НомСчФПрод=\"102\" ДатаСчФПрод=\"15.01.2024\""));
    EXPECT_THAT(xml, HasSubstr("ИННЮЛ=\"7701234567\" КПП=\"770101001\""));
    EXPECT_THAT(xml, HasSubstr("СтПродБезНДС20=\"2000\""));
    EXPECT_EQ(progress.max, 2);
}

TEST_F(RowConversionTest, ProgressPointsEveryTenthRowAndTheLast) {
    for (int n = 1; n <= 10; ++n) Add(ValidRow(n));
    Convert();
    EXPECT_EQ(progress.positions, (std::vector<int64_t>{0, 1, 10}));

    InitXMLFields(fields);
    progress.positions.clear();
    for (int n = 1; n <= 11; ++n) Add(ValidRow(n));
    Row blank = ValidRow(12);
    blank[xfNo] = "";  // WriteInvoice refuses it: no children, no progress
    Add(blank);
    Convert();
    EXPECT_EQ(progress.positions, (std::vector<int64_t>{0, 1, 11}));
    EXPECT_THAT(log.lines, Contains("Не указан номер строки книги продаж"));
}

// A row accepted by WriteInvoice with three child errors: the goods code,
// the payment document's date and the buyer's INN.
Row RowWithThreeErrors(int n) {
    Row row = ValidRow(n);
    row[xfCodeTov] = "1";
    row[xfPayDocs] = "5 от 99.99.2024";
    row[xfBuyerInnKpp] = "12345/770101001";
    return row;
}

TEST_F(RowConversionTest, ErrorLimitStopsRowsButNotTotals) {
    for (int n = 1; n <= 120; ++n) Add(RowWithThreeErrors(n));
    Add(ValidRow(121));
    fields[xfSumSF20].StrValues.set_back("abc");  // the sums still run: their box shows
    const SalesBookResult r = Convert();
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(Count(kLimit), 1);
    const auto limit = std::find(log.lines.begin(), log.lines.end(), kLimit);
    ASSERT_NE(limit, log.lines.begin());
    // Row 101 reaches 302 errors at its payment document; no row after it.
    EXPECT_THAT(*(limit - 1), testing::StartsWith("№101:"));
    EXPECT_THAT(std::vector<std::string>(limit, log.lines.end()), testing::Not(Contains(testing::StartsWith("№102:"))));
    // The totals still ran over every row read: the bad amount of row 121 is reported.
    const std::string sumCaption = "Ошибка подсчета сумм: нечисловое значение!";
    const bool sumReported =
        std::any_of(log.lines.begin(), log.lines.end(), [&](auto& l) { return l.find(sumCaption) != l.npos; }) ||
        std::any_of(prompts.shown.begin(), prompts.shown.end(),
                    [&](auto& p) { return p.text.find(sumCaption) != p.text.npos; });
    EXPECT_TRUE(sumReported);
    EXPECT_EQ(log.lines[log.lines.size() - 2], kNotFormed);
    EXPECT_EQ(log.lines.back(), kDone);
    EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(RowConversionTest, ForceModeConvertsEverythingAndSaves) {
    options.FormWithErrors = true;
    for (int n = 1; n <= 120; ++n) Add(RowWithThreeErrors(n));
    const SalesBookResult r = Convert();
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(log.lines.front(), kForce);
    EXPECT_EQ(Count(kLimit), 0);
    EXPECT_THAT(log.lines, Contains(testing::StartsWith("№120:")));
    EXPECT_EQ(FilesInDir(), 1u);
}

// The totals are summed and the file begun before the lines, yet their
// findings come after the lines' own, the summary's naming the last row, one
// after another and in runs alike; the file holds the lines and the totals.
TEST_F(RowConversionTest, TotalsFindingsFollowTheLinesThoughSummedFirst) {
    options.FormWithErrors = true;
    for (int n = 1; n <= 5; ++n) {
        Row row = n == 2 ? RowWithThreeErrors(n) : ValidRow(n);
        if (n == 1) row[xfSumSF0] = "12345678901234567890";  // a total the format cannot carry
        if (n == 5) row[xfSumSF10] = "abc";   // not a number: a finding of row 5
        Add(row);
    }
    for (const size_t rowRun : {size_t(1000), size_t(2)}) {
        SCOPED_TRACE(rowRun);
        log.lines.clear();
        prompts.shown.clear();
        const SalesBookResult r = CreateSalesBook(options, false, fields, context, nullptr, rowRun);
        ASSERT_TRUE(r.saved);
        const auto at = [&](const std::string& text) {
            return std::find_if(log.lines.begin(), log.lines.end(),
                                [&](const std::string& l) { return l.find(text) != l.npos; }) -
                   log.lines.begin();
        };
        const auto lines = log.lines.size();
        const auto lastLineFinding = lines - 1 - static_cast<size_t>(std::find_if(log.lines.rbegin(), log.lines.rend(),
                                                                   [](const std::string& l) {
                                                                       return l.rfind("№2:", 0) == 0;
                                                                   }) - log.lines.rbegin());
        const auto sum = static_cast<size_t>(at("Ошибка подсчета сумм"));
        const auto summary = static_cast<size_t>(at("E19"));
        const auto saved = static_cast<size_t>(at("XML файл сохранен"));
        ASSERT_LT(summary, lines);
        EXPECT_LT(lastLineFinding, sum);
        EXPECT_LT(sum, summary);
        EXPECT_LT(summary, saved);
        EXPECT_THAT(log.lines[sum], testing::StartsWith("№5:"));
        EXPECT_THAT(log.lines[summary], testing::StartsWith("№5:")) << "the last row converted";
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(r.errors, 5 + 1 + 1) << "the lines', the sum's, the summary's";
        const std::string xml = Saved();
        EXPECT_THAT(xml, HasSubstr("СтПродБезНДС20=\"5000\""));
        EXPECT_THAT(xml, HasSubstr("СтПродБезНДС0=\"1.23456789012346E19\"")) << "written in force mode";
        EXPECT_THAT(xml, HasSubstr("НомерПор=\"5\""));
        EXPECT_THAT(xml, testing::EndsWith("</Файл>\r\n"));
    }
}

TEST_F(RowConversionTest, CurrentDataModeSavesTheHeaderOnly) {
    options.LastActual = true;
    options.CorrNumText = "1";
    Add(ValidRow(1));
    EXPECT_TRUE(Convert().saved);
    EXPECT_EQ(progress.positions, (std::vector<int64_t>{0}));
    const std::string xml = Saved();
    EXPECT_THAT(xml, testing::Not(HasSubstr("КнПродСтр")));
    EXPECT_THAT(xml, testing::Not(HasSubstr("КнигаПрод")));
}

TEST_F(RowConversionTest, CorrectionNumberThatIsNotAnIntegerEndsTheRun) {
    options.CorrNumText = "";
    Add(ValidRow(1));
    EXPECT_THROW(
        try { Convert(); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "'' is not a valid integer value");
            throw;
        },
        std::runtime_error);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(FilesInDir(), 0u);
    EXPECT_EQ(CorrNumFromText("12"), 12);
    EXPECT_EQ(CorrNumFromText("-3"), -3);
    EXPECT_THROW(CorrNumFromText("1a"), std::runtime_error);
    EXPECT_THROW(CorrNumFromText("99999999999"), std::runtime_error);
}

TEST_F(RowConversionTest, CorrectionWithoutTheSeparatorIsReportedNotDropped) {
    // An .xlsx read in the general layout splits at ";": "1 от 25.01.2024"
    // in the correction column must not vanish.
    Row row = ValidRow(1);
    row[xfInvoice] = "5;15.01.2024";
    row[xfInvoiceCorr] = "1 от 25.01.2024";
    Add(row);
    EXPECT_FALSE(Convert(true).saved);
    EXPECT_THAT(log.lines, Contains(HasSubstr("должны быть оба заполнены или оба не заполнены")));
}

TEST_F(RowConversionTest, SeparatorPiecesReachTheDocument) {
    // 1С layout with a separator typed with spaces; a 12-digit buyer; a
    // two-digit year widened; two payment documents; an intermediary.
    options.Layout1C = true;
    options.NumDateDivider = " от ";
    Row row = ValidRow(1);
    row[xfInvoice] = "7 от 15.01.24";
    row[xfBuyerInnKpp] = "770123456789";
    row[xfAgentInnKpp] = "7702345678/770201001";
    row[xfPayDocs] = "1 от 10.01.2024, 2 от 11.01.2024";
    Add(row);
    ASSERT_TRUE(Convert(true).saved) << testing::PrintToString(log.lines);
    const std::string xml = Saved();
    EXPECT_THAT(xml, HasSubstr("НомСчФПрод=\"7\" ДатаСчФПрод=\"15.01.2024\""));
    EXPECT_THAT(xml, HasSubstr("НомДокПдтвОпл=\"1\" ДатаДокПдтвОпл=\"10.01.2024\""));
    EXPECT_THAT(xml, HasSubstr("НомДокПдтвОпл=\"2\" ДатаДокПдтвОпл=\"11.01.2024\""));
    EXPECT_THAT(xml, HasSubstr("ИННФЛ=\"770123456789\""));
    EXPECT_THAT(xml, HasSubstr("ИННЮЛ=\"7702345678\" КПП=\"770201001\""));
}

// Everything a run tells: its log lines and records (with their cells),
// the boxes shown, the outcome and the file's bytes.
struct Outcome {
    std::vector<std::string> lines, records, prompts;
    SalesBookResult result;
    std::string file;
};

class RecordsLog : public RecordingLog {
public:
    void AppendRecord(const MessageRecord& r) override {
        records.push_back(r.rowNumberText + "|" + r.sheet + "|" + r.cell + "|" + r.column + "|" + r.field + "|" +
                          r.attribute + "|" + std::to_string(r.rowIndex));
        Append(r.message);
    }
    std::vector<std::string> records;
};

// Long books are converted in runs of rows on two threads; whatever the run
// length, the outcome is that of converting the rows one after another: the
// order of the findings, the error limit stopping at the same row, the extra
// checks' warnings after each row's lines, the totals, the file.
TEST_F(RowConversionTest, RowsConvertedInRunsGiveTheSameOutcome) {
    // Rows of every kind: valid, with three child errors, without a number,
    // with a date that fails the row, with several payment documents; the
    // buyers' ИНН fail the extra check digit test now and then.
    const auto book = [&](int rows) {
        InitXMLFields(fields);
        for (int n = 1; n <= rows; ++n) {
            Row row = n % 2 == 1 ? RowWithThreeErrors(n) : ValidRow(n);
            if (n % 17 == 0) row[xfNo] = "";
            if (n % 23 == 0) row[xfInvoice] = "9 от 32.01.2024";
            if (n % 7 == 0) row[xfPayDocs] = "1 от 10.01.2024, 2 от 11.13.2024";
            if (n % 3 == 0) row[xfBuyerInnKpp] = "7701234568/770101001";
            Add(row);
        }
        fields[xfSumSF20].StrValues.set_back("abc");
    };
    const auto convert = [&](size_t rowRun) {
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
        RecordsLog records;
        RecordingPrompts shown;
        RunContext run{records, progress, shown, {}, context.dateStamp, context.guidText};
        Outcome o;
        o.result = CreateSalesBook(options, false, fields, run, nullptr, rowRun);
        o.lines = records.lines;
        o.records = records.records;
        for (const auto& p : shown.shown) o.prompts.push_back(p.caption + ": " + p.text);
        if (FilesInDir() == 1) o.file = Saved();
        return o;
    };
    struct Case {
        int rows;
        bool force, checks;
    };
    for (const Case c : {Case{300, false, false}, Case{300, false, true}, Case{300, true, true}, Case{40, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, force " << c.force << ", checks " << c.checks);
        options.FormWithErrors = c.force;
        options.ExtraChecks = c.checks;
        book(c.rows);
        const Outcome one = convert(SIZE_MAX);
        ASSERT_GT(one.records.size(), 10u);
        EXPECT_EQ(std::count(one.lines.begin(), one.lines.end(), kLimit), c.rows == 300 && !c.force ? 1 : 0);
        EXPECT_EQ(one.file.empty(), !c.force);
        if (c.checks) {
            EXPECT_GT(one.result.warnings, 0);
        }
        for (size_t rowRun : {1, 3, 7, 64}) {
            SCOPED_TRACE(testing::Message() << "runs of " << rowRun);
            const Outcome runs = convert(rowRun);
            EXPECT_EQ(runs.lines, one.lines);
            EXPECT_EQ(runs.records, one.records);
            EXPECT_EQ(runs.prompts, one.prompts);
            EXPECT_EQ(runs.result.saved, one.result.saved);
            EXPECT_EQ(runs.result.errors, one.result.errors);
            EXPECT_EQ(runs.result.warnings, one.result.warnings);
            EXPECT_EQ(runs.file, one.file);
        }
    }
}

// A stop requested while rows are converted in runs ends the run as a stop
// between rows does: RunCancelled, and no file.
TEST_F(RowConversionTest, StopWhileConvertingInRuns) {
    for (int n = 1; n <= 500; ++n) Add(ValidRow(n));
    std::stop_source source;
    StoppingProgress stopping(source, RunPhase::WritingFile, 4);
    RunContext run{log, stopping, prompts, source.get_token(), context.dateStamp, context.guidText};
    EXPECT_THROW(CreateSalesBook(options, false, fields, run, nullptr, 16), RunCancelled);
    EXPECT_EQ(FilesInDir(), 0u);
    EXPECT_LT(stopping.positions.back(), 500);
}

}  // namespace
}  // namespace quill
