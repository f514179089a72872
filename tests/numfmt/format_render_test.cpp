// The pattern renderers: decimal form, general form, number patterns and date
// patterns, under the Russian preset unless a case names other settings.
#include "numfmt/format_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../tools/xorshift.h"

namespace quill {
namespace {

const std::string kNbsp = "\u00A0";

LocaleFormatSettings Ru() { return LocaleFormatSettings::Russian(); }

// 15 March 2023 as a date-time.
constexpr double kMarch15 = 45000;

TEST(DecimalFormTest, DigitsAndExponent) {
    struct Case {
        double x;
        const char* digits;
        int exponent;
        bool negative;
    };
    const Case cases[] = {
        {1234.5, "12345", 4, false},
        {0.05, "500000000000000028", -1, false},  // 0.05000000000000000277
        {-0.05, "500000000000000028", -1, true},
        {0.1, "100000000000000006", 0, false},  // 0.1000000000000000055
        {1e15, "1", 16, false},
        {1e14, "1", 15, false},
        {7712345674.0, "7712345674", 10, false},
        {-120, "12", 3, true},
        {1, "1", 1, false},
        {1e15 - 1, "999999999999999", 15, false},
        {1e19, "1", 20, false},
        {1.0 / 3, "333333333333333315", 0, false},
        {123456789012345678.0, "12345678901234568", 18, false},  // the double is ...680
        {5e-324, "494065645841246544", -323, false},             // smallest denormal
        {std::numeric_limits<double>::max(), "179769313486231571", 309, false},
    };
    for (const auto& c : cases) {
        DecimalForm d = MakeDecimalForm(c.x);
        EXPECT_EQ(d.digits, c.digits) << c.x;
        EXPECT_EQ(d.exponent, c.exponent) << c.x;
        EXPECT_EQ(d.negative, c.negative) << c.x;
    }
    for (double zero : {0.0, -0.0}) {
        DecimalForm d = MakeDecimalForm(zero);
        EXPECT_TRUE(d.IsZero());
        EXPECT_EQ(d.exponent, 0);
        EXPECT_FALSE(d.negative);
    }
}

TEST(DecimalFormTest, RoundsHalfAwayFromZeroOnDecimalDigits) {
    struct Case {
        double x;
        int decimals;
        const char* digits;
        int exponent;
        bool negative;
    };
    const Case cases[] = {
        {0.125, 2, "13", 0, false},                            // exact half goes up
        {2.5, 0, "3", 1, false},     {-2.5, 0, "3", 1, true},  // away from zero
        {1.005, 2, "1", 1, false},                             // 1.00499999999999989... is below the half
        {0.285, 2, "28", 0, false},                            // 0.284999999999999976 at 18 digits
        {9.995, 2, "999", 1, false},                           // 9.99499999999999957 -> 9.99
        {99.995, 2, "1", 3, false},                            // 99.9950000000000045 -> carry into a new digit
        {-0.001, 2, "", 0, false},                             // rounds to zero: no sign
        {0.005, 2, "1", -1, false},                            // 0.005000000000000000104 -> 0.01
        {0.0049, 2, "", 0, false},   {0.5, 0, "1", 1, false},  // nothing kept, first dropped digit is 5
        {0.05, 0, "", 0, false},                               // below the rounding digit altogether
        {999.9, 0, "1", 4, false},
    };
    for (const auto& c : cases) {
        DecimalForm d = MakeDecimalForm(c.x);
        RoundToDecimals(d, c.decimals);
        EXPECT_EQ(d.digits, c.digits) << c.x << " / " << c.decimals;
        EXPECT_EQ(d.exponent, c.exponent) << c.x << " / " << c.decimals;
        EXPECT_EQ(d.negative, c.negative) << c.x << " / " << c.decimals;
    }
}

TEST(DecimalFormTest, RoundTripsThroughSeventeenDigits) {
    // 18 significant digits always identify the double: reading them back gives x.
    const double values[] = {0.1,
                             0.2,
                             0.3,
                             1.0 / 3,
                             2.0 / 3,
                             1e-300,
                             5e-324,
                             2.2250738585072014e-308,
                             123456.789,
                             9007199254740993.0,
                             1e15 - 1,
                             1e22,
                             1.7976931348623157e308};
    for (double x : values) {
        for (double v : {x, -x}) {
            DecimalForm d = MakeDecimalForm(v);
            std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        }
    }
}

TEST(GeneralNumberTextTest, FixedAndScientificForms) {
    struct Case {
        double x;
        std::string expected;
    };
    const Case cases[] = {
        {1234.5, "1234,5"},
        {100, "100"},
        {0.1, "0,1"},
        {1.0 / 3, "0,333333333333333"},
        {-2.5, "-2,5"},
        {0, "0"},
        {-0.0, "0"},
        {1e15, "1E15"},
        {1e15 - 1, "999999999999999"},
        {999999999999999.9, "1E15"},  // 15 digits round up into the next power
        {123456789012345678.0, "1,23456789012346E17"},
        {0.001, "0,001"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {-0.000012345, "-1,2345E-5"},
        {1e19, "1E19"},
        {1e100, "1E100"},
        {5e-324, "4,94065645841247E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {0.1 + 0.2, "0,3"},               // 0.30000000000000004 at 15 digits
        {1e14 + 0.5, "100000000000001"},  // the 16th digit is a half: away from zero
        // Whole cents, written from their integer, and the numbers beside them.
        {0.05, "0,05"},
        {0.5, "0,5"},
        {10.5, "10,5"},
        {-347914.15, "-347914,15"},
        {1099511627775.99, "1099511627775,99"},  // just below 2^40
        {1099511627776.5, "1099511627776,5"},    // 2^40 and more: the general way
        {0.125, "0,125"},
        {65000, "65000"},
    };
    for (const auto& c : cases) EXPECT_EQ(GeneralNumberText(c.x, Ru()), c.expected) << c.x;
    EXPECT_EQ(GeneralNumberText(1234.5, LocaleFormatSettings::EnglishUS()), "1234.5");
}

// The general form's digits are the 17 correctly rounded digits rounded to
// 15, however they are found: checked on money amounts (whole cents of every
// size), values next to a rounding step and doubles of every magnitude
// (random bit patterns).
TEST(GeneralNumberTextTest, FifteenDigitsOfTheLongForm) {
    // The digits and the decimal exponent of a general-form text ("1.5E-7").
    const auto readBack = [](const std::string& text) {
        DecimalForm d;
        d.negative = text[0] == '-';
        const size_t e = text.find('E');
        std::string mantissa = text.substr(d.negative ? 1 : 0, e == std::string::npos ? std::string::npos
                                                                                        : e - (d.negative ? 1 : 0));
        size_t point = mantissa.find('.');
        if (point == std::string::npos) point = mantissa.size();
        else mantissa.erase(point, 1);
        const size_t zeros = mantissa.find_first_not_of('0');
        d.digits = mantissa.substr(zeros);
        while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
        d.exponent = static_cast<int>(point) - static_cast<int>(zeros) + (e == std::string::npos ? 0 : std::stoi(text.substr(e + 1)));
        return d;
    };
    std::vector<double> values = {0.15, 2.675, 1.005, 0.1 + 0.2, 9.9999999999999995, 123456.785, 1e-300, 1.7e308, 5e-324, 2.5e-310};
    test::XorShift random(88172645463325252u);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 10000000000)) / 100);
        double bits;
        const uint64_t r = random();
        std::memcpy(&bits, &r, sizeof bits);
        if (std::isfinite(bits)) values.push_back(bits);
        values.push_back(std::nextafter(static_cast<double>(random() % 1000000) / 1000, 0.0));
        // Whole cents of every size up to past 2^40 (about 1.1e12), either
        // sign, and their neighbours, which are not whole cents.
        const double cents = static_cast<double>(random() % 200000000000000) / 100 * (i % 2 ? -1 : 1);
        values.push_back(cents);
        values.push_back(std::nextafter(cents, 1e300));
        values.push_back(static_cast<double>(random() % 1000) / 100);
    }
    for (double x : values) {
        if (x == 0) continue;
        DecimalForm expected = MakeDecimalForm(x);
        RoundDecimalDigits(expected, 15);
        const DecimalForm got = readBack(GeneralNumberText(x, LocaleFormatSettings::EnglishUS()));
        ASSERT_EQ(got.digits, expected.digits) << x;
        ASSERT_EQ(got.exponent, expected.exponent) << x;
        ASSERT_EQ(got.negative, expected.negative) << x;
    }
}

