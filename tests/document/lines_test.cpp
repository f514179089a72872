// Sales book lines: attributes in order, cross-field rules, operation codes,
// child elements and their messages, with and without force mode.
#include <gtest/gtest.h>

#include <vector>

#include "common/encoding.h"
#include "document/sales_book.h"

// Rows are written with designated initializers that name only what differs
// from a valid row.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quill {
namespace {

// One row's values; the defaults make a valid row.
struct Row {
    // Designated initializers must follow declaration order, so moving a field breaks the rows
    // that name several. An empty string stands for a value that was not given. The three defaults
    // here show up in kHead and must change together with it.
    std::string no = "1", accNo = "15", accDate = "01.02.2024";
    std::string corrNo, corrDate, invNo, invDate, corrInvNo, corrInvDate;
    // The default sums are what kTail spells out. A case about missing sales values has to blank
    // sumSF, sf20 and nds20 together, because a taxable value left without its tax is an error of
    // its own.
    std::string curr, sumSFV, sumSF = "120", sf20 = "100", sf18, sf10, sf0, nds20 = "20", nds18, nds10, taxFree;
    std::string oper = "01", codeTov;
};

// Returns the book's own verdict on the row, which is not the same as "nothing was logged":
// several cases log an error and still give true.
bool Write(TXMLSalesBook& book, const Row& r, int dataType = 0) {
    // The values are matched to InvoiceLine by position. Nearly all are strings, so a swapped pair
    // would still compile and only show up as a value under the wrong attribute. The inner braces
    // hold the four values by rate, then the three taxes, then the exempt value.
    const InvoiceLine line{r.no,
                           r.accNo,
                           r.accDate,
                           r.corrNo,
                           r.corrDate,
                           r.invNo,
                           r.invDate,
                           r.corrInvNo,
                           r.corrInvDate,
                           r.curr,
                           r.sumSFV,
                           r.sumSF,
                           {r.sf20, r.sf18, r.sf10, r.sf0, r.nds20, r.nds18, r.nds10, r.taxFree},
                           r.oper,
                           r.codeTov};
    return book.WriteInvoice(line, dataType);
}

class Lines : public ::testing::Test {
protected:
    // The log and the prompts are declared before the book because its constructor takes them;
    // members are destroyed in reverse order, so both also outlive it.
    RecordingLog log;
    RecordingPrompts prompts;
    TXMLSalesBook book{log, prompts};
    // With false as the third argument the book element exists before any row, so an untouched
    // book reads as "" and not as "(no book)". The tests here read the text form and do not call
    // Save, so the path is only a name.
    void SetUp() override { book.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0); }

    // The content of the book element, lines joined as they stand in the file.
    std::string BookContent() {
        // The saved text is in Windows-1251 while the literals here are compared as decoded text,
        // so without this step no Cyrillic tag would be found.
        std::string text = DecodeWindows1251(book.SaveToString());
        size_t open = text.find("<КнигаПрод");
        if (open == std::string::npos) return "(no book)";
        // Searching for '>' from the tag's start skips whatever attributes the book element
        // carries. In an empty element the character before that '>' is a slash: start is one past
        // '>', so start - 2 is the slash, and there is no closing tag to look for.
        size_t start = text.find('>', open) + 1;
        if (text[start - 2] == '/') return "";
        size_t end = text.find("</КнигаПрод>");
        return text.substr(start, end - start);
    }
    // The single line element of the book.
    std::string Line() {
        // Cuts a fixed 8 characters off the front (line break and six spaces) and 6 off the end
        // (line break and four spaces) without comparing them. With two rows in the book the
        // result would hold both, so it suits tests that write one row.
        std::string content = BookContent();
        const std::string head = "\r\n      ", tail = "\r\n    ";
        // Keeps the unsigned subtraction below from wrapping round when the book is empty or is
        // the "(no book)" text.
        if (content.size() < head.size() + tail.size()) return "(no line)";
        return content.substr(head.size(), content.size() - head.size() - tail.size());
    }
};

