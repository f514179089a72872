// A long book's finished lines waiting in an unnamed file: the same bytes as
// a book held in memory, nothing visible in any folder, and every way the
// spill file can fail (no folder takes it, a full disk, a failed read-back).
// A save begun before the lines, which go straight to the file being saved:
// the same bytes, and nothing left behind however it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <tuple>

#include "common/run_context.h"
#include "common/temp_dir.h"
#include "common/unnamed_files.h"
#include "document/sales_book.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing_support::UnnamedFilesIn;

constexpr size_t kNever = std::numeric_limits<size_t>::max();
constexpr size_t kSmallThreshold = 64 << 10;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class Spill : public testing::Test {
protected:

    // A book of some 600 KB of lines, with children and Cyrillic, and its totals.
    static void Fill(TXMLSalesBook& book) {
        FillRows(book, 1, 2500);
        book.WriteSummary({.base20 = "2500000.00", .tax20 = "500000.00"}, 0, false, {});
    }
    static void FillRows(TXMLSalesBook& book, int first, int last) {
        for (int i = first; i <= last; ++i) {
            const std::string no = std::to_string(i);
            book.WriteInvoice({.rowNo = no,
                               .invoiceNo = "СФ-" + no + " «Ромашка» & Co",
                               .invoiceDate = "15.01.2024",
                               .currencyCode = "643",
                               .total = "1200,00",
                               .sums = {.base20 = "1000,00", .tax20 = "200,00"},
                               .operationCodes = i % 3 ? "01" : "01;02"},
                              0);
            if (i % 5 == 0) book.WritePayDoc("п/п " + no, "10.01.2024");
            book.WriteBuyer("7701234567", "770101001", "", 1);
        }
    }

    // The file's bytes from a book that spills once past `threshold`.
    std::string Built(const fs::path& target, size_t threshold) {
        TXMLSalesBook book(log, prompts);
        book.SetSpillThreshold(threshold);
        book.Create(target.string(), 0, false, 0);
        Fill(book);
        return book.SaveToString();
    }

    // The bytes of the book held in memory, as every build must give them.
    std::string Expected(const fs::path& target) { return Built(target, kNever); }

    RecordingLog log;
    RecordingPrompts prompts;
    testing_support::TempDir folder;
    const fs::path dir = folder.path();
};

