// The line elements of the sales book: one per row, with its attributes,
// cross-field rules, operation codes and child elements.
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "document/format_versions.h"
#include "document/sales_book.h"

namespace quill {

namespace {

// A correction number must be an integer of at least 1; an optional sign
// followed by decimal digits is an integer, anything else fails the rule.
bool IntegerAtLeastOne(std::string_view s) {
    // No number is built from the digits, so a long value cannot overflow. "007" and "+5" pass;
    // "0", "-5", "+" and "1,5" fail.
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // A lone sign has no digits left and is refused here, as is an empty text.
    if (s.empty()) return false;
    bool nonZero = false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        if (c != '0') nonZero = true;
    }
    return nonZero && !negative;
}

// Bytes of 0x80 and above fall outside the range whether char is signed or not, so UTF-8 letters
// are not cut apart; a zero byte is no separator either.
bool IsSeparatorChar(char c) { return c >= 1 && c <= 32; }

// The operation codes of a cell, each given to `take` in turn: ";" and runs
// of characters 1..32 separate items; an item that starts with a double
// quote runs to the closing quote, two double quotes inside standing for one.
template <class Take>
void ForEachOperationCode(std::string_view s, Take take) {
    std::string item;
    size_t i = 0;
    while (i < s.size()) {
        // Separators are skipped one at a time before an item starts, so "01;;02" gives two items
        // and no empty one between them.
        if (s[i] == ';' || IsSeparatorChar(s[i])) {
            ++i;
            continue;
        }
        item.clear();
        // Inside quotes ";" and blanks belong to the item. Without a closing quote the item runs
        // to the end of the text, and characters that follow the closing quote directly are joined
        // on: "01"02 gives 0102.
        if (s[i] == '"') {
            ++i;
            while (i < s.size()) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s[i++];
            }
        }
        while (i < s.size() && s[i] != ';' && !IsSeparatorChar(s[i])) item += s[i++];
        // A quoted empty text arrives here as an empty item, so `take` must cope with one;
        // WriteInvoice drops it by its IsBlank test.
        take(item);
    }
}

// The messages about a line's sums at one VAT rate.
struct RateMessages {
    std::string baseSuffix;  // after a finding about the value without VAT
    std::string taxSuffix;   // after a finding about the VAT
    std::string taxMissing;  // the finding of a VAT left empty beside its value
};

// Made once for the format written, in the order of its rates, rather than
// for every value.
const std::vector<RateMessages>& WrittenRateMessages() {
    // WriteInvoice reads this list by the index of the rate in WrittenFormat().rates. A rate
    // without VAT therefore gets an entry too, or the later messages would shift to the wrong
    // rate.
    static const std::vector<RateMessages> messages = [] {
        std::vector<RateMessages> made;
        for (const RateNames& r : WrittenFormat().rates) {
            const std::string rate(r.rate), tax(r.lineTax);
            made.push_back({" (ошибка в стоимости продаж по ставке " + rate + "%)",
                            " (ошибка в сумме налога (НДС) по ставке " + rate + "%)",
                            ": Поле " + tax + " должно быть заполнено!"});
        }
        return made;
    }();
    return messages;
}

// "1" becomes "01". Other lengths get the zero as well, so "123" becomes "0123" and then fails the
// "=2" rule, with that text in the finding.
std::string TwoDigitCode(const std::string& code) { return CodePointLength(code) == 2 ? code : "0" + code; }

}  // namespace

bool TXMLSalesBook::SetLineAttr(std::string_view aName, std::string_view aValue, std::string_view aSuffix) {
    // In forced mode XmlSafe reports an illegal character and still returns true, so a result of
    // true means that the attribute was written, not that there was no finding.
    if (!XmlSafe(aValue, aName, aSuffix)) return false;
    FLine.Attribute(aName, aValue);
    return true;
}

bool TXMLSalesBook::SetLineSum(std::string_view aName, std::string_view aValue, std::string_view aSuffix) {
    // Turns "1234,56" into "1234.56". Callers run CheckNumber on the raw value first: it refuses
    // ordinary spaces, while a no-break space gets past it, counted as a character, and is removed
    // here.
    return SetLineAttr(aName, NormalizeLineSum(aValue), aSuffix);
}

