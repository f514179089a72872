// The value rules every attribute passes (text length, number, date), the
// two-digit-year repair, the error lines and the count.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/text.h"
#include "document/sales_book.h"

namespace quill {

namespace {

// Integer of a rule part; rule strings are the program's own, so anything
// that is not plain digits reads as 0.
int RuleInt(std::string_view s) {
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        if (value > 1000000) return 1000000;
    }
    return value;
}

// The code points of a text, for positional access.
std::u32string CodePoints(std::string_view s) {
    std::u32string out;
    for (size_t pos = 0; pos < s.size();) out += NextCodePoint(s, pos);
    return out;
}

// A date part: blanks before the digits skipped, then only digits.
bool DatePart(std::u32string_view part, int& value) {
    size_t i = 0;
    while (i < part.size() && part[i] == U' ') ++i;
    if (i == part.size()) return false;
    value = 0;
    for (; i < part.size(); ++i) {
        if (part[i] < U'0' || part[i] > U'9') return false;
        value = value * 10 + static_cast<int>(part[i] - U'0');
    }
    return true;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidCalendarDate(int day, int month, int year) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= days;
}

// What reading a text as ДД.ММ.ГГГГ finds: the first fault, and whether it
// holds a space (reported apart, and no fault when the date still reads).
enum class DateFault { None, Length, Separators, Value };
struct DateForm {
    DateFault fault = DateFault::None;
    bool space = false;
};

DateForm ReadDateForm(std::string_view date) {
    DateForm form;
    // Ten code points or a fault: they are read into a fixed array.
    char32_t a[10];
    size_t n = 0;
    if (date.size() == 10 && IsAscii(date)) {
        // Ten ASCII bytes, the common date: each byte is its code point.
        for (; n < 10; ++n) a[n] = static_cast<unsigned char>(date[n]);
    } else {
        for (size_t pos = 0; pos < date.size() && n <= 10;) {
            const char32_t cp = NextCodePoint(date, pos);
            if (n < 10) a[n] = cp;
            ++n;
        }
    }
    if (n != 10) {
        form.fault = DateFault::Length;
        return form;
    }
    form.space = std::find(a, a + 10, U' ') != a + 10;
    if (a[2] != U'.' || a[5] != U'.') {
        form.fault = DateFault::Separators;
        return form;
    }
    int day = 0, month = 0, year = 0;
    const std::u32string_view v(a, 10);
    if (!(DatePart(v.substr(0, 2), day) && DatePart(v.substr(3, 2), month) && DatePart(v.substr(6, 4), year) &&
          ValidCalendarDate(day, month, year)))
        form.fault = DateFault::Value;
    return form;
}

}  // namespace

void TXMLSalesBook::Report(const std::string& aLine, const std::string& aRowNo, long aRowIndex) {
    if (FQuiet) return;
    MessageRecord record;
    record.rowNumberText = aRowNo;
    record.attribute = FField;
    record.message = aLine;
    record.rowIndex = aRowIndex;
    FLog.AppendRecord(record);
    ++FErrCount;
}

void TXMLSalesBook::ReportRow(const std::string& aText) { Report("№" + FCurNo + aText, FCurNo); }

bool TXMLSalesBook::CheckText(const std::string& aValue, std::string_view aRule, std::string_view aSuffix) {
    int minLen = 0;
    int maxLen = 0;
    size_t dash = aRule.find('-');
    if (dash != std::string_view::npos) {
        minLen = RuleInt(aRule.substr(0, dash));
        maxLen = dash + 1 == aRule.size() ? 0 : RuleInt(aRule.substr(dash + 1));
    } else if (!aRule.empty() && aRule[0] == '=') {
        minLen = maxLen = RuleInt(aRule.substr(1));
    } else {
        ReportRow(": Неверный формат \"" + std::string(aRule) + "\" " + std::string(aSuffix));
        return false;
    }
    const size_t len = CodePointLength(aValue);
    if (len < static_cast<size_t>(minLen) || (maxLen > 0 && len > static_cast<size_t>(maxLen))) {
        ReportRow(": Строка \"" + aValue + "\" не соответствует формату \"" + std::string(aRule) + "\" " +
                  std::string(aSuffix));
        return FFormWithErrors;
    }
    return true;
}

bool TXMLSalesBook::CheckNumber(const std::string& aValue, std::string_view aRule, std::string_view aSuffix) {
    // One look at the value: its spaces, its points (a comma stands for the
    // point, in the value and in the rule) and whether it is ASCII.
    const auto isPoint = [](char c) { return c == '.' || c == ','; };
    size_t point = std::string_view::npos;
    bool space = false, secondPoint = false, ascii = true;
    for (size_t i = 0; i < aValue.size(); ++i) {
        const char c = aValue[i];
        if (c == ' ') {
            space = true;
        } else if (isPoint(c)) {
            if (point == std::string_view::npos)
                point = i;
            else
                secondPoint = true;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
        }
    }
    if (space) {
        ReportRow(": Строка \"" + aValue + "\" не может быть отформатирована как число - в ней содержатся пробелы! " +
                  std::string(aSuffix));
        return false;
    }
    const std::string_view value = aValue;
    if (secondPoint) {
        ReportRow(": Строка \"" + aValue +
                  "\" не может быть отформатирована как число - в ней содержится более одного разделителя!" +
                  std::string(aSuffix));
        return false;
    }
    const size_t rulePoint = std::find_if(aRule.begin(), aRule.end(), isPoint) - aRule.begin();
    const int total = RuleInt(aRule.substr(0, rulePoint));
    const int decimals = rulePoint == aRule.size() ? 0 : RuleInt(aRule.substr(rulePoint + 1));
    const std::string_view intPart = value.substr(0, point);
    const std::string_view fracPart = point == std::string::npos ? std::string_view() : value.substr(point + 1);
    const auto length = [ascii](std::string_view s) { return static_cast<long>(ascii ? s.size() : CodePointLength(s)); };
    if (length(intPart) > total - decimals || length(fracPart) > decimals) {
        ReportRow(": Строка \"" + aValue + "\" не может быть приведена к числовому формату " +
                  ReplacedAll(aRule, ",", ".") + "! " + std::string(aSuffix));
        return FFormWithErrors;
    }
    return true;
}