// Left open on purpose: a case adds further attributes to it, then closes it with "/>" for a row
// that stopped early or with kTail for one that was completed.
const char* kHead = "<КнПродСтр НомерПор=\"1\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2024\"";
// Starts with the sales value because the correction, corrective invoice and currency attributes
// all come before it; a case puts those between kHead and kTail.
const char* kTail =
    " СтоимПродСФ=\"120\" СтоимПродСФ20=\"100\" СумНДССФ20=\"20\">\r\n        "
    "<КодВидОпер>01</КодВидОпер>\r\n      </КнПродСтр>";

// One row and everything it must leave behind. A false result still has an expected line, since a
// row that stops early keeps the element and the attributes written up to that point.
struct LineCase {
    const char* name;
    Row row;
    bool forced;
    bool result;
    std::string line;              // the line element as written
    // The complete list in order, not a sample: its size is also the expected error count.
    std::vector<std::string> log;  // the error lines
};

TEST_F(Lines, WriteInvoiceCases) {
    // Copied into strings so that the cases can join them with literals by +, which two character
    // pointers do not allow.
    const std::string head = kHead, tail = kTail;
    const std::string corrPair =
        "№1: Поля \"Номер исправления счета-фактуры продавца\" и \"Дата исправления счета-фактуры продавца\" "
        "должны быть оба заполнены или оба не заполнены!";
    // Outcomes differ by kind of error. A broken cross-field rule stops the row unless forced. A
    // badly formed optional value is left out and the row goes on: currency "84" fails "=3", and
    // the value in currency is then still asked for, while "ABCD" reduces to "" and asks for
    // nothing. A bad row number stops even a forced row. In sums a no-break space is dropped and a
    // comma becomes a point, so "1 000,00" with that space gives 1000.00, but a plain space is
    // refused. Operation codes split at semicolons and spaces, not commas, and "1" is padded to
    // "01".
    const LineCase cases[] = {
        {"valid row", Row{}, false, true, head + tail, {}},
        {"every attribute",
         Row{.no = "12",
             .corrNo = "1",
             .corrDate = "02.02.2024",
             .invNo = "К-7",
             .invDate = "03.02.2024",
             .corrInvNo = "2",
             .corrInvDate = "04.02.2024",
             .curr = "840",
             .sumSFV = "10,5",
             .sumSF = "1\u00A0000,00",
             .sf18 = "5",
             .sf10 = "6",
             .sf0 = "7",
             .nds18 = "0.9",
             .nds10 = "0.6",
             .taxFree = "8",
             .oper = "1;02 \"03\""},
         false,
         true,
         "<КнПродСтр НомерПор=\"12\" НомСчФПрод=\"15\" ДатаСчФПрод=\"01.02.2024\" НомИспрСчФ=\"1\" "
         "ДатаИспрСчФ=\"02.02.2024\" НомКСчФПрод=\"К-7\" ДатаКСчФПрод=\"03.02.2024\" НомИспрКСчФ=\"2\" "
         "ДатаИспрКСчФ=\"04.02.2024\" ОКВ=\"840\" СтоимПродСФВ=\"10.5\" СтоимПродСФ=\"1000.00\" "
         "СтоимПродСФ20=\"100\" СтоимПродСФ18=\"5\" СтоимПродСФ10=\"6\" СтоимПродСФ0=\"7\" СумНДССФ20=\"20\" "
         "СумНДССФ18=\"0.9\" СумНДССФ10=\"0.6\" СтоимПродОсв=\"8\">\r\n"
         "        <КодВидОпер>01</КодВидОпер>\r\n        <КодВидОпер>02</КодВидОпер>\r\n"
         "        <КодВидОпер>03</КодВидОпер>\r\n      </КнПродСтр>",
         {}},
        {"row number with a trailing space ends the row even forced",
         Row{.no = "5 "},
         true,
         false,
         "<КнПродСтр/>",
         {"№5 : Строка \"5 \" не может быть отформатирована как число - в ней содержатся пробелы! "}},
        {"invoice number too long ends the row",
         Row{.accNo = std::string(1001, '7')},
         false,
         false,
         "<КнПродСтр НомерПор=\"1\"/>",
         {"№1: Строка \"" + std::string(1001, '7') +
          "\" не соответствует формату \"1-1000\"  (ошибка в номере счета-фактуры)"}},
        {"bad invoice date ends the row",
         Row{.accDate = "1.2.2024"},
         false,
         false,
         "<КнПродСтр НомерПор=\"1\" НомСчФПрод=\"15\"/>",
         {"№1: Неверный формат даты \"1.2.2024\", должен быть \"ДД.ММ.ГГГГ\". (ошибка в дате счета-фактуры)"}},
        {"correction number without date", Row{.corrNo = "1"}, false, false, head + "/>", {corrPair}},
        {"correction number without date, forced",
         Row{.corrNo = "1"},
         true,
         true,
         head + " НомИспрСчФ=\"1\"" + tail,
         {corrPair}},
        {"correction number 0",
         Row{.corrNo = "0", .corrDate = "02.02.2024"},
         false,
         false,
         head + "/>",
         {"№1: Значение поля \"Номер исправления счета-фактуры продавца\" должно быть больше или равно 1!"}},
        {"correction number not an integer fails the same rule",
         Row{.corrNo = "1a", .corrDate = "02.02.2024"},
         false,
         false,
         head + "/>",
         {"№1: Значение поля \"Номер исправления счета-фактуры продавца\" должно быть больше или равно 1!"}},
        {"correction number with a sign is an integer",
         Row{.corrNo = "+1", .corrDate = "02.02.2024"},
         false,
         true,
         head + " НомИспрСчФ=\"+1\" ДатаИспрСчФ=\"02.02.2024\"" + tail,
         {}},
        {"correction number of four digits is left out",
         Row{.corrNo = "1000", .corrDate = "02.02.2024"},
         false,
         true,
         head + " ДатаИспрСчФ=\"02.02.2024\"" + tail,
         {"№1: Строка \"1000\" не может быть приведена к числовому формату 3!  (ошибка в номере исправления СФ)"}},
        {"corrective invoice date without its number",
         Row{.invDate = "03.02.2024"},
         false,
         false,
         head + "/>",
         {"№1: Поле \"Номер корректировочного счета-фактуры продавца\" должно быть заполнено!"}},
        {"corrective invoice number without its date",
         Row{.invNo = "7"},
         false,
         false,
         head + " НомКСчФПрод=\"7\"/>",
         {"№1: Поле \"Дата корректировочного счета-фактуры продавца\" должно быть заполнено!"}},
        {"correction of the corrective invoice, number 0",
         Row{.invNo = "7", .invDate = "03.02.2024", .corrInvNo = "-3", .corrInvDate = "04.02.2024"},
         false,
         false,
         head + " НомКСчФПрод=\"7\" ДатаКСчФПрод=\"03.02.2024\"/>",
         {"№1: Значение поля \"Номер исправления корректировочного счета-фактуры продавца\" должно быть больше "
          "или равно 1!"}},
        {"correction of the corrective invoice without number",
         Row{.invNo = "7", .invDate = "03.02.2024", .corrInvDate = "04.02.2024"},
         false,
         false,
         head + " НомКСчФПрод=\"7\" ДатаКСчФПрод=\"03.02.2024\"/>",
         {"№1: Поля \"Номер исправления корректировочного счета-фактуры продавца\" и \"Дата исправления "
          "корректировочного счета-фактуры продавца\" должны быть оба заполнены или оба не заполнены!"}},
        {"roubles need no value in currency", Row{.curr = "643"}, false, true, head + " ОКВ=\"643\"" + tail, {}},
        {"foreign currency needs its value",
         Row{.curr = "840"},
         false,
         false,
         head + " ОКВ=\"840\"/>",
         {"№1: Стоимость продаж по счету-фактуре в валюте счета-фактуры должна быть заполнена!"}},
        {"a currency name with its code is reduced to the code",
         Row{.curr = "Доллар США 840", .sumSFV = "5"},
         false,
         true,
         head + " ОКВ=\"840\" СтоимПродСФВ=\"5\"" + tail,
         {}},
        {"a two-character currency fails its rule",
         Row{.curr = "84"},
         false,
         false,
         head + "/>",
         {"№1: Строка \"84\" не соответствует формату \"=3\"  (ошибка в столбце \"Код валюты по ОКВ\")",
          "№1: Стоимость продаж по счету-фактуре в валюте счета-фактуры должна быть заполнена!"}},
        {"four letters reduce to nothing: rule fails, no value in currency needed",
         Row{.curr = "ABCD"},
         false,
         true,
         head + tail,
         {"№1: Строка \"\" не соответствует формату \"=3\"  (ошибка в столбце \"Код валюты по ОКВ\")"}},
        {"neither sales value nor exempt value",
         Row{.sumSF = "", .sf20 = "", .nds20 = ""},
         false,
         false,
         head + "/>",
         {"№1: Должно быть заполнено хотя бы одно из двух значений: СтоимПродСФ или СтоимПродОсв!"}},
        {"exempt value alone is enough",
         Row{.sumSF = "", .sf20 = "", .nds20 = "", .taxFree = "9"},
         false,
         true,
         head + " СтоимПродОсв=\"9\">\r\n        <КодВидОпер>01</КодВидОпер>\r\n      </КнПродСтр>",
         {}},
        {"taxable value without its tax",
         Row{.nds20 = ""},
         false,
         false,
         head + " СтоимПродСФ=\"120\" СтоимПродСФ20=\"100\"/>",
         {"№1: Поле СумНДССФ20 должно быть заполнено!"}},
        {"taxable value at 10% without its tax, forced",
         Row{.sf10 = "50"},
         true,
         true,
         head + " СтоимПродСФ=\"120\" СтоимПродСФ20=\"100\" СтоимПродСФ10=\"50\" СумНДССФ20=\"20\">\r\n"
                "        <КодВидОпер>01</КодВидОпер>\r\n      </КнПродСтр>",
         {"№1: Поле СумНДССФ10 должно быть заполнено!"}},
        {"a sum with plain spaces is left out even forced",
         Row{.sumSF = "1 000"},
         true,
         true,
         head + " СтоимПродСФ20=\"100\" СумНДССФ20=\"20\">\r\n        <КодВидОпер>01</КодВидОпер>\r\n"
                "      </КнПродСтр>",
         {"№1: Строка \"1 000\" не может быть отформатирована как число - в ней содержатся пробелы!  (ошибка в "
          "столбце \"Стоимость продаж по СФ в рублях и копейках\")"}},
        {"no operation code",
         Row{.oper = ""},
         false,
         false,
         head + tail.substr(0, tail.find('>')) + "/>",
         {"№1: Код вида операции должен быть заполнен!"}},
        {"operation codes 01,02 are one item that fails",
         Row{.oper = "01,02"},
         false,
         true,
         head + tail.substr(0, tail.find('>')) + "/>",
         {"№1: Строка \"001,02\" не соответствует формату \"=2\"  (ошибка в коде видов операций)"}},
        {"trailing separator and blank items", Row{.oper = " 01; ;\t"}, false, true, head + tail, {}},
        {"quoted code with a doubled quote",
         Row{.oper = "\"1\"\"\";01"},
         false,
         true,
         head + tail.substr(0, tail.find('>')) +
             ">\r\n        <КодВидОпер>1\"</КодВидОпер>\r\n"
             "        <КодВидОпер>01</КодВидОпер>\r\n      </КнПродСтр>",
         {}},
        {"markup characters are escaped",
         Row{.accNo = "A&B <\"x\">"},
         false,
         true,
         "<КнПродСтр НомерПор=\"1\" НомСчФПрод=\"A&amp;B &lt;&quot;x&quot;&gt;\" ДатаСчФПрод=\"01.02.2024\"" + tail,
         {}},
        {"a control character ends the row",
         Row{.accNo = "1\x01"
                      "2"},
         false,
         false,
         "<КнПродСтр НомерПор=\"1\"/>",
         {"№1: Значение поля НомСчФПрод содержит недопустимый в XML символ с кодом 1 (ошибка в номере "
          "счета-фактуры)"}},
        {"a control character becomes a space when forced",
         Row{.accNo = "1\x1f"
                      "2"},
         true,
         true,
         "<КнПродСтр НомерПор=\"1\" НомСчФПрод=\"1 2\" ДатаСчФПрод=\"01.02.2024\"" + tail,
         {"№1: Значение поля НомСчФПрод содержит недопустимый в XML символ с кодом 31 (ошибка в номере "
          "счета-фактуры)"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log belongs to the fixture and not to the document, so creating the book again does
        // not empty it.
        log.lines.clear();
        // Starts the document and its error count afresh; otherwise the count checked below would
        // include the errors of earlier cases.
        book.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0);
        // Set for every case, after Create, so that a forced case cannot pass its mode on to the
        // next one.
        book.SetFormWithErrors(c.forced);
        EXPECT_EQ(Write(book, c.row), c.result);
        EXPECT_EQ(Line(), c.line);
        EXPECT_EQ(log.lines, c.log);
        // Ties the two records of an error together: each logged line must have raised the count
        // by exactly one.
        EXPECT_EQ(book.ErrCount(), static_cast<int32_t>(c.log.size()));
    }
}

// Unlike "5 ", which leaves an empty line element behind, a number of blanks alone adds no
// element, and its message has no "№" prefix because there is no row to name.
TEST_F(Lines, BlankRowNumberAddsNoLine) {
    EXPECT_FALSE(Write(book, Row{.no = "  "}));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Не указан номер строки книги продаж"});
    EXPECT_EQ(book.ErrCount(), 1);
    EXPECT_EQ(BookContent(), "");
    EXPECT_FALSE(book.WritePayDoc("1", "01.01.2024"));  // no current line yet
}

// Passing 2 as Create's second argument switches writing off before any check runs: the empty row
// number, an error in the test above, is not even counted.
TEST_F(Lines, CurrentDataModeWritesNothing) {
    book.Create("/tmp/NO_NDS.9_x.xml", 2, true, 0);
    EXPECT_FALSE(Write(book, Row{.no = ""}));
    EXPECT_EQ(book.ErrCount(), 0);
    EXPECT_EQ(BookContent(), "(no book)");
}

// With true as the third argument Create leaves the book element out and the first row has to add
// it. The line must come out the same as in a book that had its element from the start.
TEST_F(Lines, FirstRowMakesTheBookWhenCreateDidNot) {
    book.Create("/tmp/NO_NDS.9_x.xml", 0, true, 0);
    EXPECT_EQ(BookContent(), "(no book)");
    EXPECT_TRUE(Write(book, Row{}));
    EXPECT_EQ(Line(), std::string(kHead) + kTail);
}

TEST_F(Lines, ChildOperations) {
    ASSERT_TRUE(Write(book, Row{}));
    const std::string kpp = "№1: Строка \"\" не соответствует формату \"=9\"  / КПП организации";

    // The quantity "2,5" does not fit its whole-number format, so only that attribute is dropped
    // and the element keeps the other three.
    book.WriteSvedTovProsled("10702020/010124/0000001", "796", "2,5", "1500", 0);
    // Three characters miss the 4-10 rule. The code is the whole content of its element, so no
    // element is written; the ten-character one after it is.
    book.WriteKodTov("123");
    book.WriteKodTov("8471300000");
    EXPECT_TRUE(book.WritePayDoc("п/п 5", "05.02.2024"));
    // This date has the right shape but names no real day. The element stays with its number alone
    // and the call gives false, whereas the empty number in the next call is logged too and yet
    // gives true.
    EXPECT_FALSE(book.WritePayDoc("6", "31.02.2024"));
    EXPECT_TRUE(book.WritePayDoc("", "06.02.2024"));
    // An organisation needs its КПП as well: the ИНН already written stays, the empty КПП is
    // logged and the call fails.
    EXPECT_FALSE(book.WriteBuyer("7701234567", "", "", 1));
    EXPECT_TRUE(book.WriteBuyer("", "", "770123456789", 2));

    EXPECT_EQ(Line(),
              std::string(kHead) +
                  " СтоимПродСФ=\"120\" СтоимПродСФ20=\"100\" СумНДССФ20=\"20\">\r\n"
                  "        <КодВидОпер>01</КодВидОпер>\r\n"
                  "        <СвРегНом РегНомПросл=\"10702020/010124/0000001\" ОКЕИ=\"796\" СтоимТовПросл=\"1500\"/>\r\n"
                  "        <КодВидТовар>8471300000</КодВидТовар>\r\n"
                  "        <ДокПдтвОпл НомДокПдтвОпл=\"п/п 5\" ДатаДокПдтвОпл=\"05.02.2024\"/>\r\n"
                  "        <ДокПдтвОпл НомДокПдтвОпл=\"6\"/>\r\n"
                  "        <ДокПдтвОпл ДатаДокПдтвОпл=\"06.02.2024\"/>\r\n"
                  "        <СвПокуп>\r\n          <СведЮЛ ИННЮЛ=\"7701234567\"/>\r\n        </СвПокуп>\r\n"
                  "        <СвПос>\r\n          <СведИП ИННФЛ=\"770123456789\"/>\r\n        </СвПос>\r\n"
                  "      </КнПродСтр>");
    // Findings come in call order and all name row 1, the current line. The second participant
    // adds none, which leaves five.
    const std::vector<std::string> expected = {
        "№1: Строка \"2,5\" не может быть приведена к числовому формату 10!  (ошибка в столбце \"Количество "
        "товара, подлежащего прослеживаемости\")",
        "№1: Строка \"123\" не соответствует формату \"4-10\"  (ошибка в номере кода вида товара)",
        "№1: Неверный формат даты \"31.02.2024\", должен быть \"ДД.ММ.ГГГГ\": '31.02.2024' is not a valid date.. "
        "Поле \"Дата документа, подтверждающего оплату\" заполнено не корректно!",
        "№1: Строка \"\" не соответствует формату \"1-256\" . Поле \"Номер документа, подтверждающего оплату\" "
        "должно быть заполнено!",
        kpp,
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(book.ErrCount(), 5);
}

TEST_F(Lines, CharactersXmlCannotCarryInChildValues) {
    // The explicit length of 3 keeps the zero byte inside the string; built from the pointer alone
    // it would end after "7".
    const std::string nul(
        "7\0"
        "8",
        3);
    // Both modes must log the same four findings; only what reaches the document differs.
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced);
        log.lines.clear();
        book.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0);
        book.SetFormWithErrors(forced);
        // A bad character in an operation code does not end the row as one in the invoice number
        // does, so this holds without force too.
        ASSERT_TRUE(Write(book, Row{.oper = "0\uFFFF"}));
        book.WritePayDoc(nul, "05.02.2024");
        book.WriteKodTov("1234\uFFFF");
        // Eleven digits and the control character make twelve, so the length rule for a person's
        // ИНН is met and only the character itself is reported.
        book.WriteBuyer("", "", "77012345678\x02", 1);
        const std::string last = " СумНДССФ20=\"20\"";
        // The default row's last attribute is the 20% tax, so what follows it is the end of the
        // opening tag and then the children.
        const std::string children = Line().substr(Line().find(last) + last.size());
        // Forced, each bad character becomes one space. Otherwise the value is dropped: an element
        // that consists of the value disappears, while one that carries it as an attribute stays
        // without it.
        if (forced) {
            EXPECT_EQ(children,
                      ">\r\n        <КодВидОпер>0 </КодВидОпер>\r\n"
                      "        <ДокПдтвОпл НомДокПдтвОпл=\"7 8\" ДатаДокПдтвОпл=\"05.02.2024\"/>\r\n"
                      "        <КодВидТовар>1234 </КодВидТовар>\r\n"
                      "        <СвПокуп>\r\n          <СведИП ИННФЛ=\"77012345678 \"/>\r\n        </СвПокуп>\r\n"
                      "      </КнПродСтр>");
        } else {
            EXPECT_EQ(children,
                      ">\r\n        <ДокПдтвОпл ДатаДокПдтвОпл=\"05.02.2024\"/>\r\n"
                      "        <СвПокуп>\r\n          <СведИП/>\r\n        </СвПокуп>\r\n      </КнПродСтр>");
        }
        const std::string tail = " содержит недопустимый в XML символ с кодом ";
        // The outer parentheses are needed because the macro would take the commas inside the
        // braces as separators between its own arguments.
        EXPECT_EQ(log.lines, (std::vector<std::string>{
                                 "№1: Значение поля КодВидОпер" + tail + "65535 (ошибка в коде видов операций)",
                                 "№1: Значение поля НомДокПдтвОпл" + tail + "0",
                                 "№1: Значение поля КодВидТовар" + tail + "65535 (ошибка в номере кода вида товара)",
                                 "№1: Значение поля ИННФЛ" + tail + "2",
                             }));
    }
}