// Starts the line element and fills its attributes, then its operation codes. The line is left
// started on return, which is what WriteBuyer, WritePayDoc and the other child writers test for.
// False means that the row was given up; a refused optional attribute or operation code does not
// change the result.
bool TXMLSalesBook::WriteInvoice(const InvoiceLine& aLine, int aDataType) {
    const RateSums& sums = aLine.sums;
    if (CurrentDataMode() || !Document) return false;
    // Report copies FField into the record, so it has to name the attribute before a check runs.
    // The same holds for the other assignments to FField below.
    FField = "НомерПор";
    if (IsBlank(aLine.rowNo)) {
        // Report is used rather than ReportRow because FCurNo still belongs to an earlier row at
        // this point.
        Report("Не указан номер строки книги продаж");
        return false;
    }
    // From here ReportRow can put "№" and this number before its text, which is why the messages
    // passed to it begin with a colon.
    FCurNo = aLine.rowNo;
    FRowNumberSet = true;

    FinishCurrentLine();
    FLineBook = &BookElement(aDataType);
    const FormatVersion& format = WrittenFormat();
    FLine.Start(format.Section(aDataType).lineElement, kLineDepth);

    // In this mode a length, format or cross-field fault is logged and the value goes through all
    // the same. CheckNumber still refuses a value with a space or a second decimal point.
    const bool forced = FFormWithErrors;
    // A failed cross-field rule about the attribute: reported, and the row
    // ends unless forced.
    auto crossRule = [&](std::string_view attribute, const std::string& text) {
        FField = attribute;
        ReportRow(text);
        return forced;
    };
    // An optional number attribute (left out when empty).
    auto optionalSum = [&](std::string_view name, const std::string& value, const char* rule,
                           std::string_view suffix) {
        FField = name;
        // The result is dropped on purpose: a refused value leaves its attribute out and the row
        // goes on. Rule "19.2" allows 17 characters before the point and 2 after it, a minus sign
        // counting among the 17, so "1234,567" is a finding.
        if (!value.empty() && CheckNumber(value, rule, suffix)) SetLineSum(name, value, suffix);
    };
    auto optionalDate = [&](const char* name, const std::string& value, const char* suffix) {
        FField = name;
        // The date is written as given. One that holds a space but still reads as a date is
        // reported by CheckDate and passes, even outside forced mode.
        if (!value.empty() && CheckDate(value, true, suffix)) SetLineAttr(name, value, suffix);
    };
    auto optionalText = [&](const char* name, const std::string& value, const char* rule, const char* suffix) {
        FField = name;
        if (!value.empty() && CheckText(value, rule, suffix)) SetLineAttr(name, value, suffix);
    };

    // Attributes 1-3: a failure ends the row.
    if (!CheckNumber(aLine.rowNo, "12", "") || !SetLineSum("НомерПор", aLine.rowNo, "")) return false;
    {
        const char* suffix = " (ошибка в номере счета-фактуры)";
        FField = "НомСчФПрод";
        // The lower bound of 1 makes the number mandatory: an empty one fails CheckText and,
        // unless forced, ends the row.
        if (!CheckText(aLine.invoiceNo, "1-1000", suffix) || !SetLineAttr("НомСчФПрод", aLine.invoiceNo, suffix))
            return false;
    }
    {
        const char* suffix = " (ошибка в дате счета-фактуры)";
        FField = "ДатаСчФПрод";
        // An empty date does not have the ten characters CheckDate asks for, so this attribute is
        // mandatory too.
        if (!CheckDate(aLine.invoiceDate, true, suffix) || !SetLineAttr("ДатаСчФПрод", aLine.invoiceDate, suffix))
            return false;
    }

    // Correction of the invoice.
    if (aLine.correctionNo.empty() != aLine.correctionDate.empty() &&
        !crossRule("ДатаИспрСчФ",
                   ": Поля \"Номер исправления счета-фактуры продавца\" и \"Дата исправления счета-фактуры "
                   "продавца\" должны быть оба заполнены или оба не заполнены!"))
        return false;
    // The pair rule above looks only at whether the fields are filled; "0" with a date satisfies
    // it and is caught here. The upper limit of three characters comes from the CheckNumber rule
    // below.
    if (!aLine.correctionNo.empty() && !IntegerAtLeastOne(aLine.correctionNo) &&
        !crossRule("НомИспрСчФ",
                   ": Значение поля \"Номер исправления счета-фактуры продавца\" должно быть больше или равно 1!"))
        return false;
    optionalSum("НомИспрСчФ", aLine.correctionNo, "3", " (ошибка в номере исправления СФ)");
    optionalDate("ДатаИспрСчФ", aLine.correctionDate, " (ошибка в дате исправления СФ)");

    // Corrective invoice.
    const bool correctiveCorrection = !aLine.correctiveCorrectionNo.empty() || !aLine.correctiveCorrectionDate.empty();
    // A corrective invoice needs both its number and its date as soon as either of them, or a
    // correction of it, is given. With nothing but correctiveCorrectionNo filled, forced mode logs
    // three findings: no number, no date, and an unpaired correction. Otherwise the row ends at
    // the first.
    if (aLine.correctiveNo.empty() && (!aLine.correctiveDate.empty() || correctiveCorrection) &&
        !crossRule("НомКСчФПрод", ": Поле \"Номер корректировочного счета-фактуры продавца\" должно быть заполнено!"))
        return false;
    optionalText("НомКСчФПрод", aLine.correctiveNo, "1-256", " (ошибка в столбце \"Номер кор. СФ\")");
    if (aLine.correctiveDate.empty() && (!aLine.correctiveNo.empty() || correctiveCorrection) &&
        !crossRule("ДатаКСчФПрод", ": Поле \"Дата корректировочного счета-фактуры продавца\" должно быть заполнено!"))
        return false;
    optionalDate("ДатаКСчФПрод", aLine.correctiveDate, " (ошибка в столбце \"Дата кор. СФ\")");

    // Correction of the corrective invoice.
    if (aLine.correctiveCorrectionNo.empty() != aLine.correctiveCorrectionDate.empty() &&
        !crossRule("ДатаИспрКСчФ",
                   ": Поля \"Номер исправления корректировочного счета-фактуры продавца\" и \"Дата исправления "
                   "корректировочного счета-фактуры продавца\" должны быть оба заполнены или оба не заполнены!"))
        return false;
    if (!aLine.correctiveCorrectionNo.empty() && !IntegerAtLeastOne(aLine.correctiveCorrectionNo) &&
        !crossRule("НомИспрКСчФ",
                   ": Значение поля \"Номер исправления корректировочного счета-фактуры продавца\" должно быть "
                   "больше или равно 1!"))
        return false;
    optionalSum("НомИспрКСчФ", aLine.correctiveCorrectionNo, "3", " (ошибка в столбце \"Номер исправления кор. СФ\")");
    optionalDate("ДатаИспрКСчФ", aLine.correctiveCorrectionDate, " (ошибка в столбце \"Дата исправления кор. СФ\")");

    // Currency: a longer cell (a name with the code) is reduced to its digits.
    std::string currency;
    if (!aLine.currencyCode.empty()) {
        // Up to three characters are kept as they are, so "USD" stays; a longer cell such as
        // "Доллар США 840" becomes "840". A long cell without digits becomes empty and fails the
        // "=3" rule.
        currency = CodePointLength(aLine.currencyCode) <= 3 ? aLine.currencyCode : DigitsOnly(aLine.currencyCode);
        const char* suffix = " (ошибка в столбце \"Код валюты по ОКВ\")";
        FField = "ОКВ";
        if (CheckText(currency, "=3", suffix)) SetLineAttr("ОКВ", currency, suffix);
    }
    // Tests the reduced code, even if CheckText has just refused it: with "840" an empty total in
    // currency breaks the rule, with "643" it does not.
    if (!currency.empty() && currency != "643" && aLine.totalInCurrency.empty() &&
        !crossRule("СтоимПродСФВ", ": Стоимость продаж по счету-фактуре в валюте счета-фактуры должна быть заполнена!"))
        return false;
    optionalSum("СтоимПродСФВ", aLine.totalInCurrency, "19.2",
                " (ошибка в столбце \"Стоимость продаж по СФ в валюте СФ\")");

    // One of the two sums is enough; when both are empty the finding is filed under the total.
    if (aLine.total.empty() && sums.taxFree.empty() &&
        !crossRule("СтоимПродСФ",
                   ": Должно быть заполнено хотя бы одно из двух значений: СтоимПродСФ или СтоимПродОсв!"))
        return false;
    optionalSum("СтоимПродСФ", aLine.total, "19.2",
                " (ошибка в столбце \"Стоимость продаж по СФ в рублях и копейках\")");
    const std::vector<RateMessages>& rateMessages = WrittenRateMessages();
    // Bases for the rates come first and the VAT sums follow in a second loop, the order
    // WriteSummary uses for the totals as well.
    for (size_t i = 0; i < format.rates.size(); ++i) {
        const RateNames& r = format.rates[i];
        const std::string& base = sums.*r.base;
        if (base.empty()) {
            // Keeps FField moving just as optionalSum does for an empty value.
            FField = r.lineBase;
            continue;
        }
        optionalSum(r.lineBase, base, "19.2", rateMessages[i].baseSuffix);
    }
    for (size_t i = 0; i < format.rates.size(); ++i) {
        const RateNames& r = format.rates[i];
        // A rate without VAT has a null member pointer here, which must not be applied to `sums`
        // below.
        if (!r.tax) continue;
        const std::string& base = sums.*r.base;
        const std::string& tax = sums.*r.tax;
        // The rule works one way: a base of "100" with an empty VAT breaks it, a VAT without a
        // base does not. A VAT of "0" counts as filled.
        if (tax.empty() && !base.empty() && !crossRule(r.lineTax, rateMessages[i].taxMissing)) return false;
        FField = r.lineTax;
        if (tax.empty()) continue;
        if (CheckNumber(tax, "19.2", rateMessages[i].taxSuffix)) SetLineSum(r.lineTax, tax, rateMessages[i].taxSuffix);
    }
    optionalSum(format.taxFree.line, sums.taxFree, "19.2", " (ошибка в стоимости продаж, освобожденных от налога)");

    if (aLine.operationCodes.empty() && !crossRule("КодВидОпер", ": Код вида операции должен быть заполнен!"))
        return false;
    ForEachOperationCode(aLine.operationCodes, [&](const std::string& item) {
        if (IsBlank(item)) return;
        // A cell "1; 02" gives the elements "01" and "02". Padding comes after trimming, since a
        // blank would count towards the length.
        std::string code = TwoDigitCode(Trim(item));
        const char* suffix = " (ошибка в коде видов операций)";
        FField = "КодВидОпер";
        // A refused code loses its own element while the others are still written. XmlSafe is
        // called directly because a text element does not pass through SetLineAttr.
        if (CheckText(code, "=2", suffix) && XmlSafe(code, "КодВидОпер", suffix))
            FLine.TextElement(1, "КодВидОпер", code);
    });
    return true;
}

