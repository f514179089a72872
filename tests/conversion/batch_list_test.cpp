// The list of a batch conversion: columns by the header in any order, quoted
// fields, defaults, paths from the list's folder, and the refusals with lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "conversion/batch_list.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

// Writes a list to a real file, has ReadBatchList turn it into one entry per book, and compares
// fields, defaults and line numbers; a bad list must end in EBatchListError. The folder lives from
// SetUp to TearDown of each test, and Write replaces the previous list there, so one test can try
// many.
class BatchListTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quill-batch-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(dir / "list.csv", std::ios::binary) << text;
        return (dir / "list.csv").string();
    }
    fs::path dir;
};

TEST(BatchLine, FieldsAndQuotes) {
    EXPECT_THAT(SplitBatchLine("a;b;;c"), ElementsAre("a", "b", "", "c"));
    // Inside quotes a semicolon is data, spaces stay, and a doubled quote stands for one, so the
    // last field reads x"y.
    EXPECT_THAT(SplitBatchLine("\"a;b\";\" от \";\"x\"\"y\""), ElementsAre("a;b", " от ", "x\"y"));
}

TEST_F(BatchListTest, ColumnsByTheHeaderWithDefaults) {
    // The header opens with a UTF-8 byte order mark and spells IFNS in capitals; neither may keep
    // the column from being found.
    const auto books = ReadBatchList(Write("\xEF\xBB\xBFIFNS;file;inn;kpp;mri;type;layout;divider;corr;force\r\n"
                                           "7702;book.xls;7701234567;770101001;7701;additional;general;\";\";2;1\r\n"
                                           "\r\n"
                                           "7703;/abs/other.xlsx;500100732259;;7701\r\n"),
                                     "/out");
    ASSERT_EQ(books.size(), 2u);
    const ConversionEntries& a = books[0].Entries;
    EXPECT_EQ(books[0].Line, 2u);
    EXPECT_EQ(a.sourcePath, (dir / "book.xls").string());  // from the list's folder
    EXPECT_EQ(a.sellerInn, "7701234567");
    EXPECT_EQ(a.ifnsCode, "7702");
    EXPECT_EQ(a.targetFolder, "/out");
    EXPECT_EQ(a.dataType, 1);
    EXPECT_EQ(a.layout, Layout::General);
    EXPECT_EQ(a.numDateDivider, ";");
    EXPECT_EQ(a.corrNumber, "2");
    EXPECT_TRUE(a.force);
    const ConversionEntries& b = books[1].Entries;
    // The blank third line gives no book but still counts. This row stops after five of the ten
    // columns, so type, layout, divider, corr and force take their defaults, and its empty kpp is
    // accepted.
    EXPECT_EQ(books[1].Line, 4u);
    EXPECT_EQ(b.sourcePath, "/abs/other.xlsx");
    EXPECT_EQ(b.dataType, 0);
    EXPECT_EQ(b.layout, Layout::OneC);
    EXPECT_EQ(b.numDateDivider, "от");
    EXPECT_EQ(b.corrNumber, "0");
    EXPECT_FALSE(b.force);
}

TEST_F(BatchListTest, RefusalsNameTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "пуст"},
        {"file;inn;kpp;mri\n", "строка 1: нет столбца \"ifns\""},
        {"file;inn;kpp;mri;ifns;color\n", "строка 1: неизвестный столбец \"color\""},
        {"file;inn;kpp;mri;ifns;inn\n", "столбец \"inn\" повторяется"},
        {"file;inn;kpp;mri;ifns\na;1;2;3;4;5\n", "строка 2: полей больше"},
        {"file;inn;kpp;mri;ifns;type\na;1;2;3;4;book9\n", "строка 2: type"},
        {"file;inn;kpp;mri;ifns\n;1;2;3;4\n", "строка 2: не указан файл"},
    };
    // A row with more fields than the header is refused (six against five), though the test above
    // accepts a shorter one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ReadBatchList(Write(c.text), "/out");
            ADD_FAILURE() << "no error";
        } catch (const EBatchListError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    EXPECT_THROW(ReadBatchList((dir / "missing.csv").string(), "/out"), EBatchListError);
}

}  // namespace
}  // namespace quill
