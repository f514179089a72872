// Totals: reading and summing column values, the extra values of the
// additional sheet, the "Внимание" box, and the totals on the book element.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/encoding.h"
#include "document/sales_book.h"
#include "../tools/xorshift.h"

namespace quill {
namespace {

// Checks how column values are read, added up, formatted and written, first through
// ParseLocaleFloat and FormatSum, then through a book that SetUp creates afresh for each test.
// Cells go in as a Field or a TextColumn; the book answers with the sum as text and leaves its
// complaints in the log, the prompts and the error count. Totals go through Summary into the book
// element, and BookTag reads them back from the saved document.
struct Field {
    quill::TextColumn StrValues;
};

class Totals : public ::testing::Test {
protected:
    // log and prompts stand ahead of book because members are destroyed in reverse order: the book
    // keeps writing to both, so they must outlive it.
    RecordingLog log;
    RecordingPrompts prompts;
    TXMLSalesBook book{log, prompts};
    void SetUp() override { book.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0); }

    // The start tag of the book element.
    std::string BookTag() {
        std::string text = DecodeWindows1251(book.SaveToString());
        // The prefix matches КнигаПродДЛ as well, so one helper serves both the sales book and the
        // additional sheet.
        size_t open = text.find("<КнигаПрод");
        if (open == std::string::npos) return "(no book)";
        return text.substr(open, text.find('>', open) + 1 - open);
    }
    // Both vectors need at least eight entries, taken by position: the sums for 20, 18, 10 and 0,
    // the tax for 20, 18 and 10, then the exempt sales. An empty entry leaves its attribute out.
    void Summary(int dataType, bool useBook, const std::vector<std::string>& sums,
                 const std::vector<std::string>& edits) {
        const RateSums columns{sums[0], sums[1], sums[2], sums[3], sums[4], sums[5], sums[6], sums[7]};
        const RateSums typed{edits[0], edits[1], edits[2], edits[3], edits[4], edits[5], edits[6], edits[7]};
        book.WriteSummary(columns, dataType, useBook, typed);
    }
};

TEST(SumReading, ParseLocaleFloat) {
    struct Case {
        const char* text;
        const char* sep;
        bool ok;
        long double value;
    };
    // Digits may be missing on one side of the separator but not on both: "3," gives 3, while ","
    // alone is refused. Just the separator passed in counts, so "1.5" fails with a comma. An
    // exponent needs digits on both sides, a value beyond the type's range (1e99999) fails, and a
    // leading space is not skipped.
    const Case cases[] = {
        {"1,5", ",", true, 1.5L}, {"1.5", ",", false, 0},   {"1.5", ".", true, 1.5L}, {"-2", ",", true, -2},
        {"+,5", ",", true, 0.5L}, {"3,", ",", true, 3},     {"1e3", ",", true, 1000}, {"1,5E-1", ",", true, 0.15L},
        {"e3", ",", false, 0},    {"1e", ",", false, 0},    {"", ",", false, 0},      {"+", ",", false, 0},
        {",", ",", false, 0},     {"1,2,3", ",", false, 0}, {"12a", ",", false, 0},   {"1e99999", ",", false, 0},
        {" 1", ",", false, 0},
    };
    for (const Case& c : cases) {
        long double value = 0;
        EXPECT_EQ(ParseLocaleFloat(c.text, c.sep, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(static_cast<double>(value), static_cast<double>(c.value), 1e-12) << c.text;
        }
    }
}

// Every decimal reads as strtold reads it, to the last bit of the long
// double: short ones, 19 and 20 digits, signs, zeros and points anywhere.
TEST(SumReading, ParseLocaleFloatAsStrtold) {
    test::XorShift bits(0x9E3779B97F4A7C15u);
    const auto random = [&](uint64_t n) { return bits() % n; };
    for (int i = 0; i < 200000; ++i) {
        std::string text = random(3) == 0 ? "-" : random(5) == 0 ? "+" : "";
        const size_t count = 1 + random(i % 10 == 0 ? 22 : 12);
        // The range runs past the last digit, so some texts have no point: with count 3, values 0
        // to 2 put it before that digit and 3 or 4 leave it out.
        const size_t point = random(count + 2);
        for (size_t k = 0; k < count; ++k) {
            if (k == point) text += '.';
            text += static_cast<char>('0' + random(10));
        }
        long double value = 0;
        ASSERT_TRUE(ParseLocaleFloat(text, ".", value)) << text;
        const long double expected = std::strtold(text.c_str(), nullptr);
        // Zero and minus zero compare equal, so without the sign bit "-0.0" could lose its sign
        // unnoticed.
        ASSERT_TRUE(value == expected && std::signbit(value) == std::signbit(expected)) << text;
    }
}

TEST(SumReading, FormatSum) {
    // At most two decimals are written, trailing zeros are dropped, and a value that rounds to
    // zero loses its minus. 0.125 and 0.375 are exact in binary, so they are true ties: 0.12 and
    // 0.38 both end in an even digit. At 1e15 the text turns to exponent form.
    const std::pair<long double, const char*> cases[] = {
        {0, "0"},          {300.3L, "300.3"},
        {0.007L, "0.01"},  {0.125L, "0.12"},  // exactly halfway: to the even neighbour
        {0.375L, "0.38"},  {-0.001L, "0"},
        {-12.5L, "-12.5"}, {1234567890123.45L, "1234567890123.45"},
        {1e15L, "1E15"},   {1.5e16L, "1.5E16"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatSum(value), text) << text;
}

TEST_F(Totals, SumsWithTheRegionalSeparator) {
    EXPECT_EQ(book.SumColumn(Field{{"100,10", "200.2"}}, "caption", ""), "300.3");
    // Rounding comes after the adding: 0.004 + 0.003 is 0.007, hence 0.01. Cells rounded one by
    // one would give 0.
    EXPECT_EQ(book.SumColumn(Field{{"0,004", "0,003"}}, "caption", ""), "0.01");
    EXPECT_EQ(book.SumColumn(Field{{"1 000,50", "2000.25", "", "  "}}, "caption", ""), "3000.75");
    EXPECT_EQ(book.SumColumn(Field{{"1\u00A0000,50", "-0,50"}}, "caption", ""), "1000");
    EXPECT_EQ(book.SumColumn(Field{}, "caption", ""), "0");
    book.SetFormatSettings(LocaleFormatSettings::EnglishUS());
    EXPECT_EQ(book.LocaleDecimalSeparator(), ".");
    EXPECT_EQ(book.SumColumn(Field{{"1 000,50", "2000.25"}}, "caption", ""), "3000.75");
    EXPECT_EQ(book.ErrCount(), 0);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Totals, UnreadableCellsAreRowErrorsWithOneBoxPerColumn) {
    const std::string caption = "Ошибка подсчета сумм: нечисловое значение!";
    Field numbers{{"1", "2", "3", "4"}};
    // The fourth argument supplies the row numbers for the error lines. Unreadable cells add
    // nothing, so 10 + 5 remains. The point in "1.000,5" becomes the regional comma before
    // reading, which makes two separators and is why the message quotes '1,000,5'.
    EXPECT_EQ(book.SumColumn(Field{{"abc", "10", "1.000,5", "5"}}, caption, "", numbers), "15");
    EXPECT_EQ(book.ErrCount(), 2);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"№1: " + caption + " 'abc' is not a valid floating point value",
                                        "№3: " + caption + " '1,000,5' is not a valid floating point value"}));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, "Внимание");
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompts.shown[0].text, caption + "\r\n'abc' is not a valid floating point value");

    // The next column gets its own box.
    EXPECT_EQ(book.SumColumn(Field{{"x"}}, caption, "", numbers), "0");
    EXPECT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(book.ErrCount(), 3);
}