void TXMLSalesBook::WriteSvedTovProsled(const std::string& aRegNom, const std::string& aOKEI,
                                        const std::string& aColTov, const std::string& aStoimTov, int /*aDataType*/) {
    if (!FLine.Started()) return;
    // Opened before the values are looked at, so the element is there even when all four are
    // empty. The attributes set below go to it and not to the line.
    FLine.Open(1, "СвРегНом");
    auto set = [&](const char* name, const std::string& value, bool passed, const char* suffix) {
        // The check has already run as an argument of the call, so FField and `suffix` must be set
        // before each call of `set`.
        if (passed) SetLineAttr(name, value, suffix);
    };
    const char* suffix = " (ошибка в столбце \"Регистрационный номер декларации на товары\")";
    FField = "РегНомПросл";
    if (!aRegNom.empty()) set("РегНомПросл", aRegNom, CheckText(aRegNom, "13-29", suffix), suffix);
    suffix = " (ошибка в столбце \"Код количественной единицы измерения товара\")";
    FField = "ОКЕИ";
    if (!aOKEI.empty()) set("ОКЕИ", aOKEI, CheckText(aOKEI, "3-4", suffix), suffix);
    suffix = " (ошибка в столбце \"Количество товара, подлежащего прослеживаемости\")";
    FField = "КолТовПросл";
    // Rule "10", like "17" below, has no decimals part: a quantity of "2.5" is a finding.
    if (!aColTov.empty()) set("КолТовПросл", aColTov, CheckNumber(aColTov, "10", suffix), suffix);
    suffix = " (ошибка в столбце \"Стоимость товара, подлежащего прослеживаемости, без НДС\")";
    FField = "СтоимТовПросл";
    if (!aStoimTov.empty()) set("СтоимТовПросл", aStoimTov, CheckNumber(aStoimTov, "17", suffix), suffix);
}

