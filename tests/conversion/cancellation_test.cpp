// Cancelling a conversion through the run's stop token in each phase: the run
// ends with its own outcome and log line, and nothing is saved or left in the
// target folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "conversion/conversion_run.h"
#include "conversion/stopping_progress.h"
#include "conversion/test_company.h"
#include "document/sales_book.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::Not;

// Runs RunConversion on example and test workbooks with a stop token and checks how far the run
// got. The fixture gives each test an empty target folder and company entries, and Run puts the
// path, token, log and prompts together. In the phase tests a StoppingProgress holds the
// stop_source, so the run's own progress reports trigger the stop. The tests then read the
// returned outcome, the log, the phases and the folder. The last test skips the run and passes a
// token straight to TXMLSalesBook::Save.
const std::string kExamples = QUILLBOOK_TEST_DATA "/../../examples/";
const std::string kData = QUILLBOOK_TEST_DATA "/conversion/";

class CancellationTest : public testing::Test {
protected:
    void SetUp() override {
        out = test::FreshFolder("cancel");
        entries = test::CompanyEntries(out);
        // The example books are read with ";" between number and date. Tests on other books must
        // set their own divider.
        entries.numDateDivider = ";";
    }
    void TearDown() override { fs::remove_all(out); }

    // The last two members of the context are left empty, so the saved file's name is not fixed
    // here. Tests look at the folder's contents rather than at one name.
    ConversionResult Run(const std::string& path, ProgressSink& progress, std::stop_token stop) {
        entries.sourcePath = path;
        RunContext context{log, progress, prompts, std::move(stop), {}, {}};
        return RunConversion(entries, fields, context);
    }
    // fs::is_empty throws when the folder is missing, so a run that deleted the target folder
    // would fail the test instead of passing as empty.
    bool TargetEmpty() const { return fs::is_empty(out); }

    fs::path out;
    ConversionEntries entries;
    TXMLFields fields;
    RecordingLog log;
    RecordingPrompts prompts;
};

TEST_F(CancellationTest, EachPhaseOfEachReaderEndsCancelledWithNothingSaved) {
    struct Book {
        std::string path;
        Layout layout;
    };
    const std::vector<Book> books = {
        {kExamples + "sales-book.xls", Layout::OneC},     // automation rules over the .xls reader
        {kExamples + "sales-book.xlsx", Layout::OneC},    // automation rules over the .xlsx loader
        {kExamples + "sales-book.xls", Layout::General},  // the workbook source
    };
    struct Stop {
        RunPhase phase;
        int call;
    };
    const std::vector<Stop> stops = {
        {RunPhase::ReadingFile, 0}, {RunPhase::ReadingFile, 3}, {RunPhase::SearchingHeader, 0},
        {RunPhase::FillingData, 0}, {RunPhase::WritingFile, 0}, {RunPhase::WritingFile, 3},
    };
    // 3 books by 6 stops make 18 runs in one folder with one log. Nothing is cleaned between them,
    // because a file left by one run is itself a failure.
    for (const Book& book : books) {
        for (const Stop& stop : stops) {
            SCOPED_TRACE(book.path + (book.layout == Layout::OneC ? " 1C" : " general") + ", phase " +
                         RunPhaseText(stop.phase) + ", call " + std::to_string(stop.call));
            entries.layout = book.layout;
            // A stop request cannot be withdrawn, so each run needs a new source. A reused one
            // would cancel the next run before it began.
            std::stop_source source;
            StoppingProgress progress(source, stop.phase, stop.call);
            const ConversionResult r = Run(book.path, progress, source.get_token());
            // Guards the other checks: if the phase never reached the given call, no stop was
            // asked for and the case would prove nothing.
            EXPECT_TRUE(source.stop_requested());
            EXPECT_EQ(r.outcome, ConversionOutcome::Cancelled);
            ASSERT_FALSE(log.lines.empty());
            EXPECT_EQ(log.lines.back(), "Выполнение прервано пользователем.");
            EXPECT_THAT(log.lines, Not(Contains("Выполнение завершено!")));
            EXPECT_TRUE(prompts.shown.empty());
            EXPECT_TRUE(TargetEmpty());
            // The run stopped in the phase that asked: no later phase began.
            ASSERT_FALSE(progress.phases.empty());
            EXPECT_EQ(progress.phases.back(), stop.phase);
        }
    }
}

TEST_F(CancellationTest, LoadingReportsProgressFromTheStart) {
    for (const std::string& book : {kExamples + "sales-book.xls", kExamples + "sales-book.xlsx"}) {
        RecordingProgress progress;
        EXPECT_EQ(Run(book, progress, {}).outcome, ConversionOutcome::Saved) << book;
        EXPECT_THAT(progress.phases, testing::ElementsAre(RunPhase::ReadingFile, RunPhase::SearchingHeader,
                                                          RunPhase::FillingData, RunPhase::WritingFile))
            << book;
        // The file name is not fixed in this fixture, so the folder is emptied by listing it
        // before the next book.
        for (const auto& f : fs::directory_iterator(out)) fs::remove(f.path());
    }
}

TEST_F(CancellationTest, StopInTheRowLoopLeavesRowsUnconverted) {
    // 110 rows with errors, forced: the stop after the second progress point
    // of the row loop is seen within the next ten rows.
    entries.force = true;
    // Replaces the ";" set in SetUp, which is meant for the example books.
    entries.numDateDivider = "от";
    std::stop_source source;
    StoppingProgress progress(source, RunPhase::WritingFile, 4);
    const ConversionResult r = Run(kData + "many-errors.xls", progress, source.get_token());
    EXPECT_EQ(r.outcome, ConversionOutcome::Cancelled);
    ASSERT_FALSE(progress.positions.empty());
    // 40 is a loose bound far below the 110 rows, so the test does not depend on the exact row at
    // which the stop is noticed.
    EXPECT_LT(progress.positions.back(), 40);
    EXPECT_TRUE(TargetEmpty());
}

TEST_F(CancellationTest, PhaseTexts) {
    // Compares the characters. EXPECT_EQ on C strings would compare pointers.
    EXPECT_STREQ(RunPhaseText(RunPhase::ReadingFile), "чтение файла");
    EXPECT_STREQ(RunPhaseText(RunPhase::SearchingHeader), "поиск заголовка");
    EXPECT_STREQ(RunPhaseText(RunPhase::FillingData), "заполнение данными");
    EXPECT_STREQ(RunPhaseText(RunPhase::WritingFile), "запись файла");
}

TEST_F(CancellationTest, ASaveAskedToStopWritesNothing) {
    RecordingLog bookLog;
    RecordingPrompts bookPrompts;
    TXMLSalesBook book(bookLog, bookPrompts);
    book.Create((out / "book.xml").string(), 0, false, 0);
    std::stop_source source;
    source.request_stop();
    // The token is already stopped on entry, so Save has to look at it before it creates the file.
    // The empty folder also shows that Create alone writes nothing to disk.
    EXPECT_THROW(book.Save(source.get_token()), RunCancelled);
    EXPECT_TRUE(TargetEmpty());
    // The same book saves normally afterwards, so a cancelled Save must leave its contents usable.
    book.Save();
    EXPECT_TRUE(fs::exists(out / "book.xml"));
}

}  // namespace
}  // namespace quill