TEST_F(Lines, ParticipantChecks) {
    struct Case {
        const char* jurInn;
        const char* jurKpp;
        const char* fizInn;
        // Picks the element: 1 gives СвПокуп, 2 and 3 both give СвПос.
        int ident;
        bool result;
        const char* element;
        const char* logTail;  // after "№1: ", "" for none
    };
    // Either organisation value leads to СведЮЛ, even a КПП alone, which then fails on the empty
    // ИНН. A bad ИНН stops before the КПП, so a good "770101001" is not written after it. With all
    // three blank the outer element is written empty and the call succeeds.
    const Case cases[] = {
        {"7701234567", "770101001", "", 1, true,
         "<СвПокуп>\r\n          <СведЮЛ ИННЮЛ=\"7701234567\" КПП=\"770101001\"/>\r\n        </СвПокуп>", ""},
        {"770123456", "770101001", "", 1, false, "<СвПокуп>\r\n          <СведЮЛ/>\r\n        </СвПокуп>",
         "Строка \"770123456\" не соответствует формату \"=10\"  / ИНН организации"},
        {"", "770101001", "", 2, false, "<СвПос>\r\n          <СведЮЛ/>\r\n        </СвПос>",
         "Строка \"\" не соответствует формату \"=10\"  / ИНН организации"},
        {"", "", "77012345678", 3, false, "<СвПос>\r\n          <СведИП/>\r\n        </СвПос>",
         "Строка \"77012345678\" не соответствует формату \"=12\"  / ИНН физ. лица"},
        {"", "", "", 1, true, "<СвПокуп/>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        log.lines.clear();
        book.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0);
        ASSERT_TRUE(Write(book, Row{}));
        EXPECT_EQ(book.WriteBuyer(c.jurInn, c.jurKpp, c.fizInn, c.ident), c.result);
        const std::string line = Line();
        // The default row has a single operation code, so everything after its closing tag comes
        // from the participant call; comparing all of it also shows that nothing else was added.
        const std::string children = line.substr(line.find("</КодВидОпер>") + std::string("</КодВидОпер>").size());
        EXPECT_EQ(children, "\r\n        " + std::string(c.element) + "\r\n      </КнПродСтр>");
        if (*c.logTail) {
            EXPECT_EQ(log.lines, std::vector<std::string>{std::string("№1: ") + c.logTail});
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
    }
    book.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0);
    ASSERT_TRUE(Write(book, Row{}));
    // Switched on after the row, so only the participant is written in force mode: both values are
    // too short and both are kept.
    book.SetFormWithErrors(true);
    EXPECT_TRUE(book.WriteAgent("7701", "1", ""));
    EXPECT_NE(Line().find("<СвПос>\r\n          <СведЮЛ ИННЮЛ=\"7701\" КПП=\"1\"/>"), std::string::npos);
}

