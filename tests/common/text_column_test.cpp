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

}  // namespace
}  // namespace quill
