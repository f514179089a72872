// Cell display text: built-in formats as the locale shows them, the
// preparation of spreadsheet formats, fractions, elapsed time, and the value
// kinds. A file-read cell is rendered with its format entry's text; a cell of a
// workbook built in memory with an empty text (the locale's built-in form).
#include "numfmt/display_text.h"

#include <gtest/gtest.h>

#include <string>

#include "numfmt/value_type.h"
#include "workbook/cells.h"
#include "workbook/workbook.h"

namespace quill {
namespace {

// Checks the text a cell shows for a given value, format number, format text and locale. Tables of
// cases go through FormatCellValue first; LocaleBuiltInFormat, FormatNumberValue, FractionText and
// FormatDateValue are then tested on their own, so a failing cell case can be traced to one step.
// The last test repeats the idea on a real workbook, whose processing state decides between the
// format table's text and the locale's form. Russian thousands are separated by a no-break space,
// so expected texts are joined from kNbsp: an ordinary space looks the same but compares unequal.
const std::string kNbsp = "\u00A0";

// Returns a fresh settings object on each call, so a test can change its own copy without touching
// other cases.
LocaleFormatSettings Ru() { return LocaleFormatSettings::Russian(); }

// The view is filled by position: kind, boolean, number, text. Reordering its fields would
// silently change what these helpers build.
TCellValueView Number(double x) { return {TCellValueKind::Number, false, x, {}}; }
TCellValueView Date(double x) { return {TCellValueKind::DateTime, false, x, {}}; }
// A number read from a file through a date format.
TCellValueView SerialDate(double serial) { return Date(SerialToDateTime(serial)); }

// One row of a FormatCellValue table. The name appears only in the failure message, to tell apart
// rows that share a value or format.
struct CellCase {
    const char* name;
    TCellValueView value;
    int ifmt;
    const char* formatText;  // the number-format entry's text; "" = built in memory
    // A std::string rather than a C string, because many rows build it at run time by joining
    // literals with kNbsp.
    std::string expected;
};

// Rows built with SerialDate pass through SerialToDateTime, which moves serials below 61 up one
// day. Serials 60 and 61 therefore both give 01.03.1900, and serial 1.5 becomes 2.5, shown by [h]
// as 60 hours.
TEST(FormatCellValueTest, CellsReadFromFiles) {
    // Some results depend on details of the pattern. "/" prints the locale's date separator, so
    // "mm/dd/yy" gives 03.15.23. In "mm:ss" the mm does not follow an hour, so it is the month:
    // 125 seconds past midnight in March gives 03:05. A tag is dropped only at the start of a
    // section, which is why the trailing [$₽-419] stays in the text.
    const CellCase cases[] = {
        {"custom date", SerialDate(45000), 164, "dd.mm.yyyy", "15.03.2023"},
        {"upper-case date", SerialDate(45000), 164, "DD.MM.YYYY", "15.03.2023"},
        {"slashes", SerialDate(45000), 164, "dd/mm/yyyy", "15.03.2023"},
        {"built-in 14", SerialDate(45000), 14, "mm/dd/yy", "03.15.23"},
        {"14 from the file", SerialDate(45000), 14, "dd.mm.yyyy", "15.03.2023"},
        {"built-in 22", SerialDate(45000.5), 22, "mm/dd/yy h:mm", "03.15.23 12:00"},
        {"serial 59", SerialDate(59), 14, "dd.mm.yyyy", "28.02.1900"},
        {"serial 60", SerialDate(60), 14, "dd.mm.yyyy", "01.03.1900"},
        {"serial 61", SerialDate(61), 14, "dd.mm.yyyy", "01.03.1900"},
        {"elapsed hours", SerialDate(1.5), 46, "[h]:mm:ss", "60:00:00"},
        {"format 4", Number(1234.5), 4, "#,##0.00", "1" + kNbsp + "234,50"},
        {"spacing mark", Number(1234.5), 164, "#,##0.00_ ", "1" + kNbsp + "234,50    "},
        {"percent", Number(0.125), 10, "0.00%", "12,50%"},
        {"bracketed", Number(-1234.5), 39, "(#,##0.00_);(#,##0.00)", "(1" + kNbsp + "234,50)"},
        {"colour and minus", Number(-1234.5), 164, "#,##0.00;[Red]-#,##0.00", "--1" + kNbsp + "234,50"},
        {"text format", Number(1234.5), 49, "@", "1234,5"},
        {"General text", Number(1234.5), 0, "General", "1234,5"},
        {"locale-tagged general", Number(0.1), 164, "[$-419]General", "0,1"},
        {"locale-tagged date", SerialDate(45000), 164, "[$-419]d mmmm yyyy", "15 Март 2023"},
        {"currency tag", Number(1234.5), 164, "#,##0.00 [$₽-419]", "1" + kNbsp + "234,50 [$₽-419]"},
        {"scientific 11", Number(1234.5), 11, "0.00E+00", "1,23E+03"},
        {"scientific 48", Number(1234.5), 48, "##0.0E+0", "123,5E+1"},
        {"fraction 12", Number(1.25), 12, "# ?/?", "1 1/4"},
        {"fraction 13", Number(0.3333), 13, "# ?\?/??", " 1/3"},
        {"minutes and seconds 45", SerialDate(45000 + 125.0 / 86400), 45, "mm:ss", "03:05"},
        {"tenths 47", SerialDate(45000 + 7.25 / 86400), 47, "mm:ss.0", "03:07.250"},
        {"12-hour 18", SerialDate(45000 + 13.5 / 24), 18, "h:mm AM/PM", "1:30 PM"},
        {"accounting 44", Number(1234.5), 44, "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)",
         "$ 1" + kNbsp + "234,50"},
        {"accounting 44 negative", Number(-1234.5), 44,
         "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)", "$ (1" + kNbsp + "234,50)"},
        {"accounting 44 zero", Number(0), 44, "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)",
         "$ 0,00"},
        {"number as date", Number(45000), 164, "dd.mm.yyyy", "15.03.2023"},
        {"date-time with a number format", SerialDate(45000), 164, "0.00", "15.03.2023"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatCellValue(c.value, c.ifmt, c.formatText, Ru()), c.expected) << c.name;
}

// General switches to scientific form at 1e15 and below 0.0001, and keeps at most 15 significant
// digits.
TEST(FormatCellValueTest, GeneralForm) {
    struct Case {
        double x;
        std::string expected;
    };
    const Case cases[] = {
        {1234.5, "1234,5"}, {100, "100"},   {0.1, "0,1"},      {1.0 / 3, "0,333333333333333"},
        {-2.5, "-2,5"},     {1e15, "1E15"}, {0.00001, "1E-5"}, {0.0001, "0,0001"},
    };
    // Format 0 must give the same text whether the entry says "General" or is empty, so each value
    // is checked both ways.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatCellValue(Number(c.x), 0, "General", Ru()), c.expected) << c.x;
        EXPECT_EQ(FormatCellValue(Number(c.x), 0, "", Ru()), c.expected) << c.x;
    }
}

// Only numbers and date-times are shaped by a format. Empty, null, text and boolean values must
// come out the same under General, number, date and text format numbers, whatever the format text
// says.
TEST(FormatCellValueTest, ValueKinds) {
    const TCellValueView empty{};
    const TCellValueView null{TCellValueKind::Null, false, 0, {}};
    const TCellValueView wide{TCellValueKind::WideText, false, 0, "Счёт-фактура №"};
    // The bytes are in the 8-bit code page, while the expected text is UTF-8, so this case also
    // covers the conversion.
    const TCellValueView ansi{TCellValueKind::AnsiText, false, 0, "\xD1\xF7\xE5\xF2"};  // "Счет", windows-1251
    const TCellValueView yes{TCellValueKind::Boolean, true, 0, {}};
    const TCellValueView no{TCellValueKind::Boolean, false, 0, {}};
    for (int ifmt : {0, 4, 14, 49}) {
        EXPECT_EQ(FormatCellValue(empty, ifmt, "0.00", Ru()), "");
        EXPECT_EQ(FormatCellValue(null, ifmt, "0.00", Ru()), "");
        EXPECT_EQ(FormatCellValue(wide, ifmt, "dd.mm.yyyy", Ru()), "Счёт-фактура №");
        EXPECT_EQ(FormatCellValue(ansi, ifmt, "0.00", Ru()), "Счет");
        EXPECT_EQ(FormatCellValue(yes, ifmt, "0.00", Ru()), "TRUE");
        EXPECT_EQ(FormatCellValue(no, ifmt, "", Ru()), "FALSE");
    }
}

// With an empty format text the pattern comes from the locale. Here Date is used without the
// serial shift, so 1.5 is 36 hours, not 60. In the currency 7 row the positive section ends in a
// bare "_", which turns into three spaces; the negative section has its own minus and the number's
// sign is added to it, giving two.
TEST(FormatCellValueTest, WorkbookBuiltInMemoryUsesLocaleForms) {
    const CellCase cases[] = {
        {"date 14", Date(45000), 14, "", "15.03.2023"},
        {"date-time 22", Date(45000.5), 22, "", "15.03.2023 12:00"},
        {"date 15", Date(45000), 15, "", "15.мар.23"},
        {"date 17", Date(45000), 17, "", "мар.23"},
        {"elapsed 46", Date(1.5), 46, "", "36:00:00"},
        {"date-time under General", Date(45000.25), 0, "", "15.03.2023"},
        {"number 4", Number(1234.5), 4, "", "1" + kNbsp + "234,50"},
        {"currency 7", Number(1234.5), 7, "", "1" + kNbsp + "234,50 ₽   "},
        {"currency 7 negative", Number(-1234.5), 7, "", "--1" + kNbsp + "234,50 ₽"},
        {"currency 5", Number(1234.4), 5, "", "1" + kNbsp + "234 ₽   "},
        {"number 39", Number(-1234.5), 39, "", "-1" + kNbsp + "234,50"},
        {"unknown 30", Number(2.5), 30, "", "2,5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatCellValue(c.value, c.ifmt, c.formatText, Ru()), c.expected) << c.name;

    // The US settings put negative currency in double brackets and negative plain numbers in
    // single ones. Brackets stand for the sign, so no minus is printed.
    const LocaleFormatSettings us = LocaleFormatSettings::EnglishUS();
    EXPECT_EQ(FormatCellValue(Date(45000), 14, "", us), "3/15/2023");
    EXPECT_EQ(FormatCellValue(Number(-1234.5), 7, "", us), "(($1,234.50))");
    EXPECT_EQ(FormatCellValue(Number(1234.5), 7, "", us), "$1,234.50   ");
    EXPECT_EQ(FormatCellValue(Number(-1234.5), 39, "", us), "(1,234.50)");
}

// Numbers without a locale form, such as 23, 50 and 164, return an empty string. In this preset 41
// equals 5 and 44 equals 8, and the negative number forms 37 and 40 carry no minus of their own.
TEST(LocaleBuiltInFormatTest, RussianPreset) {
    struct Case {
        int ifmt;
        std::string expected;
    };
    const Case cases[] = {
        {0, "General"},
        {4, "#,##0.00"},
        {14, "dd.MM.yyyy"},
        {15, "dd.mmm.yy"},
        {16, "dd.mmm"},
        {17, "mmm.yy"},
        {22, "dd.MM.yyyy h:mm"},
        {5, "#,##0 \"₽\"_;-#,##0 \"₽\""},
        {8, "#,##0.00 \"₽\"_;-#,##0.00 \"₽\""},
        {41, "#,##0 \"₽\"_;-#,##0 \"₽\""},
        {44, "#,##0.00 \"₽\"_;-#,##0.00 \"₽\""},
        {37, "#,##0_;#,##0"},
        {40, "#,##0.00_;#,##0.00"},
        {46, "[h]:mm:ss"},
        {49, "@"},
        {23, ""},
        {50, ""},
        {164, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LocaleBuiltInFormat(c.ifmt, Ru()), c.expected) << c.ifmt;
}

TEST(LocaleBuiltInFormatTest, CurrencyPlacementsAndNegativeForms) {
    LocaleFormatSettings s = Ru();
    // A one-character currency and a single decimal differ from the Russian preset, so a form that
    // ignored these settings would fail.
    s.CurrencyString = "$";
    s.CurrencyDecimals = 1;
    s.NegCurrFormat = 1;
    const char* positive[] = {"\"$\"#,##0.0_", "#,##0.0\"$\"_", "\"$\" #,##0.0_", "#,##0.0 \"$\"_", ""};
    // Runs one past the four placements: value 4 gives an empty positive section, while the
    // negative section is still written.
    for (int cf = 0; cf <= 4; ++cf) {
        s.CurrencyFormat = cf;
        EXPECT_EQ(LocaleBuiltInFormat(7, s), std::string(positive[cf]) + ";-\"$\"#,##0.0") << cf;
    }
    // The loop above leaves CurrencyFormat at 4, which would empty the first section of every
    // expected text below.
    s.CurrencyFormat = 0;
    const char* negative[] = {
        "((\"$\"#,##0.0))", "-\"$\"#,##0.0",  "\"$\"-#,##0.0",     "\"$\"#,##0.0-",
        "((#,##0.0\"$\"))", "-#,##0.0\"$\"",  "#,##0.0-\"$\"",     "#,##0.0\"$\"-",
        "-#,##0.0 \"$\"",   "-\"$\" #,##0.0", "#,##0.0 \"$\"-",    "\"$\" #,##0.0-",
        "\"$\" -#,##0.0",   "#,##0.0- \"$\"", "((\"$\" #,##0.0))", "((#,##0.0 \"$\"))",
    };
    for (int ncf = 0; ncf <= 15; ++ncf) {
        s.NegCurrFormat = ncf;
        // These four negative forms use brackets. They also change formats 38, 39 and 43, whose
        // positive sections then gain brackets or bracket-width marks.
        const bool bracketed = ncf == 0 || ncf == 4 || ncf == 14 || ncf == 15;
        EXPECT_EQ(LocaleBuiltInFormat(8, s), "\"$\"#,##0.0_;" + std::string(negative[ncf])) << ncf;
        EXPECT_EQ(LocaleBuiltInFormat(43, s),
                  (bracketed ? "_(\"$\"#,##0.0_)" : "\"$\"#,##0.0_") + std::string(";") + negative[ncf])
            << ncf;
        // The nine characters are the quoted currency sign (3), "#,##0" (5) and "_" (1). If a
        // decimal were written, the ninth would be "." instead.
        EXPECT_EQ(LocaleBuiltInFormat(6, s).substr(0, 9), "\"$\"#,##0_") << ncf;  // no decimals
        EXPECT_EQ(LocaleBuiltInFormat(38, s), bracketed ? "(#,##0_);(#,##0)" : "#,##0_;#,##0") << ncf;
        EXPECT_EQ(LocaleBuiltInFormat(39, s), bracketed ? "(#,##0.0_);(#,##0.0)" : "#,##0.0_;#,##0.0") << ncf;
    }
}

// Covers how a spreadsheet pattern is rewritten before rendering: "_" followed by a bracket or
// minus vanishes, "_" before another character becomes three spaces and keeps that character, a
// backslash makes the next character literal, and "*" is dropped while the character after it
// stays.
TEST(FormatNumberValueTest, PreparesSpreadsheetFormats) {
    struct Case {
        const char* format;
        double x;
        std::string expected;
    };
    const Case cases[] = {
        {"0%", 0.5, "50%"},
        {"0.0%;-0.0%", -0.125, "--12,5%"},
        {"0.00;(0.00)", -1.5, "(1,50)"},     // brackets show the sign
        {"(0.00)", -1.5, "(1,50)"},          // also in a single section
        {"0.00;-0.00;\"zero\"", 0, "0,00"},  // zero takes the first section
        {"0.00;-0.00;\"zero\"", -3, "--3,00"},
        {"[Red][>100]0.0", 5, "5,0"},  // every leading tag is dropped
        {"[Red0", 5, "[Red5"},         // no "]": stays
        {"0.00_-", 1, "1,00"},
        {"_(0.00_)", 1, "1,00"},
        {"0_x", 1, "1   x"},
        {"\\-0", 1, "-1"},
        {"* 0", 1, " 1"},
        {"-* 0", 1, " 1"},
        {"( (0)", -2, "(2)"},
        {"(0", -2, "-2"},  // unbalanced "(" removed
        {"0)", 2, "2"},
        {"# ?/8", 1.3, "1 2/8"},
        {"# ?\?/??", 2.123, "2 8/65"},
        {"0 ?/?", 0.5, "1 1/2"},  // the integer part is rounded, not cut
        {"?/?", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumberValue(c.format, c.x, Ru()), c.expected) << c.format << " / " << c.x;
}

// The currency string collapses to one space only when each of its characters has its own "_"
// mark. With "р." the text "_р_." gives one space, but "_р" alone is treated as an ordinary mark:
// three spaces and the letter.
TEST(FormatNumberValueTest, CurrencySpacingMarks) {
    LocaleFormatSettings s = Ru();
    s.CurrencyString = "р.";  // both characters exist in windows-1251
    EXPECT_EQ(FormatNumberValue("#,##0.00_р_.", 1234.5, s), "1" + kNbsp + "234,50 ");
    EXPECT_EQ(FormatNumberValue("#,##0.00_р", 1234.5, s), "1" + kNbsp + "234,50   р");
    // "₽" has no 8-bit form: its mark becomes "_?"
    EXPECT_EQ(FormatNumberValue("0_?", 5, Ru()), "5 ");
    // The sign written as itself does not match the "_?" mark, so it takes the ordinary path and
    // stays visible.
    EXPECT_EQ(FormatNumberValue("0_₽", 5, Ru()), "5   ₽");
}

// Question marks search for the closest fraction up to 9, 99 or 999: 0.123 gives 1/8, 8/65 and
// 100/813. A number fixes the denominator and the result is not reduced: 0.3 * 8 = 2.4 rounds to
// 2/8. Whole units are left out, so 10.5 over 16 gives 8/16, and a numerator of zero gives an
// empty text.
TEST(FractionTextTest, DenominatorSearchAndFixedDenominators) {
    struct Case {
        const char* denominator;
        double x;
        std::string expected;
    };
    const Case cases[] = {
        {"?", 1.25, "1/4"},        {"?", 0.5, "1/2"},    {"?", 0.0625, "1/9"},
        {"?", 0.97, "1/1"},        {"?", 2, ""},         {"??", 0.123, "8/65"},
        {"???", 0.123, "100/813"}, {"?x", 0.123, "1/8"},                  // any other "?" text searches up to 9
        {"8", 0.3, "2/8"},         {"16", 10.5, "8/16"}, {"4", 0.1, ""},  // rounds to no eighths at all
        {"2", 0.25, ""},                                                  // an exact half goes to the even integer
        {"2", 0.75, "2/2"},        {"?", -0.75, "-2/2"},                  // a negative fraction keeps the denominator 2
        {"?", -0.25, ""},          {"abc", 0, ""},  // no fraction: the denominator text is never read
    };
    for (const auto& c : cases)
        EXPECT_EQ(FractionText(c.denominator, c.x), c.expected) << c.denominator << " / " << c.x;

    // The value needs a fractional part here, since a whole number returns before the denominator
    // is read. The last text is above 2147483647, the largest 32-bit integer.
    for (const char* bad : {"abc", "", "8x", "99999999999"}) {
        EXPECT_THROW(FractionText(bad, 0.5), EConvertError) << bad;
    }
    // The error must reach the caller of FormatCellValue; it is not turned into a fallback text.
    EXPECT_THROW(FormatCellValue(Number(1.5), 164, "# ?/x", Ru()), EConvertError);
}

// These values are date-times already, so no serial shift applies. Bracketed units count the whole
// value rather than the time of day: 1.5 days are 2160 minutes and half a day is 43200 seconds.
TEST(FormatDateValueTest, PreparesDateFormats) {
    // The time is 14:05:07.25; the quarter second makes the millisecond digits visible as 250.
    const double t = 45000 + (14 * 3600 + 5 * 60 + 7.25) / 86400.0;
    struct Case {
        const char* format;
        double x;
        std::string expected;
    };
    const Case cases[] = {
        {"dd.mm.yyyy;@", t, "15.03.2023"},
        {"dd\\.mm\\.yyyy", t, "15.03.2023"},
        {"dd_-mm", t, "15 03"},
        {"* dd", t, " 15"},
        {"hh:mm", t, "14:05"},
        {"ss.0", t, "07.250"},  // ".0" becomes milliseconds, three digits at least one
        {"mmmmm yyyy", t, "М 2023"},
        {"[h]:mm:ss", 1.5, "36:00:00"},
        {"[h]:mm:ss", 0.25, "6:00:00"},
        {"[mm]:ss", 1.5, "2160:00"},
        {"[ss]", 0.5, "43200"},
        {"[h]:mm", 0.99999999999, "24:00"},  // rounds to a whole day
        {"dd.mm.yyyy", 1e7, "10000000"},     // past year 9999: the number itself
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateValue(c.format, c.x, Ru()), c.expected) << c.format << " / " << c.x;
}

// TCell::ValueAsString takes the entry's text after a read, and for a workbook
// built in memory renders built-in numbers from the locale.
TEST(ValueAsStringTest, InMemoryAndReadWorkbooks) {
    // The same cells are read under two processing states, so a difference between the two halves
    // comes from the choice of format text, not from the values.
    TWorkbook wb(1);
    TCells& cells = wb.Sheets().GetSheet(0).Cells();
    TCell date = cells.GetCell(0, 0);
    date.SetDateTime(45000);  // a "General" cell switches to built-in 14
    ASSERT_EQ(date.FormatStringIndex(), wb.FormatStrings().GetIndexByIfmt(14));
    TCell elapsed = cells.GetCell(0, 1);
    elapsed.SetDateTime(1.5);
    // Set after the value, because SetDateTime would itself pick format 14 for a General cell. The
    // argument is an index into the workbook's format table, not the format number, hence the
    // lookup.
    elapsed.SetFormatStringIndex(wb.FormatStrings().GetIndexByIfmt(46));
    TCell percent = cells.GetCell(0, 2);
    percent.SetNumber(0.125);
    // A custom format has its own text in the table, so it must render alike in both states.
    percent.SetFormatStringIndex(wb.FormatStrings().AddFormat("0.0%"));
    TCell amount = cells.GetCell(0, 3);
    amount.SetNumber(-1234.5);
    amount.SetFormatStringIndex(wb.FormatStrings().GetIndexByIfmt(39));

    // The expectations below hold only in this state, so the test stops here if a new workbook
    // starts in another one.
    ASSERT_EQ(wb.ProcessingState(), psNothing);
    EXPECT_EQ(cells.GetCell(0, 0).ValueAsString(), "15.03.2023");  // the locale's short date
    EXPECT_EQ(cells.GetCell(0, 1).ValueAsString(), "36:00:00");    // a date-time of 1.5 set in memory
    EXPECT_EQ(cells.GetCell(0, 2).ValueAsString(), "12,5%");
    EXPECT_EQ(cells.GetCell(0, 3).ValueAsString(), "-1" + kNbsp + "234,50");  // Russian number form 39
    // This cell was never given a value; reading it gives an empty text instead of failing.
    EXPECT_EQ(cells.GetCell(500, 7).ValueAsString(), "");

    // From here built-in formats use the table's text too. Format 39 therefore changes from a
    // minus to brackets, while elapsed time stays at 36 hours because the stored 1.5 is not
    // shifted again as a file serial.
    wb.SetProcessingState(psDataFromFile);
    EXPECT_EQ(cells.GetCell(0, 0).ValueAsString(), "03.15.23");  // "mm/dd/yy" of the table
    EXPECT_EQ(cells.GetCell(0, 1).ValueAsString(), "36:00:00");
    EXPECT_EQ(cells.GetCell(0, 2).ValueAsString(), "12,5%");
    EXPECT_EQ(cells.GetCell(0, 3).ValueAsString(), "(1" + kNbsp + "234,50)");
}

}  // namespace
}  // namespace quill
