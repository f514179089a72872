// The totals of the book element: summing the columns of the sheet and
// writing the eight sums (and for the additional sheet the book's own totals).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/text.h"
#include "document/sales_book.h"

namespace quill {

namespace {

const char* kNoBreakSpace = "\xC2\xA0";

void ReplaceAllText(std::string& s, std::string_view from, std::string_view to) {
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

void ReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
    size_t pos = s.find(from);
    if (pos != std::string::npos) s.replace(pos, from.size(), to);
}

}  // namespace

bool ParseLocaleFloat(std::string_view aText, std::string_view aSeparator, long double& aValue) {
    // Rebuilt in the C locale's form for strtold, after checking the syntax.
    std::string plain;
    size_t i = 0;
    if (i < aText.size() && (aText[i] == '+' || aText[i] == '-')) plain += aText[i++];
    size_t digits = 0;
    while (i < aText.size() && aText[i] >= '0' && aText[i] <= '9') plain += aText[i++], ++digits;
    if (!aSeparator.empty() && aText.substr(i, aSeparator.size()) == aSeparator) {
        i += aSeparator.size();
        plain += '.';
        while (i < aText.size() && aText[i] >= '0' && aText[i] <= '9') plain += aText[i++], ++digits;
    }
    if (digits == 0) return false;
    if (i < aText.size() && (aText[i] == 'e' || aText[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < aText.size() && (aText[i] == '+' || aText[i] == '-')) plain += aText[i++];
        size_t expDigits = 0;
        while (i < aText.size() && aText[i] >= '0' && aText[i] <= '9') plain += aText[i++], ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != aText.size()) return false;
    char* end = nullptr;
    long double value = std::strtold(plain.c_str(), &end);
    if (!std::isfinite(value)) return false;
    aValue = value;
    return true;
}

bool ReadSumCell(std::string_view aText, std::string_view aSeparator, long double& aValue, std::string& aNormalized) {
    std::string s = Trim(aText);
    const std::string sep(aSeparator);
    ReplaceAllText(s, ".", sep);
    ReplaceAllText(s, ",", sep);
    ReplaceAllText(s, " ", "");
    ReplaceAllText(s, kNoBreakSpace, "");
    aNormalized = s;
    return ParseLocaleFloat(s, aSeparator, aValue);
}

bool ReadExtraValue(std::string_view aText, std::string_view aSeparator, long double& aValue) {
    std::string s = Trim(aText);
    ReplaceFirst(s, ".", aSeparator);
    ReplaceFirst(s, ",", aSeparator);
    ReplaceFirst(s, " ", "");
    return ParseLocaleFloat(s, aSeparator, aValue);
}

std::string FormatSum(long double aValue) {
    // Two places, halves to the even neighbour (the default rounding mode).
    long double rounded = std::nearbyint(aValue * 100.0L) / 100.0L;
    if (rounded == 0) rounded = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15Lg", rounded);
    std::string text = buf;
    // An exponent is written as "E" + its value, without a plus or leading zeros.
    size_t e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        int exponent = std::atoi(text.c_str() + e + 1);
        text = mantissa + "E" + std::to_string(exponent);
    }
    ReplaceAllText(text, ",", ".");
    return text;
}

std::string TXMLSalesBook::SumValues(const std::vector<std::string>& aValues, const std::string& aErrCaption,
                                     const std::string& aExtraValue, const std::vector<std::string>* aRowNumbers) {
    const std::string sep = LocaleDecimalSeparator();
    long double extra = 0;
    // The typed totals belong to the additional sheet; a blank one adds nothing.
    if (FUseBook && FDataType != 0 && !IsBlank(aExtraValue) && !ReadExtraValue(aExtraValue, sep, extra)) {
        FField.clear();
        Report("Не могу добавить \"" + aExtraValue + "\".");
        extra = 0;
    }
    long double column = 0;
    bool boxShown = false;
    for (size_t row = 0; row < aValues.size(); ++row) {
        if (IsBlank(aValues[row])) continue;
        long double value = 0;
        std::string normalized;
        if (ReadSumCell(aValues[row], sep, value, normalized)) {
            column += value;
            continue;
        }
        // A cell that is not a number: the total would not match the lines,
        // so it is an error of its row; the box is shown once per column.
        const std::string message = "'" + normalized + "' is not a valid floating point value";
        const std::string rowNo = aRowNumbers && row < aRowNumbers->size() ? (*aRowNumbers)[row] : std::string();
        FField.clear();
        Report("№" + rowNo + ": " + aErrCaption + " " + message, rowNo, static_cast<long>(row));
        if (!boxShown) {
            FPrompts.ShowMessage("Внимание", PromptIcon::Warning, aErrCaption + "\r\n" + message);
            boxShown = true;
        }
    }
    return FormatSum(column + extra);
}

void TXMLSalesBook::SetTotal(int aDataType, const std::string& aName, const std::string& aValue) {
    std::string value = NormalizeTotal(aValue);
    FField = aName;
    if (!XmlSafe(value, aName, "")) return;
    BookElement(aDataType).SetAttribute(aName, value);
}

void TXMLSalesBook::WriteSummary(const std::string& aTotalNoNDS20, const std::string& aTotalNoNDS18,
                                 const std::string& aTotalNoNDS10, const std::string& aTotalNoNDS0,
                                 const std::string& aTotalNDS20, const std::string& aTotalNDS18,
                                 const std::string& aTotalNDS10, const std::string& aTotalTaxFree, int aDataType,
                                 bool aUseBook, const std::string& /*aTotalNoNDS20_*/,
                                 const std::string& aTotalNoNDS18_, const std::string& aTotalNoNDS10_,
                                 const std::string& aTotalNoNDS0_, const std::string& /*aTotalNDS20_*/,
                                 const std::string& aTotalNDS18_, const std::string& aTotalNDS10_,
                                 const std::string& aTotalTaxFree_) {
    if (CurrentDataMode() || !Document) return;
    auto total = [&](const char* name, const std::string& value) {
        const std::string trimmed = Trim(value);
        if (!trimmed.empty() && CheckNumber(trimmed, "19.2", "")) SetTotal(aDataType, name, trimmed);
    };
    if (aDataType == 0) {
        total("СтПродБезНДС20", aTotalNoNDS20);
        total("СтПродБезНДС18", aTotalNoNDS18);
        total("СтПродБезНДС10", aTotalNoNDS10);
        total("СтПродБезНДС0", aTotalNoNDS0);
        total("СумНДСВсКПр20", aTotalNDS20);
        total("СумНДСВсКПр18", aTotalNDS18);
        total("СумНДСВсКПр10", aTotalNDS10);
        total("СтПродОсвВсКПр", aTotalTaxFree);
        return;
    }
    if (aUseBook) {
        total("ИтСтПродКПр18", aTotalNoNDS18_);
        total("ИтСтПродКПр10", aTotalNoNDS10_);
        total("ИтСтПродКПр0", aTotalNoNDS0_);
        total("СумНДСИтКПр18", aTotalNDS18_);
        total("СумНДСИтКПр10", aTotalNDS10_);
        total("ИтСтПродОсвКПр", aTotalTaxFree_);
    }
    total("СтПродВсП1Р9_20", aTotalNoNDS20);
    total("СтПродВсП1Р9_18", aTotalNoNDS18);
    total("СтПродВсП1Р9_10", aTotalNoNDS10);
    total("СтПродВсП1Р9_0", aTotalNoNDS0);
    total("СумНДСВсП1Р9_20", aTotalNDS20);
    total("СумНДСВсП1Р9_18", aTotalNDS18);
    total("СумНДСВсП1Р9_10", aTotalNDS10);
    total("СтПродОсвП1Р9Вс", aTotalTaxFree);
}

}  // namespace quill