// A long column is read on two threads: the sum and the errors, in row
// order, are those of reading it one cell after another.
TEST_F(Totals, LongColumnSumsAndReportsInRowOrder) {
    const std::string caption = "Ошибка подсчета сумм: нечисловое значение!";
    Field values, numbers;
    long double expected = 0;
    std::vector<std::string> lines;
    for (int row = 0; row < 30000; ++row) {
        numbers.StrValues.push_back(std::to_string(row + 1));
        // Rows 7, 9008, 18009 and 27010 are bad and appear in the log as 8, 9009, 18010 and 27011.
        // Being tested before the blanks, 27010 is bad although it is a multiple of five.
        if (row % 9001 == 7) {
            values.StrValues.push_back("x" + std::to_string(row));
            lines.push_back("№" + std::to_string(row + 1) + ": " + caption + " 'x" + std::to_string(row) +
                            "' is not a valid floating point value");
            continue;
        }
        const std::string text = std::to_string(row % 977) + "," + std::to_string(10 + row % 90);
        values.StrValues.push_back(row % 5 == 0 ? std::string() : text);
        if (row % 5 == 0) continue;
        long double v = 0;
        ASSERT_TRUE(ParseLocaleFloat(text, ",", v));
        expected += v;
    }
    EXPECT_EQ(book.SumColumn(values, caption, "", numbers), FormatSum(expected));
    EXPECT_EQ(log.lines, lines);
    EXPECT_EQ(book.ErrCount(), 4);
    EXPECT_EQ(prompts.shown.size(), 1u);
}

