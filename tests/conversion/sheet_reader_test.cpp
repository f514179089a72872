// Sheet reading over an in-memory cell source: the header search with its
// ranges, merged header areas, data rows, joins, the duplicate and gap checks,
// log lines and progress of the two kinds of source.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "conversion/sheet_reader.h"
#include "conversion/stopping_progress.h"

namespace quill {
namespace {

using testing::ElementsAre;

class FakeSource : public CellSource {
public:
    explicit FakeSource(CellSourceKind kind) : kind_(kind) {}
    CellSourceKind Kind() const override { return kind_; }
    void Open(const std::string& path) override {
        openedPath = path;
        if (failOpen) throw std::runtime_error("cannot open");
    }
    std::string CellText(int row, int column) override {
        auto it = cells.find({row, column});
        return it == cells.end() ? std::string() : it->second;
    }
    std::string DataText(int row, int column) override {
        auto it = data.find({row, column});
        return it == data.end() ? CellText(row, column) : it->second;
    }
    bool IsMerged(int row, int column) override { return merged.count({row, column}) > 0; }
    void Close() override { ++closed; }

    // The 27 numbers from column c of row r, one per column, with an optional
    // gap of `spacing` - 1 empty columns between them.
    void Header(int r, int c, int spacing = 1) {
        int x = c;
        for (const auto& name : XMLFieldNames()) {
            cells[{r, x}] = name;
            x += spacing;
        }
    }
    void Set(int r, int c, const std::string& text) { cells[{r, c}] = text; }

    std::map<std::pair<int, int>, std::string> cells, data;
    std::set<std::pair<int, int>> merged;
    bool failOpen = false;
    std::string openedPath;
    int closed = 0;

private:
    CellSourceKind kind_;
};

// A source read on two threads: its maps are only looked up meanwhile. It
// may ask to stop when the value of one row is read.
class SharedFakeSource : public FakeSource {
public:
    using FakeSource::FakeSource;
    std::string_view SharedDataText(int row, int column, uint32_t&, std::string& buffer) override {
        if (row == stopAtRow && stop) stop->request_stop();
        buffer = DataText(row, column);
        return buffer;
    }
    bool SharedReading() const override { return true; }
    void PrepareSharedReading(int firstRow, int endRow) override {
        firstRow_ = firstRow;
        endRow_ = endRow;
    }
    // A column none of whose cells in the rows to be read is set holds no values.
    bool ColumnMayHoldValues(int column) override {
        const auto inColumn = [&](const auto& cell) {
            return cell.first.second == column && cell.first.first >= firstRow_ && cell.first.first < endRow_;
        };
        return std::any_of(cells.begin(), cells.end(), inColumn) || std::any_of(data.begin(), data.end(), inColumn);
    }

    int stopAtRow = -1;
    std::stop_source* stop = nullptr;

private:
    int firstRow_ = 0, endRow_ = 0;
};

class SheetReaderTest : public testing::Test {
protected:
    SheetReaderTest() { InitXMLFields(fields); }
    bool Read(FakeSource& source) { return ReadSheet(source, " book.xls ", fields, context); }

