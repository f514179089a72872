// Value rules: length, number and date checks, their error lines and count,
// force mode, the two-digit-year repair and the number normalisations.
#include <gtest/gtest.h>

#include "document/sales_book.h"

namespace quill {
namespace {

// Puts values through the book's text, number and date checks and compares the answer, the error
// count and the log, then does the same for the two-digit-year repair and tests the free
// normalising functions. One table drives the three checks, each row run in normal and in force
// mode, where the report stays the same and just the answer may change. The book writes to log and
// prompts, declared first so that they outlive it, and its lines quote the current row number,
// which is 0 until an invoice is written.
class Rules : public ::testing::Test {
protected:
    RecordingLog log;
    RecordingPrompts prompts;
    TXMLSalesBook book{log, prompts};
    void SetUp() override { book.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0); }
};

enum class Check { Text, Number, Date };

struct RuleCase {
    Check check;
    const char* value;
    const char* rule;  // unused for dates
    bool passes;
    // The error line (after "№0"), "" when none; for two lines, the second.
    const char* line;
    // Errors counted and lines logged, which must agree. A date can give 2, one for the space in
    // it and one for the broken format.
    int count;
    bool forcedAnswer;  // the answer in force mode
};

TEST_F(Rules, ChecksAnswerLogAndCount) {
    // The checks append this text as it stands. Its own leading space is why some expected lines
    // have two spaces before the bracket and others one.
    const char* X = " (суффикс)";
    // A text rule is an exact length, a range or a minimum; a bare "10" is none of these and fails
    // even in force mode. For numbers, 19.2 allows 17 characters before the separator and 2 after,
    // so 17 digits pass and 18 fail. Digits are not required, hence "abc" passes, and a rule
    // without decimals takes "5." but not "1.5". Force mode does not rescue a number with a space
    // or two separators. A date needs its ten-character shape and must then exist: 2100 is no leap
    // year.
    const RuleCase cases[] = {
        {Check::Text, "1234567890", "=10", true, "", 0, true},
        {Check::Text, "123456789", "=10", false, ": Строка \"123456789\" не соответствует формату \"=10\"  (суффикс)",
         1, true},
        {Check::Text, "", "1-256", false, ": Строка \"\" не соответствует формату \"1-256\"  (суффикс)", 1, true},
        {Check::Text, "ИНН1", "=4", true, "", 0, true},  // code points, not bytes
        {Check::Text, "abcd", "4-", true, "", 0, true},
        {Check::Text, "abc", "4-", false, ": Строка \"abc\" не соответствует формату \"4-\"  (суффикс)", 1, true},
        {Check::Text, "x", "10", false, ": Неверный формат \"10\"  (суффикс)", 1, false},
        {Check::Number, "1234,56", "19.2", true, "", 0, true},
        {Check::Number, "1234,567", "19.2", false,
         ": Строка \"1234,567\" не может быть приведена к числовому формату 19.2!  (суффикс)", 1, true},
        {Check::Number, "12345678901234567.1", "19.2", true, "", 0, true},
        {Check::Number, "123456789012345678", "19.2", false,
         ": Строка \"123456789012345678\" не может быть приведена к числовому формату 19.2!  (суффикс)", 1, true},
        {Check::Number, "1 234,56", "19.2", false,
         ": Строка \"1 234,56\" не может быть отформатирована как число - в ней содержатся пробелы!  (суффикс)", 1,
         false},
        {Check::Number, "1\u00A0234,56", "19.2", true, "", 0, true},
        {Check::Number, "1.234,56", "19.2", false,
         ": Строка \"1.234,56\" не может быть отформатирована как число - в ней содержится более одного "
         "разделителя! (суффикс)",
         1, false},
        {Check::Number, "abc", "19.2", true, "", 0, true},
        // Spaces are found before a second point; lengths are in code points.
        {Check::Number, "1.2 3,4", "19.2", false,
         ": Строка \"1.2 3,4\" не может быть отформатирована как число - в ней содержатся пробелы!  (суффикс)", 1,
         false},
        {Check::Number, "ёёёёёёёёёёёёёёёёё,ж", "19.2", true, "", 0, true},
        {Check::Number, "ёёёёёёёёёёёёёёёёёё", "19.2", false,
         ": Строка \"ёёёёёёёёёёёёёёёёёё\" не может быть приведена к числовому формату 19.2!  (суффикс)", 1, true},
        {Check::Number, "5", "3", true, "", 0, true},
        {Check::Number, "1.5", "12", false,
         ": Строка \"1.5\" не может быть приведена к числовому формату 12!  (суффикс)", 1, true},
        {Check::Number, "5.", "12", true, "", 0, true},
        {Check::Number, "-12", "3", true, "", 0, true},
        {Check::Number, "1,5", "19,2", true, "", 0, true},
        {Check::Number, "1,555", "19,2", false,
         ": Строка \"1,555\" не может быть приведена к числовому формату 19.2!  (суффикс)", 1, true},
        {Check::Date, "31.12.2021", "", true, "", 0, true},
        {Check::Date, "29.02.2024", "", true, "", 0, true},
        {Check::Date, "31.02.2021", "", false,
         ": Неверный формат даты \"31.02.2021\", должен быть \"ДД.ММ.ГГГГ\": '31.02.2021' is not a valid date. "
         "(суффикс)",
         1, true},
        {Check::Date, "29.02.2100", "", false,
         ": Неверный формат даты \"29.02.2100\", должен быть \"ДД.ММ.ГГГГ\": '29.02.2100' is not a valid date. "
         "(суффикс)",
         1, true},
        {Check::Date, "2021-12-31", "", false,
         ": Неверный формат даты \"2021-12-31\", должен быть \"ДД.ММ.ГГГГ\". (суффикс)", 1, true},
        {Check::Date, "1.1.2021", "", false,
         ": Неверный формат даты \"1.1.2021\", должен быть \"ДД.ММ.ГГГГ\". (суффикс)", 1, true},
        // Ten bytes, nine characters.
        {Check::Date, "01.01.20ё", "", false,
         ": Неверный формат даты \"01.01.20ё\", должен быть \"ДД.ММ.ГГГГ\". (суффикс)", 1, true},
        // The space line, then the format line: two counts.
        {Check::Date, "01.01 2021", "", false,
         ": Неверный формат даты \"01.01 2021\", должен быть \"ДД.ММ.ГГГГ\". (суффикс)", 2, true},
        // A blank before the digits of a part is skipped: the date reads, but
        // the space is still reported.
        {Check::Date, " 1.01.2021", "", true,
         ": В дате не может содержаться пробела. Ошибка в значении \" 1.01.2021\", должен быть формат "
         "\"ДД.ММ.ГГГГ\". (суффикс)",
         1, true},
        {Check::Date, "00.01.2021", "", false,
         ": Неверный формат даты \"00.01.2021\", должен быть \"ДД.ММ.ГГГГ\": '00.01.2021' is not a valid date. "
         "(суффикс)",
         1, true},
        {Check::Date, "01.01.0000", "", false,
         ": Неверный формат даты \"01.01.0000\", должен быть \"ДД.ММ.ГГГГ\": '01.01.0000' is not a valid date. "
         "(суффикс)",
         1, true},
        {Check::Date, "01.+1.2021", "", false,
         ": Неверный формат даты \"01.+1.2021\", должен быть \"ДД.ММ.ГГГГ\": '01.+1.2021' is not a valid date. "
         "(суффикс)",
         1, true},
    };
    // Count and lines are expected to be the same in both passes, so force mode may turn a refusal
    // into a pass but must not hide the error.
    for (bool forced : {false, true}) {
        for (const RuleCase& c : cases) {
            log.lines.clear();
            // Create starts the count again, so each case is measured from zero and its lines
            // begin with row number 0.
            book.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0);
            book.SetFormWithErrors(forced);
            bool answer = false;
            switch (c.check) {
            case Check::Text: answer = book.CheckText(c.value, c.rule, X); break;
            case Check::Number: answer = book.CheckNumber(c.value, c.rule, X); break;
            case Check::Date: answer = book.CheckDate(c.value, true, X); break;
            }
            SCOPED_TRACE(std::string(c.value) + " / " + c.rule + (forced ? " forced" : ""));
            EXPECT_EQ(answer, forced ? c.forcedAnswer : c.passes);
            EXPECT_EQ(book.ErrCount(), c.count);
            // This has to stop the test on a mismatch, since back() below needs a line to exist.
            // Where two lines are expected, just the last is compared.
            ASSERT_EQ(log.lines.size(), static_cast<size_t>(c.count));
            if (c.count > 0) {
                EXPECT_EQ(log.lines.back(), std::string("№0") + c.line);
            }
        }
    }
}