// Columns summed together (their runs shared by two threads) give each the
// sum and the unreadable rows it gives alone, whatever their lengths.
TEST_F(Totals, ColumnsSummedTogetherAsEachAlone) {
    std::vector<TextColumn> columns(4);
    for (int row = 0; row < 20000; ++row) columns[0].push_back(std::to_string(row % 313) + ",25");
    for (int row = 0; row < 12000; ++row) columns[1].push_back(row % 5000 == 4999 ? "x" : std::to_string(row));
    for (int row = 0; row < 17; ++row) columns[3].push_back(row == 16 ? "y" : "0.5");
    const std::vector<std::string> extras = {"", "", "", ""};
    std::vector<TXMLSalesBook::SummedColumn> summed;
    // summed holds addresses, so columns and extras must stay alive and unmoved until SumAhead
    // returns.
    for (size_t c = 0; c < columns.size(); ++c) summed.push_back({&columns[c], &extras[c]});
    const std::vector<TXMLSalesBook::ColumnSum> together = book.SumAhead(summed);
    ASSERT_EQ(together.size(), columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(c);
        const TXMLSalesBook::ColumnSum alone = book.SumAhead(columns[c], extras[c]);
        EXPECT_EQ(together[c].sum, alone.sum);
        // notNumbers holds zero-based positions in the column, not the row numbers that SumColumn
        // puts in the log.
        EXPECT_EQ(together[c].notNumbers, alone.notNumbers);
    }
    EXPECT_EQ(together[1].notNumbers, (std::vector<size_t>{4999, 9999}));
    EXPECT_EQ(together[2].sum, "0");
    EXPECT_EQ(together[3].sum, "8");
    EXPECT_EQ(together[3].notNumbers, std::vector<size_t>{16});
}