    TXMLFields fields;
    RecordingLog log;
    RecordingProgress progress;
    RecordingPrompts prompts;
    RunContext context{log, progress, prompts, {}, {}, {}};
};

// A header "1".."23" with "3" merged over two columns, and two data rows.
// `base` is 0 for the workbook source and 1 for the automation source.
void MergedBook(FakeSource& s, int base) {
    const int r = base + 2, c = base + 1;
    int x = c;
    for (const auto& name : XMLFieldNames()) {
        s.Set(r, x, name);
        if (name == "3") {
            s.merged.insert({r, x});
            s.merged.insert({r, x + 1});
            ++x;
        }
        ++x;
    }
    s.Set(r + 1, c, "1");
    s.Set(r + 1, c + 2, "123");
    s.Set(r + 1, c + 3, "01.02.2021");
    s.Set(r + 2, c, "2");
    s.Set(r + 2, c + 2, " 124 ");
}

TEST_F(SheetReaderTest, WorkbookSourceReadsMergedHeaderAndLeavesOutEmptyParts) {
    FakeSource s(CellSourceKind::Workbook);
    MergedBook(s, 0);
    ASSERT_TRUE(Read(s));
    EXPECT_EQ(s.openedPath, "book.xls");
    EXPECT_EQ(s.closed, 1);
    EXPECT_THAT(fields[xfNo].Columns, ElementsAre(1));
    EXPECT_THAT(fields[xfInvoice].Columns, ElementsAre(3, 4));
    EXPECT_THAT(fields[xfCodeTov].Columns, ElementsAre(5));
    // An empty piece is not joined: "124;" would fail the number and date checks.
    EXPECT_THAT(fields[xfInvoice].StrValues, ElementsAre("123;01.02.2021", "124"));
    EXPECT_THAT(fields[xfNo].StrValues, ElementsAre("1", "2"));
    for (const auto& f : fields) EXPECT_EQ(f.StrValues.size(), 2u) << f.FieldName;
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(progress.positions.empty());
}

TEST_F(SheetReaderTest, AutomationSourceLeavesOutEmptyPartsAndLogsProgress) {
    FakeSource s(CellSourceKind::Automation);
    MergedBook(s, 1);
    ASSERT_TRUE(Read(s));
    EXPECT_THAT(fields[xfInvoice].Columns, ElementsAre(4, 5));
    EXPECT_THAT(fields[xfInvoice].StrValues, ElementsAre("123;01.02.2021", "124"));
    EXPECT_THAT(log.lines, ElementsAre("Пожалуйста, подождите... чтение файла", "Столбцов заголовка: 27",
                                       "Заполнение данными...", "Строк прочитано: 2"));
    EXPECT_EQ(progress.max, 27);
    ASSERT_EQ(progress.positions.size(), 27u);
    EXPECT_EQ(progress.positions.front(), 0);
    EXPECT_EQ(progress.positions.back(), 27);
}

TEST_F(SheetReaderTest, MergedAreaStopsAtTextOrUnmergedCellAndAtColumn100) {
    FakeSource s(CellSourceKind::Workbook);
    s.Header(0, 0, 3);                            // numbers at 0, 3, 6 ...
    s.merged = {{0, 3}, {0, 4}, {0, 5}, {0, 6}};  // "2" merged on; "3" has text
    s.Set(1, 0, "1");
    ASSERT_TRUE(Read(s));
    EXPECT_THAT(fields[xfOperCode].Columns, ElementsAre(3, 4, 5));
    EXPECT_THAT(fields[xfInvoice].Columns, ElementsAre(6));

    FakeSource far(CellSourceKind::Workbook);
    far.Header(0, 90, 1);
    for (int y = 91; y <= 120; ++y) far.merged.insert({0, y});
    for (int y = 92; y <= 120; ++y) far.cells.erase({0, y});
    // Entry "2" at 91 is merged to the right; only columns up to 100 join it,
    // and the numbers after it are not found where the area was.
    InitXMLFields(fields);
    EXPECT_FALSE(ReadSheet(far, "x", fields, context));
    EXPECT_THAT(fields[xfOperCode].Columns, ElementsAre(91, 92, 93, 94, 95, 96, 97, 98, 99, 100));
}

TEST_F(SheetReaderTest, SearchRangesDifferBetweenSources) {
    struct Case {
        CellSourceKind kind;
        int row, column;
        bool found;
    };
    const Case cases[] = {
        {CellSourceKind::Automation, 30, 10, true},  {CellSourceKind::Automation, 31, 1, false},
        {CellSourceKind::Automation, 1, 11, false},  {CellSourceKind::Workbook, 30, 10, true},
        {CellSourceKind::Workbook, 1000, 250, true}, {CellSourceKind::Workbook, 1001, 0, false},
        {CellSourceKind::Workbook, 0, 251, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        FakeSource s(c.kind);
        s.Header(c.row, c.column, 10);  // numbers up to 260 columns right of "1"
        s.Set(c.row + 1, c.column, "1");
        InitXMLFields(fields);
        EXPECT_EQ(ReadSheet(s, "x", fields, context), c.found);
        EXPECT_EQ(s.closed, 1);
    }
}

TEST_F(SheetReaderTest, NumbersMustLieWithin300ColumnsOfTheFirst) {
    FakeSource s(CellSourceKind::Workbook);
    s.Header(0, 0, 11);  // "23" lands at column 286
    s.Set(1, 0, "1");
    EXPECT_TRUE(Read(s));
    FakeSource t(CellSourceKind::Workbook);
    t.Header(0, 0, 12);  // "23" lands at column 312
    t.Set(1, 0, "1");
    InitXMLFields(fields);
    EXPECT_FALSE(Read(t));
}

TEST_F(SheetReaderTest, IncompleteCandidateThenCompleteHeaderBelow) {
    FakeSource s(CellSourceKind::Workbook);
    s.Set(0, 0, "1");
    s.Set(0, 1, "2");
    s.Set(0, 2, "3");
    s.Header(3, 2, 2);
    s.Set(4, 2, "1");
    ASSERT_TRUE(Read(s));
    EXPECT_THAT(fields[xfOperCode].Columns, ElementsAre(4));
    EXPECT_THAT(fields[xfStoimTov].Columns, ElementsAre(54));
}

TEST_F(SheetReaderTest, HeaderMatchDependsOnSource) {
    // "3A" with a Latin A and "Графа 15" match only with the digits-only rule.
    for (auto kind : {CellSourceKind::Automation, CellSourceKind::Workbook}) {
        FakeSource s(kind);
        s.Header(1, 1);
        s.Set(1, 4, "3A");
        s.Set(1, 18, "Графа 15");
        s.Set(1, 11, " 10 ");
        s.Set(2, 1, "1");
        InitXMLFields(fields);
        EXPECT_EQ(ReadSheet(s, "x", fields, context), kind == CellSourceKind::Automation);
    }
}

TEST_F(SheetReaderTest, DuplicateRowNumbersStopTheRead) {
    FakeSource s(CellSourceKind::Workbook);
    s.Header(0, 0);
    s.Set(1, 0, "1");
    s.Set(2, 0, "2");
    s.Set(3, 0, "2");
    s.Set(4, 0, "3");
    EXPECT_FALSE(Read(s));
    EXPECT_THAT(log.lines, ElementsAre("В исходном файле имеются строчки с одинаковым номером. Исправьте, "
                                       "пожалуйста, и запустите формирование заново."));
    // The numbering is checked before any value is read.
    EXPECT_TRUE(fields[xfNo].StrValues.empty());
    EXPECT_EQ(s.closed, 1);
}

TEST_F(SheetReaderTest, GapInNumberingIsReportedWithTheSheetRow) {
    FakeSource s(CellSourceKind::Workbook);
    s.Header(1, 0);
    for (int i = 1; i <= 10; ++i) s.Set(1 + i, 0, std::to_string(i));  // sheet rows 3..12
    s.Set(19, 0, "11");                                                // sheet row 20
    EXPECT_FALSE(Read(s));
    EXPECT_THAT(log.lines, ElementsAre("В исходном файле имеется разрыв в нумерации графы \"№ п/п\" после строки "
                                       "12. Исправьте, пожалуйста и запустите формирование заново."));
    // A row number within 1000 rows counts; a cell further down does not.
    FakeSource t(CellSourceKind::Workbook);
    t.Header(0, 0);
    t.Set(1, 0, "1");
    t.Set(1002, 0, "Итого");
    InitXMLFields(fields);
    log.lines.clear();
    EXPECT_TRUE(Read(t));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SheetReaderTest, AutomationStopsAtRowNumberThatIsNotDigitsAndReportsRowsCutOff) {
    FakeSource s(CellSourceKind::Automation);
    s.Header(1, 1);
    s.Set(2, 1, "1");
    s.Set(3, 1, "2");
    s.Set(4, 1, "3.");  // ends the data rows
    s.Set(5, 1, "4");
    EXPECT_FALSE(Read(s));
    EXPECT_EQ(fields[xfNo].StrValues.size(), 2u);
    EXPECT_EQ(log.lines.back(),
              "В исходном файле имеется разрыв в нумерации графы \"№ п/п\" после строки 3. Исправьте, пожалуйста и "
              "запустите формирование заново.");

    // Totals and signatures below the table are not rows.
    FakeSource t(CellSourceKind::Automation);
    t.Header(1, 1);
    t.Set(2, 1, "1");
    t.Set(3, 1, "5а");
    t.Set(5, 1, "Всего");
    t.Set(7, 1, "12.");
    InitXMLFields(fields);
    log.lines.clear();
    EXPECT_TRUE(Read(t));
    EXPECT_THAT(fields[xfNo].StrValues, ElementsAre("1"));
    EXPECT_EQ(log.lines.back(), "Строк прочитано: 1");
}

TEST_F(SheetReaderTest, WorkbookSourceTotalsRowEndsTheDataAndLinesBelowAreNoGap) {
    FakeSource s(CellSourceKind::Workbook);
    s.Header(0, 0);
    s.Set(1, 0, "1");
    s.Set(2, 0, "2.");  // the workbook source reads this row number as it is
    s.Set(3, 0, " Всего ");
    s.Set(6, 0, "Главный бухгалтер ________ Иванова И.И.");
    s.Set(8, 0, "Дата 31.03.2024");
    ASSERT_TRUE(Read(s));
    EXPECT_THAT(fields[xfNo].StrValues, ElementsAre("1", "2."));
    EXPECT_TRUE(log.lines.empty());

    // A row number below the totals row still means rows were cut off.
    for (const char* number : {"3", " 4 ", "5."}) {
        FakeSource t(CellSourceKind::Workbook);
        t.Header(0, 0);
        t.Set(1, 0, "1");
        t.Set(2, 0, "Итого:");
        t.Set(4, 0, number);
        InitXMLFields(fields);
        log.lines.clear();
        EXPECT_FALSE(Read(t)) << number;
        EXPECT_THAT(log.lines, ElementsAre("В исходном файле имеется разрыв в нумерации графы \"№ п/п\" после "
                                           "строки 2. Исправьте, пожалуйста и запустите формирование заново."));
    }
}

TEST_F(SheetReaderTest, OpeningFailureShowsTheBox) {
    FakeSource s(CellSourceKind::Automation);
    s.failOpen = true;
    EXPECT_FALSE(Read(s));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, "Внимание");
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(prompts.shown[0].text,
              "Невозможно открыть файл \"book.xls\".\r\nВозможно он используется или открыт в другой программе.");
    // The box is the same for every failure; the log line after it says which.
    EXPECT_EQ(log.lines, std::vector<std::string>{"Причина: файл не найден"});
    EXPECT_EQ(s.closed, 1);
}

TEST_F(SheetReaderTest, NoHeaderOrNoDataRow) {
    FakeSource empty(CellSourceKind::Automation);
    EXPECT_FALSE(Read(empty));
    EXPECT_THAT(log.lines, ElementsAre("Пожалуйста, подождите... чтение файла"));

    FakeSource headerOnly(CellSourceKind::Workbook);
    headerOnly.Header(0, 0);
    InitXMLFields(fields);
    EXPECT_FALSE(Read(headerOnly));
    EXPECT_TRUE(fields[xfNo].StrValues.empty());
}

TEST_F(SheetReaderTest, DataTextIsUsedForValuesAndCellTextForRowNumbers) {
    FakeSource s(CellSourceKind::Workbook);
    s.Header(0, 0);
    s.Set(1, 0, "1");
    s.data[{1, 0}] = "1,0";
    s.Set(1, 15, "1 000,00");
    s.data[{1, 15}] = "1000";
    ASSERT_TRUE(Read(s));
    EXPECT_THAT(fields[xfNo].StrValues, ElementsAre("1,0"));
    EXPECT_THAT(fields[xfSumSF20].StrValues, ElementsAre("1000"));
}

// A stop is seen in the header search at every row and in the data rows every
// so many rows: the reading ends there with RunCancelled.
TEST_F(SheetReaderTest, StopInTheHeaderSearchOrTheDataRows) {
    FakeSource s(CellSourceKind::Workbook);
    s.Header(500, 0);
    for (int r = 501; r <= 3500; ++r) s.Set(r, 0, std::to_string(r - 500));
    {
        std::stop_source source;
        StoppingProgress stopping(source, RunPhase::SearchingHeader, 0);
        RunContext stopped{log, stopping, prompts, source.get_token(), {}, {}};
        EXPECT_THROW(ReadSheet(s, "x", fields, stopped), RunCancelled);
        EXPECT_TRUE(fields[xfNo].Columns.empty());
        EXPECT_EQ(s.closed, 1);
    }
    InitXMLFields(fields);
    {
        std::stop_source source;
        StoppingProgress stopping(source, RunPhase::FillingData, 0);
        RunContext stopped{log, stopping, prompts, source.get_token(), {}, {}};
        EXPECT_THROW(ReadSheet(s, "x", fields, stopped), RunCancelled);
        EXPECT_FALSE(fields[xfNo].Columns.empty());
        EXPECT_LT(fields[xfNo].StrValues.size(), 3000u);
        EXPECT_EQ(s.closed, 2);
    }
    InitXMLFields(fields);
    EXPECT_TRUE(ReadSheet(s, "x", fields, context));
    EXPECT_EQ(fields[xfNo].StrValues.size(), 3000u);
}

// A long book read on two threads gives the values that one thread reads,
// joins included, in row order; a stop while the values are read ends it.
TEST_F(SheetReaderTest, LongBookReadOnTwoThreadsAsOnOne) {
    constexpr int kRows = 3 * 4096 + 17;
    const auto fill = [](FakeSource& s) {
        MergedBook(s, 0);  // "3" over columns 3 and 4
        s.Set(5, 3, "");   // row 3 of the merged book: written below
        for (int r = 3; r < 3 + kRows; ++r) {
            s.Set(r, 1, std::to_string(r - 2));
            s.Set(r, 3, " " + std::to_string(r * 7) + " ");
            if (r % 3) s.Set(r, 4, std::to_string(10 + r % 18) + ".02.2021");
            if (r % 5 == 0) s.data[{r, 5}] = "код " + std::to_string(r);
        }
    };
    FakeSource one(CellSourceKind::Workbook);
    SharedFakeSource two(CellSourceKind::Workbook);
    fill(one);
    fill(two);
    ASSERT_TRUE(Read(one));
    const TXMLFields byOne = fields;
    InitXMLFields(fields);
    ASSERT_TRUE(Read(two));
    for (size_t i = 0; i < fields.size(); ++i) {
        ASSERT_EQ(fields[i].StrValues.size(), static_cast<size_t>(kRows)) << fields[i].FieldName;
        EXPECT_TRUE(std::equal(fields[i].StrValues.begin(), fields[i].StrValues.end(), byOne[i].StrValues.begin()))
            << fields[i].FieldName;
    }
    EXPECT_EQ(fields[xfNo].StrValues[kRows - 1], std::to_string(kRows));
    EXPECT_EQ(fields[xfInvoice].StrValues[9000], std::to_string(9003 * 7));  // 9003 % 3 == 0: one piece
    EXPECT_EQ(fields[xfInvoice].StrValues[9001], "63028;14.02.2021");
    EXPECT_EQ(fields[xfCodeTov].StrValues[9002], "код 9005");
    EXPECT_EQ(fields[xfCodeTov].StrValues[9003], "");

    std::stop_source stop;
    two.stop = &stop;
    two.stopAtRow = 2 * 4096 + 100;
    RunContext stopped{log, progress, prompts, stop.get_token(), {}, {}};
    InitXMLFields(fields);
    EXPECT_THROW(ReadSheet(two, "x", fields, stopped), RunCancelled);
    EXPECT_EQ(two.closed, 2);
}

}  // namespace
}  // namespace quill