TEST_F(Rules, SilentDateCheckWritesNothing) {
    // With the second argument false the answer is the same as in a reporting check, but neither
    // the impossible day nor the space reaches the log or the count.
    EXPECT_FALSE(book.CheckDate("31.02.2021", false, ""));
    EXPECT_FALSE(book.CheckDate("01.01 2021", false, ""));
    EXPECT_TRUE(book.CheckDate("01.02.2021", false, ""));
    EXPECT_EQ(book.ErrCount(), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Rules, ErrorLinesQuoteTheCurrentRowNumberAsPassed) {
    // The trailing space in "7 " is kept in the error lines. This invoice has no number and no
    // date, and exactly one line is expected for it; later checks go on quoting its row.
    book.WriteInvoice({.rowNo = "7 ", .total = "1", .operationCodes = "01"}, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].substr(0, std::string("№7 : ").size()), "№7 : ");
    book.CheckText("", "=2", "");
    EXPECT_EQ(log.lines.back(), "№7 : Строка \"\" не соответствует формату \"=2\" ");
}

TEST_F(Rules, ShortDates) {
    // A short date is lengthened only if the result is a real day: "31.02.21" would become
    // 31.02.2021 and so comes back as given. Lists of dates, other separators, blanks and plain
    // words also come back untouched, with nothing logged.
    const std::pair<const char*, const char*> cases[] = {
        {"31.12.21", "31.12.2021"},
        {"31.12. 21", "31.12.2021"},  // spaces go
        {"31.12.2021", "31.12.2021"},
        {"31/12/21", "31/12/21"},  // 6 characters once "/" is removed
        {"01.01.21;02.02.21", "01.01.21;02.02.21"},
        {"01.01.21,02.02.21", "01.01.21,02.02.21"},
        {"31.02.21", "31.02.21"},  // no such day in 2021
        {"   ", "   "},
        {"", ""},
        {"abcdefgh", "abcdefgh"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(book.CheckShortDate(in), out) << in;
    EXPECT_EQ(book.ErrCount(), 0);
    EXPECT_TRUE(log.lines.empty());

    // Force mode must not change what is written: the same answers, so
    // "13.01.24" still becomes a valid date instead of going out as is.
    book.SetFormWithErrors(true);
    // In force mode CheckDate answers true even for a malformed date, so a repair relying on that
    // answer would take "31.12.21" for good and leave it short.
    for (const auto& [in, out] : cases) EXPECT_EQ(book.CheckShortDate(in), out) << "forced: " << in;
    EXPECT_EQ(book.CheckShortDate("13.01.24"), "13.01.2024");
    EXPECT_EQ(book.ErrCount(), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST(Normalisation, LineSumsAndTotals) {
    EXPECT_EQ(NormalizeLineSum(" 1\u00A0234,56 "), "1234.56");
    EXPECT_EQ(NormalizeLineSum("12"), "12");
    EXPECT_EQ(NormalizeLineSum("-1234.50"), "-1234.50");
    EXPECT_EQ(NormalizeLineSum("1234.5\t"), "1234.5");
    EXPECT_EQ(NormalizeLineSum("1 234,5"), "1234.5");
    EXPECT_EQ(NormalizeLineSum(""), "");
    // Every comma becomes a point; only spaces go from inside.
    EXPECT_EQ(NormalizeLineSum("1,2,3"), "1.2.3");
    // Tabs go from the ends but stay inside, unlike spaces, so the tab between 1 and 2 survives.
    EXPECT_EQ(NormalizeLineSum(" 1\t2 3 "), "1\t23");
    EXPECT_EQ(NormalizeLineSum("\u20AC 1 234,5"), "\u20AC1234.5");
    // Unlike NormalizeLineSum, this trims the ends and turns the comma into a point but keeps the
    // no-break space between the digits.
    EXPECT_EQ(NormalizeTotal(" 1\u00A0234,56 "), "1\u00A0234.56");
}

}  // namespace
}  // namespace quill