TEST_F(Spill, TheLinesWaitUnnamedInTheOutputFolderAndSaveTheSameBytes) {
    const fs::path target = dir / "NO_NDS.9_1.xml";
    const std::string expected = Expected(target);
    ASSERT_GT(expected.size(), 8 * kSmallThreshold);

    TXMLSalesBook book(log, prompts);
    book.SetSpillThreshold(kSmallThreshold);
    book.Create(target.string(), 0, false, 0);
    Fill(book);
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(UnnamedFilesIn(dir).size(), 1u) << "the lines went to a file in the output's folder";
    EXPECT_EQ(book.SaveToString(), expected);
    book.Save();
    EXPECT_EQ(ReadBytes(target), expected);
    book.Save();  // a second save reads the lines back again
    EXPECT_EQ(ReadBytes(target), expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
    book.Destroy();
    EXPECT_TRUE(UnnamedFilesIn(dir).empty()) << "released with the document";
}

// Rows written by other documents join a book that spills: the joined
// lines go to its spill file like its own; a document that spilled hands
// its rows over whole.
TEST_F(Spill, RowsWrittenElsewhereJoinASpillingBook) {
    const fs::path target = dir / "NO_NDS.9_1.xml";
    const std::string expected = Expected(target);

    TXMLSalesBook joined(log, prompts);
    joined.SetSpillThreshold(kSmallThreshold);
    joined.Create(target.string(), 0, false, 0);
    for (const auto& [first, last, threshold] : {std::tuple{1, 1200, kNever}, {1201, 2500, kSmallThreshold / 4}}) {
        TXMLSalesBook part(log, prompts);
        part.SetSpillThreshold(threshold);
        part.Create(target.string(), 0, false, 0);
        FillRows(part, first, last);
        joined.AppendWrittenRows(part.TakeWrittenRows());
    }
    EXPECT_EQ(UnnamedFilesIn(dir).size(), 1u) << "the joined book's spill alone";
    joined.WriteSummary({.base20 = "2500000.00", .tax20 = "500000.00"}, 0, false, {});
    EXPECT_EQ(joined.SaveToString(), expected);
}

// The output's folder is missing here, so only the text form is checked: the
// spill goes to the temporary folder, or, where none takes it, the lines stay
// in memory.
TEST_F(Spill, AFolderThatRefusesTheSpillLosesNothing) {
    const fs::path target = dir / "missing" / "book.xml";
    const std::string expected = Expected(target);
    const fs::path temporary = dir / "tmp";
    fs::create_directory(temporary);
    {
        ScopedEnv env("TMPDIR", temporary.string());
        TXMLSalesBook book(log, prompts);
        book.SetSpillThreshold(kSmallThreshold);
        book.Create(target.string(), 0, false, 0);
        Fill(book);
        EXPECT_EQ(UnnamedFilesIn(temporary).size(), 1u);
        EXPECT_TRUE(fs::is_empty(temporary));
        EXPECT_EQ(book.SaveToString(), expected);
    }
    {
        ScopedEnv env("TMPDIR", (dir / "no-tmp").string());
        EXPECT_EQ(Built(target, kSmallThreshold), expected);
    }
}

// A full disk, played by a file size limit in a child process: the spill
// stops where a write fails, and the rest of the lines stay in memory.
TEST_F(Spill, AFailedSpillWriteKeepsTheLinesInMemory) {
    const fs::path target = dir / "book.xml";
    const std::string expected = Expected(target);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 200000;  // takes the first blocks, then fails within one
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TXMLSalesBook book(log, prompts);
        book.SetSpillThreshold(kSmallThreshold);
        book.Create(target.string(), 0, false, 0);
        Fill(book);
        ::_exit(UnnamedFilesIn(dir).size() != 1 ? 2 : book.SaveToString() != expected ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: nothing spilled, 3: other bytes";
}

TEST_F(Spill, AFailedReadBackIsASaveFailureAndLeavesNoFile) {
    const fs::path target = dir / "book.xml";
    TXMLSalesBook book(log, prompts);
    book.SetSpillThreshold(kSmallThreshold);
    book.Create(target.string(), 0, false, 0);
    Fill(book);
    const auto open = UnnamedFilesIn(dir);
    ASSERT_EQ(open.size(), 1u);
    const int fd = ::open(open.front().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1000), 0);
    ::close(fd);
    try {
        book.Save();
        ADD_FAILURE() << "no error";
    } catch (const EXMLSaveError& e) {
        EXPECT_EQ(std::string(e.what()), "Не удалось записать файл \"" + target.string() +
                                             "\": ошибка чтения временного файла (" + std::strerror(EIO) + ")");
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Spill, ACancelledSaveLeavesNoFile) {
    const fs::path target = dir / "book.xml";
    TXMLSalesBook book(log, prompts);
    book.SetSpillThreshold(kSmallThreshold);
    book.Create(target.string(), 0, false, 0);
    Fill(book);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(book.Save(stop.get_token()), RunCancelled);
    EXPECT_TRUE(fs::is_empty(dir));
}

// The totals set ahead (as a conversion does), the save begun, then the lines.
class EarlySave : public Spill {
protected:
    static constexpr RateSums kTotals{.base20 = "2500000.00", .tax20 = "500000.00"};
    void Begin(TXMLSalesBook& book, const fs::path& target, std::stop_token stop = {}) {
        book.Create(target.string(), 0, false, 0);
        book.WriteSummaryAhead(kTotals, 0, false, {});
        ASSERT_TRUE(book.BeginSave(stop));
    }
};

TEST_F(EarlySave, TheLinesGoStraightToTheFileAndSaveTheSameBytes) {
    const fs::path target = dir / "NO_NDS.9_1.xml";
    const std::string expected = Expected(target);
    enum { Own, Joined, Mixed };
    for (const int way : {Own, Joined, Mixed}) {
        SCOPED_TRACE(way == Own ? "rows written by the book" : way == Joined ? "rows joined from other documents"
                                                                             : "the book's own rows around joined ones");
        TXMLSalesBook book(log, prompts);
        book.SetSpillThreshold(kSmallThreshold);
        Begin(book, target);
        const auto join = [&](int first, int last) {
            TXMLSalesBook part(log, prompts);
            part.SetSpillThreshold(kNever);
            part.Create(target.string(), 0, false, 0);
            FillRows(part, first, last);
            book.AppendWrittenRows(part.TakeWrittenRows());
        };
        if (way == Joined) {
            join(1, 1200);
            join(1201, 2500);
        } else if (way == Mixed) {
            FillRows(book, 1, 100);
            join(101, 1200);
            FillRows(book, 1201, 2500);
        } else {
            FillRows(book, 1, 2500);
        }
        book.WriteSummary(kTotals, 0, false, {});
        EXPECT_TRUE(fs::is_empty(dir));
        const auto open = UnnamedFilesIn(dir);
        ASSERT_EQ(open.size(), 1u) << "the file being saved, and no spill file";
        EXPECT_GT(fs::file_size(open.front()), expected.size() / 4) << "the lines were written as they came";
        EXPECT_THROW(book.SaveToString(), std::logic_error) << "the streamed lines are not held";
        book.Save();
        EXPECT_EQ(ReadBytes(target), expected);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
        EXPECT_TRUE(UnnamedFilesIn(dir).empty());
        fs::remove(target);
    }
}

// Until a block of lines has gone to the file, Save writes the whole
// document afresh: a book without lines (an empty-element tag), or one whose
// head changed while its few lines were held.
TEST_F(EarlySave, NothingStreamedYetSavesTheDocumentAsItIs) {
    const fs::path target = dir / "book.xml";
    for (const bool changedHead : {false, true}) {
        SCOPED_TRACE(changedHead ? "head changed" : "no lines");
        const RateSums totals{.base20 = changedHead ? "7.00" : "2500000.00", .tax20 = "500000.00"};
        TXMLSalesBook plain(log, prompts);
        plain.Create(target.string(), 0, false, 0);
        if (changedHead) FillRows(plain, 1, 1);
        plain.WriteSummary(totals, 0, false, {});
        const std::string expected = plain.SaveToString();
        if (!changedHead) {
            ASSERT_NE(expected.find("/>\r\n  </"), std::string::npos) << "an empty book element";
        }

        TXMLSalesBook book(log, prompts);
        Begin(book, target);
        if (changedHead) FillRows(book, 1, 1);
        book.WriteSummary(totals, 0, false, {});
        book.Save();
        EXPECT_EQ(ReadBytes(target), expected);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
        fs::remove(target);
    }
}

// Once lines are in the file, a head that changed after them cannot be
// mended there: the save fails and leaves nothing.
TEST_F(EarlySave, AHeadChangedAfterTheLinesWentFailsTheSave) {
    const fs::path target = dir / "book.xml";
    TXMLSalesBook book(log, prompts);
    Begin(book, target);
    FillRows(book, 1, 2500);
    book.WriteSummary({.base20 = "7.00"}, 0, false, {});
    try {
        book.Save();
        ADD_FAILURE() << "no error";
    } catch (const EXMLSaveError& e) {
        EXPECT_THAT(std::string(e.what()), testing::HasSubstr("внутренняя ошибка"));
    }
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_TRUE(UnnamedFilesIn(dir).empty());
}

TEST_F(EarlySave, ABegunSaveDiscardedOrStoppedLeavesNothing) {
    const fs::path target = dir / "book.xml";
    {
        TXMLSalesBook book(log, prompts);
        Begin(book, target);
        FillRows(book, 1, 2500);
        book.Destroy();
        EXPECT_TRUE(UnnamedFilesIn(dir).empty());
    }
    std::stop_source stop;
    TXMLSalesBook book(log, prompts);
    Begin(book, target, stop.get_token());
    FillRows(book, 1, 1200);
    stop.request_stop();
    FillRows(book, 1201, 2500);
    EXPECT_THROW(book.Save(stop.get_token()), RunCancelled);
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_TRUE(UnnamedFilesIn(dir).empty());
}

}  // namespace
}  // namespace quill
