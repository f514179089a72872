// The general value-to-text conversion of data values under the regional settings.
#include <gtest/gtest.h>

#include "common/code_page.h"
#include "numfmt/value_text.h"

namespace quill {
namespace {

// Converts one value of each listed kind with GeneralValueText under the Russian settings and
// repeats a number under the US ones, where only the decimal separator differs. Numbers and dates
// share the number field, and the kind decides how it is read.
TEST(GeneralValueText, EachKindOfValue) {
    const LocaleFormatSettings ru = LocaleFormatSettings::Russian();
    const auto text = [&](TCellValueKind kind, double number = 0, bool b = false, std::string_view t = {}) {
        return GeneralValueText({kind, b, number, t}, ru);
    };
    EXPECT_EQ(text(TCellValueKind::Empty), "");
    EXPECT_EQ(text(TCellValueKind::Number, 1234.5), "1234,5");  // no grouping
    EXPECT_EQ(text(TCellValueKind::Number, 12), "12");
    EXPECT_EQ(text(TCellValueKind::Number, -0.25), "-0,25");
    EXPECT_EQ(text(TCellValueKind::DateTime, 45000), "15.03.2023");
    // The fraction .5 is noon; the whole serial above shows no time part.
    EXPECT_EQ(text(TCellValueKind::DateTime, 45000.5), "15.03.2023 12:00:00");
    EXPECT_EQ(text(TCellValueKind::Boolean, 0, true), "True");
    EXPECT_EQ(text(TCellValueKind::Boolean, 0, false), "False");
    EXPECT_EQ(text(TCellValueKind::WideText, 0, false, " Ромашка "), " Ромашка ");
    // Byte 0xCE is the Cyrillic letter О in Windows-1251.
    EXPECT_EQ(text(TCellValueKind::AnsiText, 0, false, "\xCE\xCE\xCE"), "ООО");

    const LocaleFormatSettings us = LocaleFormatSettings::EnglishUS();
    EXPECT_EQ(GeneralValueText({TCellValueKind::Number, false, 1234.5, {}}, us), "1234.5");
}

}  // namespace
}  // namespace quill