void TXMLSalesBook::WriteKodTov(const std::string& aCodeTov) {
    // An empty code is no finding here; it just leaves the element out.
    if (!FLine.Started() || aCodeTov.empty()) return;
    const char* suffix = " (ошибка в номере кода вида товара)";
    FField = "КодВидТовар";
    if (CheckText(aCodeTov, "4-10", suffix) && XmlSafe(aCodeTov, "КодВидТовар", suffix))
        FLine.TextElement(1, "КодВидТовар", aCodeTov);
}

// The result is that of the date. A refused document number leaves its attribute out and the date
// is still tried.
bool TXMLSalesBook::WritePayDoc(const std::string& aDocNum, const std::string& aDocDate) {
    if (!FLine.Started()) return false;
    FLine.Open(1, "ДокПдтвОпл");
    FField = "НомДокПдтвОпл";
    if (CheckText(aDocNum, "1-256", "")) {
        SetLineAttr("НомДокПдтвОпл", aDocNum, "");
    } else {
        // Extends the record CheckText has just logged, so no other report may come between them.
        // In forced mode CheckText returns true and nothing is added.
        FLog.AppendToLast(". Поле \"Номер документа, подтверждающего оплату\" должно быть заполнено!");
    }
    FField = "ДатаДокПдтвОпл";
    if (CheckDate(aDocDate, true, "")) return SetLineAttr("ДатаДокПдтвОпл", aDocDate, "");
    FLog.AppendToLast(". Поле \"Дата документа, подтверждающего оплату\" заполнено не корректно!");
    return false;
}