TEST(ApplyNumberPatternTest, PlaceholdersSeparatorsAndRounding) {
    struct Case {
        const char* pattern;
        double x;
        std::string expected;
    };
    const Case cases[] = {
        {"#,##0.00", 1234.5, "1" + kNbsp + "234,50"},
        {"#,##0.00", 1234567, "1" + kNbsp + "234" + kNbsp + "567,00"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", -1234.5, "-1" + kNbsp + "234,50"},
        {"#,##0.00", 0.125, "0,13"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 123456, "123456"},
        {"#,##0", 1234567, "1" + kNbsp + "234" + kNbsp + "567"},
        {"#,##0", 999, "999"},
        {"#,##0", 1000, "1" + kNbsp + "000"},
        {"#.##", 1, "1"},
        {"#.##", 0.5, ",5"},  // no "0": no integer zero either
        {"#.##", 1.236, "1,24"},
        {"0.00", -0.001, "0,00"},  // rounds to zero: no sign
        {"0.00", 1e19, "1E19"},    // more than 18 integer digits
        {"0.00", 1e18, "1E18"},    // 19 integer digits
        {"0.00", 1e17, "100000000000000000,00"},
        {"000", 7, "007"},
        {"00.000", 3.14159, "03,142"},
        {"0.0#", 2, "2,0"},
        {"0.0#", 2.25, "2,25"},
        {"#", 0, ""},
        {"-#,##0.00", -5, "--5,00"},  // the pattern's own minus and the sign
        {"0\"0\"", 5, "50"},          // a quoted placeholder is text
        {"'#'0", 5, "#5"},
        {"0 \"руб.\"", 12, "12 руб."},
        {"0.00\"%\"", 12.5, "12,50%"},
        {"(0.00)", 1.5, "(1,50)"},
        {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
        {"", 1.5, "1,5"},
        {"0\"abc", 5, "5abc"},  // an unclosed quote runs to the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyNumberPattern(c.pattern, c.x, Ru()), c.expected) << c.pattern << " / " << c.x;
}

TEST(ApplyNumberPatternTest, Sections) {
    struct Case {
        const char* pattern;
        double x;
        std::string expected;
    };
    const Case cases[] = {
        {"0.0;(0.0);\"zero\"", 1.25, "1,3"},
        {"0.0;(0.0);\"zero\"", -1.25, "(1,3)"},  // second section: no minus of its own
        {"0.0;(0.0);\"zero\"", 0, "zero"},
        {"0.0;(0.0);\"zero\"", 0.01, "zero"},  // rounds to zero: the zero section
        {"0.0;(0.0);\"zero\"", -0.01, "zero"},
        {"0.0;(0.0)", 0, "0,0"},       // no third section: the first
        {"0.0;;\"z\"", -2, "-2,0"},    // empty second section falls back to the first
        {"0.0;\"a;b\"0", -2, "a;b2"},  // ";" inside quotes does not separate
        {";0", 5, "5"},                // empty first section: general form
        {";0", -5, "-5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyNumberPattern(c.pattern, c.x, Ru()), c.expected) << c.pattern << " / " << c.x;
}

TEST(ApplyNumberPatternTest, ScientificForm) {
    struct Case {
        const char* pattern;
        double x;
        std::string expected;
    };
    const Case cases[] = {
        {"0.00E+00", 1234.5, "1,23E+03"},      {"0.00E+00", 0.00012345, "1,23E-04"}, {"0.00E+00", 0, "0,00E+00"},
        {"0.00E+00", -1234.5, "-1,23E+03"},    {"0.00E+00", 9.999, "1,00E+01"},  // rounding carries into the exponent
        {"0.00E-00", 1234.5, "1,23E03"},       {"0.00E-00", 0.0012345, "1,23E-03"},  {"0.00e+0", 1234.5, "1,23e+3"},
        {"##0.0E+0", 1234.5, "123,5E+1"},       // first placeholder takes the first digit
        {"0.00E+00000", 1234.5, "1,23E+0003"},  // at most four exponent digits
        {"0.0E+00", 1e100, "1,0E+100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyNumberPattern(c.pattern, c.x, Ru()), c.expected) << c.pattern << " / " << c.x;
}

TEST(ApplyNumberPatternTest, FollowsOtherSettings) {
    LocaleFormatSettings us = LocaleFormatSettings::EnglishUS();
    EXPECT_EQ(ApplyNumberPattern("#,##0.00", 1234567.891, us), "1,234,567.89");
    LocaleFormatSettings noSep = Ru();
    noSep.ThousandSeparator = "";
    EXPECT_EQ(ApplyNumberPattern("#,##0", 1234567, noSep), "1234567");
}

TEST(DecodeDateTimePartsTest, CalendarAndClock) {
    struct Case {
        double t;
        int y, mo, d, dow, h, mi, s, ms;
    };
    const Case cases[] = {
        {0, 1899, 12, 30, 6, 0, 0, 0, 0},
        {61, 1900, 3, 1, 4, 0, 0, 0, 0},
        {kMarch15, 2023, 3, 15, 3, 0, 0, 0, 0},
        {kMarch15 + 0.5, 2023, 3, 15, 3, 12, 0, 0, 0},
        {43831, 2020, 1, 1, 3, 0, 0, 0, 0},
        {36585, 2000, 2, 29, 2, 0, 0, 0, 0},
        {kMarch15 + 0.9999999999, 2023, 3, 16, 4, 0, 0, 0, 0},  // rounds to the next midnight
        {kMarch15 + (12 * 3600 + 34 * 60 + 56.789) / 86400.0, 2023, 3, 15, 3, 12, 34, 56, 789},
        {-1.25, 1899, 12, 29, 5, 6, 0, 0, 0},
        {2958465, 9999, 12, 31, 5, 0, 0, 0, 0},
        {-693593, 1, 1, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        DateTimeParts p = DecodeDateTimeParts(c.t);
        ASSERT_TRUE(p.valid) << c.t;
        EXPECT_EQ(std::make_tuple(p.year, p.month, p.day, p.dayOfWeek), std::make_tuple(c.y, c.mo, c.d, c.dow)) << c.t;
        EXPECT_EQ(std::make_tuple(p.hour, p.minute, p.second, p.millisecond), std::make_tuple(c.h, c.mi, c.s, c.ms))
            << c.t;
    }
    for (double bad : {2958466.0, -693594.0, 1e300, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(DecodeDateTimeParts(bad).valid) << bad;
}

TEST(ApplyDatePatternTest, Tokens) {
    const double t = kMarch15 + (14 * 3600 + 5 * 60 + 7.089) / 86400.0;  // Wed 15.03.2023 14:05:07.089
    struct Case {
        const char* pattern;
        std::string expected;
    };
    const Case cases[] = {
        {"mm/dd/yy", "03.15.23"},
        {"dd.mm.yyyy", "15.03.2023"},
        {"DD.MM.YYYY", "15.03.2023"},
        {"d.m.y", "15.3.23"},
        {"yyy", "2023"},
        {"y", "23"},
        {"ddd dddd", "Ср среда"},
        {"mmm mmmm mmmmmm", "мар Март Март"},
        {"ddddd", "15.03.2023"},
        {"dddddd", "15 Март 2023 г."},
        {"h:mm", "14:05"},  // m after h: minutes
        {"hh:mm:ss", "14:05:07"},
        {"h:mmm", "14:05"},  // a longer minute run counts as two
        {"mm:ss", "03:07"},  // not after h: the month
        {"h mm", "14 05"},
        {"h\"x\"m", "14x5"},  // quoted text is no letter token
        {"hxm", "14x3"},      // a letter run in between: month
        {"n:nn:s:ss", "5:05:7:07"},
        {"z zz zzz zzzz", "89 89 089 089"},
        {"t", "14:05"},
        {"tt", "14:05:07"},
        {"c", "15.03.2023 14:05:07"},
        {"", "15.03.2023 14:05:07"},
        {"h:nn AM/PM", "2:05 PM"},
        {"h:nn am/pm", "2:05 pm"},
        {"h:nn Am/pM", "2:05 pM"},
        {"h:nn A/P", "2:05 P"},
        {"h:nn a/p", "2:05 p"},
        {"h:nn AMPM", "2:05 "},       // the Russian preset has empty AM/PM strings
        {"h \"AM/PM\"", "14 AM/PM"},  // quoted: no 12-hour clock, plain text
        {"h h AM/PM", "14 2 PM"},     // only the last h run before the marker
        {"aaa aaaa a", "Ср среда a"},
        {"yyyy/mm/dd", "2023.03.15"},
        {"e g", "2023 "},
        {"'d'd", "d15"},
        {"d-mmm-yy", "15-мар-23"},
        {"dd\u00A0№", "15\u00A0№"},  // other characters are copied
    };
    for (const auto& c : cases) EXPECT_EQ(ApplyDatePattern(c.pattern, t, Ru()), c.expected) << c.pattern;
}

TEST(ApplyDatePatternTest, TwelveHourClock) {
    struct Case {
        const char* pattern;
        double t;
        std::string expected;
    };
    const Case cases[] = {
        {"h:mm AM/PM", kMarch15 + 12.5 / 24, "12:30 PM"},
        {"h:nn AM/PM", kMarch15 + 0.5 / 24, "12:30 AM"},
        {"hh:nn AM/PM", kMarch15 + 9.0 / 24, "09:00 AM"},
        {"h:nn AM/PM", kMarch15 + 23.0 / 24, "11:00 PM"},
        {"h:nn", kMarch15 + 0.5 / 24, "0:30"},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplyDatePattern(c.pattern, c.t, Ru()), c.expected) << c.pattern;
}

TEST(ApplyDatePatternTest, SettingPatternsNestTwoLevels) {
    LocaleFormatSettings s = Ru();
    s.ShortDateFormat = "dd/mm/yyyy";
    s.LongDateFormat = "ddddd!";  // level 2 renders ddddd at level 3: nothing
    s.LongTimeFormat = "hh:nn";
    EXPECT_EQ(ApplyDatePattern("ddddd", kMarch15, s), "15.03.2023");
    EXPECT_EQ(ApplyDatePattern("dddddd", kMarch15, s), "!");
    EXPECT_EQ(ApplyDatePattern("c", kMarch15 + 0.25, s), "15.03.2023 06:00");
    EXPECT_EQ(ApplyDatePattern("c", kMarch15, s), "15.03.2023");  // midnight: no time
    s.ShortTimeFormat = "t";  // a setting that names itself stops at the third level
    EXPECT_EQ(ApplyDatePattern("[t]", kMarch15, s), "[]");
}

TEST(ApplyDatePatternTest, FollowsOtherSettings) {
    LocaleFormatSettings us = LocaleFormatSettings::EnglishUS();
    const double t = kMarch15 + 13.5 / 24;
    EXPECT_EQ(ApplyDatePattern("c", t, us), "3/15/2023 1:30:00 PM");
    EXPECT_EQ(ApplyDatePattern("dddddd", t, us), "Wednesday, March 15, 2023");
    EXPECT_EQ(ApplyDatePattern("mm/dd/yy", t, us), "03/15/23");
    LocaleFormatSettings none = Ru();
    none.DateSeparator = "";
    none.TimeSeparator = "";
    EXPECT_EQ(ApplyDatePattern("dd/mm h:nn", t, none), "1503 1330");
}

TEST(ApplyDatePatternTest, OutsideTheCalendarShowsTheNumber) {
    EXPECT_EQ(ApplyDatePattern("dd.mm.yyyy", 1e7, Ru()), "10000000");
    EXPECT_EQ(ApplyDatePattern("dd.mm.yyyy", -1e6, Ru()), "-1000000");
    EXPECT_EQ(ApplyDatePattern("dd.mm.yyyy", std::numeric_limits<double>::infinity(), Ru()), "INF");
}

}  // namespace
}  // namespace quill