TEST_F(Totals, ExtraValuesBelongToTheAdditionalSheet) {
    struct Case {
        int dataType;
        bool useBook;
        const char* extra;
        const char* sum;
        const char* logLine;  // "" for none
    };
    // The extra value is trimmed and then loses one inner space, so " 1 000 " adds 1000, while "1
    // 000 000,00" still has a space and is refused. A refused value is logged and counted, and the
    // sum of the cells stands without it.
    const Case cases[] = {
        {1, true, "1000", "1100.5", ""},
        {1, true, " 1 000 ", "1100.5", ""},  // the first space goes
        {1, true, "1.000,5", "100.5", "Не могу добавить \"1.000,5\"."},
        {1, true, "2.5", "103", ""},
        {1, true, "1 000 000,00", "100.5", "Не могу добавить \"1 000 000,00\"."},
        {1, true, "   ", "100.5", ""},   // blank: nothing to add
        {1, false, "abc", "100.5", ""},  // switch off: not looked at
        {0, true, "1000", "100.5", ""},  // sales book: the typed totals are hidden
        {0, true, "abc", "100.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        log.lines.clear();
        // Create starts the error count again; without it the second refused value would bring the
        // count to 2.
        book.Create("/tmp/NO_NDS.9_x.xml", 0, false, c.dataType);
        book.SetUseBook(c.useBook);
        EXPECT_EQ(book.SumColumn(Field{{"100,5"}}, "caption", c.extra), c.sum);
        // A column of blank cells alone: the typed total all the same.
        TextColumn blank;
        blank.push_back_empty(20000);
        const std::string typed = std::string(c.sum) == "100.5" ? "0" : FormatSum(std::stold(c.sum) - 100.5L);
        EXPECT_EQ(book.SumAhead(blank, c.extra).sum, typed);
        if (*c.logLine) {
            EXPECT_EQ(log.lines, std::vector<std::string>{c.logLine});
            EXPECT_EQ(book.ErrCount(), 1);
        } else {
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(book.ErrCount(), 0);
        }
    }
}

TEST_F(Totals, SalesBookWithoutRows) {
    // The typed totals are passed with the switch on, yet data type 0 writes none of them. A sum
    // of "0" is a value and gets its attribute.
    Summary(0, true, {"0", "0", "0", "0", "0", "0", "0", "0"}, {"1", "2", "3", "4", "5", "6", "7", "8"});
    EXPECT_EQ(BookTag(),
              "<КнигаПрод СтПродБезНДС20=\"0\" СтПродБезНДС18=\"0\" СтПродБезНДС10=\"0\" СтПродБезНДС0=\"0\" "
              "СумНДСВсКПр20=\"0\" СумНДСВсКПр18=\"0\" СумНДСВсКПр10=\"0\" СтПродОсвВсКПр=\"0\"/>");
    EXPECT_EQ(book.ErrCount(), 0);
}

TEST_F(Totals, AdditionalSheetAttributesInOrder) {
    const std::vector<std::string> sums = {"1", "2", "3", "4", "5", "6", "7", "8"};
    // The first and fifth typed totals, "10" and "14", have no attribute in the expected tag. The
    // other six come ahead of the column sums, and "11,5" is written with a point.
    const std::vector<std::string> edits = {"10", "11,5", "12", "13", "14", "15", "16", "17"};
    book.Create("/tmp/NO_NDS.91_x.xml", 0, false, 1);
    Summary(1, true, sums, edits);
    EXPECT_EQ(BookTag(),
              "<КнигаПродДЛ ИтСтПродКПр18=\"11.5\" ИтСтПродКПр10=\"12\" ИтСтПродКПр0=\"13\" СумНДСИтКПр18=\"15\" "
              "СумНДСИтКПр10=\"16\" ИтСтПродОсвКПр=\"17\" СтПродВсП1Р9_20=\"1\" СтПродВсП1Р9_18=\"2\" "
              "СтПродВсП1Р9_10=\"3\" СтПродВсП1Р9_0=\"4\" СумНДСВсП1Р9_20=\"5\" СумНДСВсП1Р9_18=\"6\" "
              "СумНДСВсП1Р9_10=\"7\" СтПродОсвП1Р9Вс=\"8\"/>");
    book.Create("/tmp/NO_NDS.91_x.xml", 0, false, 1);
    Summary(1, false, sums, edits);
    EXPECT_EQ(BookTag(),
              "<КнигаПродДЛ СтПродВсП1Р9_20=\"1\" СтПродВсП1Р9_18=\"2\" СтПродВсП1Р9_10=\"3\" СтПродВсП1Р9_0=\"4\" "
              "СумНДСВсП1Р9_20=\"5\" СумНДСВсП1Р9_18=\"6\" СумНДСВсП1Р9_10=\"7\" СтПродОсвП1Р9Вс=\"8\"/>");
    // Called again: the same attributes in their places.
    Summary(1, false, {"9", "2", "3", "4", "5", "6", "7", "8"}, edits);
    EXPECT_EQ(BookTag().substr(0, BookTag().find(" СтПродВсП1Р9_18")), "<КнигаПродДЛ СтПродВсП1Р9_20=\"9\"");
    EXPECT_EQ(book.ErrCount(), 0);
}

TEST_F(Totals, BadBookTotalsAreLeftOutWithTheLastRowNumber) {
    book.Create("/tmp/NO_NDS.91_x.xml", 0, false, 1);
    // Force mode decides what is written below: a value that breaks the 19.2 lengths is reported
    // but kept, as "1.234" and the twenty digits are, while one with a space or two separators is
    // reported and left out.
    book.SetFormWithErrors(true);
    // This row makes 42 the number that the error lines quote, and its element is why the tag
    // below ends without a slash.
    ASSERT_TRUE(book.WriteInvoice(
        {.rowNo = "42", .invoiceNo = "1", .invoiceDate = "01.01.2024", .total = "1", .operationCodes = "01"}, 1));
    Summary(1, true, {"1", "", "", "", "", "", "", "12345678901234567890"},
            {"", "1 000", "", "1,2.3", "", "", "", "1,234"});
    EXPECT_EQ(BookTag(),
              "<КнигаПродДЛ ИтСтПродОсвКПр=\"1.234\" СтПродВсП1Р9_20=\"1\" "
              "СтПродОсвП1Р9Вс=\"12345678901234567890\">");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "№42: Строка \"1 000\" не может быть отформатирована как число - в ней содержатся пробелы! ",
                  "№42: Строка \"1,2.3\" не может быть отформатирована как число - в ней содержится более одного "
                  "разделителя!",
                  "№42: Строка \"1,234\" не может быть приведена к числовому формату 19.2! ",
                  "№42: Строка \"12345678901234567890\" не может быть приведена к числовому формату 19.2! ",
              }));
    EXPECT_EQ(book.ErrCount(), 4);
}

TEST_F(Totals, CurrentDataModeHasNoTotals) {
    // The second argument, 1 here and 0 in the next test, is what keeps the totals from creating a
    // book element.
    book.Create("/tmp/NO_NDS.9_x.xml", 1, true, 0);
    Summary(0, false, {"1", "2", "3", "4", "5", "6", "7", "8"}, {"", "", "", "", "", "", "", ""});
    EXPECT_EQ(BookTag(), "(no book)");
}

TEST_F(Totals, TotalsMakeTheBookWhenNoRowDid) {
    book.Create("/tmp/NO_NDS.9_x.xml", 0, true, 0);
    // No invoice was written, so WriteSummary itself has to create the element; the empty sums
    // leave no attribute.
    Summary(0, false, {"1", "", "", "", "", "", "", ""}, {"", "", "", "", "", "", "", ""});
    EXPECT_EQ(BookTag(), "<КнигаПрод СтПродБезНДС20=\"1\"/>");
}

}  // namespace
}  // namespace quill