// The finding names the element too: buyer and intermediary share the attributes.
struct TXMLSalesBook::ParticipantNames {
    // The names with a slash go into FField for the findings; the attributes themselves are
    // written under their bare names. The two constants are defined outside the struct because its
    // type is still incomplete inside it.
    std::string_view element, jurInn, jurKpp, fizInn;
    static const ParticipantNames kBuyer, kAgent;
};
const TXMLSalesBook::ParticipantNames TXMLSalesBook::ParticipantNames::kBuyer{"СвПокуп", "СвПокуп/ИННЮЛ",
                                                                              "СвПокуп/КПП", "СвПокуп/ИННФЛ"};
const TXMLSalesBook::ParticipantNames TXMLSalesBook::ParticipantNames::kAgent{"СвПос", "СвПос/ИННЮЛ", "СвПос/КПП",
                                                                              "СвПос/ИННФЛ"};

// Writes the organisation part, the person part, both or neither, as the values given require.
// With all three empty the outer element is opened alone and the result is true.
bool TXMLSalesBook::WriteParticipant(const ParticipantNames& aNames, const std::string& aJurInn,
                                     const std::string& aJurKpp, const std::string& aFizInn) {
    if (!FLine.Started()) return false;
    FLine.Open(1, aNames.element);
    // One filled value is enough to open the part, and then both are required: an INN with an
    // empty KPP fails the "=9" rule and, unless forced, returns before the person part.
    if (!aJurInn.empty() || !aJurKpp.empty()) {
        FLine.Open(2, "СведЮЛ");
        FField = aNames.jurInn;
        if (!CheckText(aJurInn, "=10", "")) {
            FLog.AppendToLast(" / ИНН организации");
            return false;
        }
        if (!SetLineAttr("ИННЮЛ", aJurInn, "")) return false;
        FField = aNames.jurKpp;
        if (!CheckText(aJurKpp, "=9", "")) {
            FLog.AppendToLast(" / КПП организации");
            return false;
        }
        if (!SetLineAttr("КПП", aJurKpp, "")) return false;
    }
    if (aFizInn.empty()) return true;
    // Level 2 puts this part inside the participant element, beside СведЮЛ if that was written.
    FLine.Open(2, "СведИП");
    FField = aNames.fizInn;
    if (!CheckText(aFizInn, "=12", "")) {
        FLog.AppendToLast(" / ИНН физ. лица");
        return false;
    }
    return SetLineAttr("ИННФЛ", aFizInn, "");
}

bool TXMLSalesBook::WriteBuyer(const std::string& aJurInn, const std::string& aJurKpp, const std::string& aFizInn,
                               int aIdent) {
    // Any aIdent other than 1 selects the intermediary, which gives the same result as WriteAgent.
    return WriteParticipant(aIdent == 1 ? ParticipantNames::kBuyer : ParticipantNames::kAgent, aJurInn, aJurKpp,
                            aFizInn);
}

bool TXMLSalesBook::WriteAgent(const std::string& aJurInn, const std::string& aJurKpp, const std::string& aFizInn) {
    return WriteParticipant(ParticipantNames::kAgent, aJurInn, aJurKpp, aFizInn);
}

}  // namespace quill