bool TXMLSalesBook::CheckDate(const std::string& aDate, bool aReport, std::string_view aSuffix) {
    auto fail = [&](const std::string& text) {
        if (aReport) ReportRow(text + std::string(aSuffix));
    };
    const DateForm form = ReadDateForm(aDate);
    if (form.fault == DateFault::Length || form.fault == DateFault::Separators) {
        if (form.space) {
            fail(": В дате не может содержаться пробела. Ошибка в значении \"" + aDate +
                 "\", должен быть формат \"ДД.ММ.ГГГГ\".");
        }
        fail(": Неверный формат даты \"" + aDate + "\", должен быть \"ДД.ММ.ГГГГ\".");
        return FFormWithErrors;
    }
    // A space alone does not reject a date that still reads as one.
    if (form.space)
        fail(": В дате не может содержаться пробела. Ошибка в значении \"" + aDate +
             "\", должен быть формат \"ДД.ММ.ГГГГ\".");
    if (form.fault == DateFault::None) return true;
    fail(": Неверный формат даты \"" + aDate + "\", должен быть \"ДД.ММ.ГГГГ\": '" + aDate + "' is not a valid date.");
    return FFormWithErrors;
}

std::string TXMLSalesBook::CheckShortDate(const std::string& aStrDate) {
    if (IsBlank(aStrDate)) return aStrDate;
    // Blanks and slashes dropped, commas as ";": most dates hold none of them
    // and are read as they stand.
    const bool asItStands = std::none_of(aStrDate.begin(), aStrDate.end(),
                                         [](char c) { return c == ' ' || c == '/' || c == ','; });
    std::string t;
    if (!asItStands) {
        for (char c : aStrDate) {
            if (c == ' ' || c == '/') continue;
            t += c == ',' ? ';' : c;
        }
    }
    const std::string& text = asItStands ? aStrDate : t;
    if (text.find(';') != std::string::npos) return aStrDate;
    // The date's own form decides, in force mode too: the answer of a silent
    // CheckDate is true for any text there, and no year would be widened.
    if (ReadDateForm(text).fault == DateFault::None) return aStrDate;
    const std::u32string cps = CodePoints(text);
    if (cps.size() == 8) {
        std::string t2;
        for (size_t i = 0; i < 6; ++i) AppendUtf8(t2, cps[i]);
        t2 += "20";
        AppendUtf8(t2, cps[6]);
        AppendUtf8(t2, cps[7]);
        if (ReadDateForm(t2).fault == DateFault::None) return t2;
    }
    return aStrDate;
}

std::string TXMLSalesBook::LocaleDecimalSeparator() const {
    const std::string& sep = Settings().DecimalSeparator;
    return sep.empty() ? std::string(",") : sep;
}

bool TXMLSalesBook::XmlSafe(std::string_view aValue, std::string_view aName, std::string_view aSuffix) {
    long code = FirstXmlIllegalChar(aValue);
    if (code < 0) return true;
    ReportRow(": Значение поля " + std::string(aName) + " содержит недопустимый в XML символ с кодом " +
              std::to_string(code) + std::string(aSuffix));
    return FFormWithErrors;
}

void NormalizeAsciiNumber(std::string_view aAscii, char aPoint, std::string& aOut) {
    const std::string_view t = TrimmedView(aAscii);
    // The text only shrinks: written in place, then cut to its length.
    aOut.resize(t.size());
    char* out = aOut.data();
    for (char c : t) {
        if (c == '.' || c == ',')
            *out++ = aPoint;
        else if (c != ' ')
            *out++ = c;
    }
    aOut.resize(static_cast<size_t>(out - aOut.data()));
}

std::string NormalizeLineSum(std::string_view aValue) {
    // Most sums are ASCII ("1234,56", "1 234.56"): one pass over the bytes.
    if (IsAscii(aValue)) {
        std::string out;
        NormalizeAsciiNumber(aValue, '.', out);
        return out;
    }
    std::string trimmed = ReplacedAll(Trim(aValue), ",", ".");
    std::string out;
    for (size_t pos = 0; pos < trimmed.size();) {
        size_t start = pos;
        char32_t cp = NextCodePoint(trimmed, pos);
        if (cp == U' ' || cp == 0xA0) continue;
        out.append(trimmed, start, pos - start);
    }
    return out;
}

std::string NormalizeTotal(std::string_view aValue) { return ReplacedAll(Trim(aValue), ",", "."); }

}  // namespace quill
