// The decimal numbers and ISO dates of .xlsx and .ods value texts.
#include "numfmt/iso_value_text.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

// Runs ParseIsoDateText and ParseDecimalText over tables of texts and checks the returned flag
// and, for accepted texts, the parsed number. Dates come back as days counted from 30 December
// 1899 with the time as a fraction, so 2024-01-15T06:00 gives 45306 + 6/24 = 45306.25. The result
// starts at -1 and is compared only where the text is valid.
TEST(IsoValueText, Dates) {
    const struct {
        const char* text;
        bool ok;
        double days;
    } cases[] = {
        {"1899-12-30", true, 0},
        {"1900-03-01", true, 61},
        {"2024-01-15", true, 45306},
        {" 2024-01-15T12:00:00Z ", true, 45306.5},
        {"2024-01-15T06:00", true, 45306.25},
        {"2024-01-15T00:00:43.2", true, 45306.0005},
        {"2024-02-29", true, 45351},
        {"2024-13-01", false, 0},
        {"2024-01-00", false, 0},
        {"2024-01-15T", false, 0},
        {"2024-01-15T10:30:00.", false, 0},
        {"2024-01-15T25:00", false, 0},
        {"2024-1-15", false, 0},
        {"15.01.2024", false, 0},
        {"2024-01-15x", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        double days = -1;
        EXPECT_EQ(ParseIsoDateText(c.text, days), c.ok) << c.text;
        if (c.ok) {
            // The tolerance absorbs rounding in the fraction of a day, such as 43.2 / 86400 =
            // 0.0005.
            EXPECT_NEAR(days, c.days, 1e-9) << c.text;
        }
    }
}

TEST(IsoValueText, DecimalNumbers) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5}, {" +1.5 ", true, 1.5}, {"-0.25", true, -0.25}, {"1E3", true, 1000},
        {"", false, 0},     {"+", false, 0},       {"1,5", false, 0},      {"1e999", false, 0},
        {"nan", false, 0},  {"1.5x", false, 0},    {"++1", false, 0},
    };
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_EQ(ParseDecimalText(c.text, value), c.ok) << c.text;
        if (c.ok) {
            // Exact comparison works here because 1.5, -0.25 and 1000 have exact binary forms.
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace quill
