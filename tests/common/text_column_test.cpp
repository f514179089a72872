// The column of texts: each text back as stored, empty ones included, and
// the last one replaced in place.
#include "common/text_column.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(TextColumn, KeepsEachTextAndItsOrder) {
    TextColumn column;
    EXPECT_TRUE(column.empty());
    const std::string longText(5000, 'x');
    for (std::string_view t : {std::string_view("1"), std::string_view(""), std::string_view("Счет № 5 от 01.02.2024"),
                               std::string_view(longText), std::string_view("")})
        column.push_back(t);
    ASSERT_EQ(column.size(), 5u);
    EXPECT_EQ(column[0], "1");
    EXPECT_EQ(column[1], "");
    EXPECT_EQ(column[2], "Счет № 5 от 01.02.2024");
    EXPECT_EQ(column[3], longText);
    EXPECT_EQ(column.back(), "");
    EXPECT_THAT(TextColumn({"a", "", "bc"}), testing::ElementsAre("a", "", "bc"));

    column.set_back("abc");
    column.push_back("d");
    EXPECT_THAT(column, testing::ElementsAre("1", "", "Счет № 5 от 01.02.2024", longText, "abc", "d"));
    column.set_back("");
    EXPECT_EQ(column.back(), "");
    EXPECT_EQ(column[4], "abc");
    column.clear();
    EXPECT_TRUE(column.empty());
}

// A column of empty texts keeps no ends until its first text that is not
// empty, which may come by a push or by replacing the last one.
TEST(TextColumn, EmptyTextsBeforeTheFirstOneThatIsNot) {
    TextColumn pushed;
    for (int i = 0; i < 3; ++i) pushed.push_back("");
    ASSERT_EQ(pushed.size(), 3u);
    EXPECT_EQ(pushed[2], "");
    pushed.set_back("");
    pushed.push_back("x");
    pushed.push_back("");
    EXPECT_THAT(pushed, testing::ElementsAre("", "", "", "x", ""));

    TextColumn replaced;
    replaced.push_back("");
    replaced.push_back("");
    replaced.set_back("y");
    replaced.push_back("z");
    EXPECT_THAT(replaced, testing::ElementsAre("", "y", "z"));
    replaced.clear();
    replaced.push_back("");
    EXPECT_THAT(replaced, testing::ElementsAre(""));
}

// A column appended to another reads as the two pushed one after another,
// whichever of them holds only empty texts.
TEST(TextColumn, AppendReadsAsThePushesInTurn) {
    const std::vector<std::vector<std::string>> parts = {{}, {"", ""}, {"a", "", "bcd"}, {"", "Счет"}};
    for (const auto& head : parts) {
        for (const auto& tail : parts) {
            TextColumn joined, pushed, second;
            for (const auto& t : head) joined.push_back(t), pushed.push_back(t);
            for (const auto& t : tail) second.push_back(t), pushed.push_back(t);
            joined.append(second);
            EXPECT_THAT(joined, testing::ElementsAreArray(pushed.begin(), pushed.end()))
                << head.size() << " + " << tail.size();
            joined.push_back("z");
            EXPECT_EQ(joined.back(), "z");
            EXPECT_EQ(joined.size(), head.size() + tail.size() + 1);
        }
    }
}

}  // namespace
}  // namespace quill
