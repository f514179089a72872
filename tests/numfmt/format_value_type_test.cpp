// Format classes and the 1900 serial day rule.
#include "numfmt/value_type.h"

#include <gtest/gtest.h>

#include <string>

namespace quill {
namespace {

using T = BaseValueType;

TEST(ValueTypeTest, ByIfmtCoversBuiltInRanges) {
    struct Case {
        int ifmt;
        T expected;
    };
    const Case cases[] = {
        {0, T::General}, {1, T::Double}, {4, T::Double},  {13, T::Double}, {14, T::Date}, {22, T::Date},
        {23, T::None},   {36, T::None},  {37, T::Double}, {44, T::Double}, {45, T::Date}, {47, T::Date},
        {48, T::Double}, {49, T::Text},  {50, T::None},   {164, T::None},  {-1, T::None},
    };
    for (const auto& c : cases) EXPECT_EQ(GetBaseValueTypeByIfmt(c.ifmt), c.expected) << c.ifmt;
}

TEST(ValueTypeTest, ByFormatText) {
    struct Case {
        const char* format;
        T expected;
    };
    const Case cases[] = {
        {"", T::General},
        {"General", T::General},
        {"GENERAL", T::General},
        {"[$-419]General", T::General},
        {"[$-419]", T::General},
        {"@", T::Text},
        {"mm:ss.0", T::Date},
        {"MM:SS.0", T::Date},
        {"dd.mm.yyyy", T::Date},
        {"[$-F800]dddd, mmmm dd, yyyy", T::Date},
        {"h:mm", T::Date},
        {"\"text\"", T::Date},  // no placeholder at all: counts as a date
        {"[h]:mm:ss", T::Date},
        {"0", T::Integer},
        {"#", T::Integer},
        {"0%", T::Integer},
        {"0.00", T::Double},
        {"#,##0", T::Double},
        {"0.00E+00", T::Double},
        {"# ?/?", T::Integer},  // placeholder, no separator
        {"[$₽-419]#,##0.00", T::Double},
        {"[Red]0", T::Integer},
        {"[$", T::Date},  // no "]": the tag is not dropped
    };
    for (const auto& c : cases) EXPECT_EQ(GetBaseValueTypeByFormat(c.format), c.expected) << c.format;
}

TEST(ValueTypeTest, SerialToDateTimeSkipsPhantomLeapDay) {
    struct Case {
        double serial;
        double expected;
    };
    const Case cases[] = {
        {0, 1},          // 31 December 1899
        {1, 2},          // 1 January 1900
        {59, 60},        // 28 February 1900
        {60, 61},        // phantom 29 February -> 1 March 1900
        {61, 61},        // 1 March 1900
        {45000, 45000},  // 15 March 2023
        {1.5, 2.5},      // time of day carried
        {45000.75, 45000.75},
        {60.5, 60.5},  // only above 61 is a day taken back: 28 February 12:00
        {61.25, 61.25},
    };
    for (const auto& c : cases) EXPECT_EQ(SerialToDateTime(c.serial), c.expected) << c.serial;
}

TEST(ValueTypeTest, SerialToDateTimeIn1904System) {
    EXPECT_EQ(SerialToDateTime(0, true), 1462);       // 1 January 1904
    EXPECT_EQ(SerialToDateTime(43830, true), 45292);  // 1 January 2024, not 31 December 2019
    EXPECT_EQ(SerialToDateTime(59.5, true), 1521.5);  // no phantom leap day to skip
}

}  // namespace
}  // namespace quill