// Rows written by other documents of the same frame, joined in order, make
// the file and the state that writing them here would have made: the lines,
// the error count, the row number and attribute later findings name.
TEST_F(Lines, RowsWrittenElsewhereJoinInOrder) {
    // The second and fourth rows fail in the row itself and the last has no number, so errors fall
    // into different runs and the last run leaves no line at all.
    const std::vector<Row> rows = {Row{.no = "1"}, Row{.no = "2", .accDate = "31.02.2024"}, Row{.no = "3"},
                                   Row{.no = "4", .sf20 = "x"}, Row{.no = "5"}, Row{.no = ""}};
    // Shared by both ways of writing so that they make identical calls. The fifth row also gets a
    // goods code that is too short, a finding that comes from a child and not from the row.
    const auto write = [&](TXMLSalesBook& to, size_t i) {
        Write(to, rows[i]);
        if (i == 4) to.WriteKodTov("12");
    };
    for (size_t i = 0; i < rows.size(); ++i) write(book, i);

    RecordingLog joinedLog;
    TXMLSalesBook joined{joinedLog, prompts};
    joined.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0);
    // Half-open ranges that cover all six rows without gap or overlap; the last holds only the row
    // without a number.
    for (const auto& [first, end] : {std::pair{0, 2}, std::pair{2, 4}, std::pair{4, 5}, std::pair{5, 6}}) {
        RecordingLog partLog;
        TXMLSalesBook part{partLog, prompts};
        part.Create("/tmp/NO_NDS.9_x.xml", 0, false, 0);
        for (int i = first; i < end; ++i) write(part, i);
        joined.AppendWrittenRows(part.TakeWrittenRows());
        // Joining carries over the lines and the error count but logs nothing itself, so the
        // findings of each part are added here, in the same order as the rows.
        joinedLog.lines.insert(joinedLog.lines.end(), partLog.lines.begin(), partLog.lines.end());
    }
    EXPECT_EQ(joined.SaveToString(), book.SaveToString());
    EXPECT_EQ(joinedLog.lines, log.lines);
    EXPECT_EQ(joined.ErrCount(), book.ErrCount());
    // Guards against a comparison that would pass only because neither book had any errors.
    EXPECT_GE(book.ErrCount(), 3);
    // The last run, the blank row number alone, named no row: "5" stays.
    EXPECT_EQ(joined.CurNo(), "5");
    // The same failing check on both books brings out the row number and attribute each one
    // remembers, so a join that lost either would give a different message.
    joined.CheckNumber("12345678901234567890123", "19.2", "");
    book.CheckNumber("12345678901234567890123", "19.2", "");
    EXPECT_EQ(joinedLog.lines.back(), log.lines.back());
    // Finding the prefix at position 0 means the message starts with it. The previous last line
    // was the one about the missing row number, which has no prefix, so this also shows that the
    // check logged something new.
    EXPECT_EQ(joinedLog.lines.back().rfind("№5:", 0), 0u) << joinedLog.lines.back();
}

}  // namespace
}  // namespace quill
