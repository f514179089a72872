// The line elements of the sales book: one per row, with its attributes,
// cross-field rules, operation codes and child elements.
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "document/sales_book.h"

namespace quill {

namespace {

// A correction number must be an integer of at least 1; an optional sign
// followed by decimal digits is an integer, anything else fails the rule.
bool IntegerAtLeastOne(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    bool nonZero = false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        if (c != '0') nonZero = true;
    }
    return nonZero && !negative;
}

bool IsSeparatorChar(char c) { return c >= 1 && c <= 32; }

// The operation codes of a cell: ";" and runs of characters 1..32 separate
// items; an item that starts with a double quote runs to the closing quote,
// two double quotes inside standing for one.
std::vector<std::string> SplitOperationCodes(std::string_view s) {
    std::vector<std::string> items;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ';' || IsSeparatorChar(s[i])) {
            ++i;
            continue;
        }
        std::string item;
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
        items.push_back(std::move(item));
    }
    return items;
}

std::string TwoDigitCode(const std::string& code) { return CodePointLength(code) == 2 ? code : "0" + code; }

}  // namespace

bool TXMLSalesBook::SetLineAttr(const std::string& aName, const std::string& aValue, const std::string& aSuffix) {
    std::string value = aValue;
    if (!XmlSafe(value, aName, aSuffix)) return false;
    FCurrentInvoice->SetAttribute(aName, value);
    return true;
}

bool TXMLSalesBook::SetLineSum(const std::string& aName, const std::string& aValue, const std::string& aSuffix) {
    return SetLineAttr(aName, NormalizeLineSum(aValue), aSuffix);
}

bool TXMLSalesBook::WriteInvoice(
    const std::string& aNo, const std::string& aAccNoProd, const std::string& aAccDateProd,
    const std::string& aAccNoCorrProd, const std::string& aAccDateCorrProd, const std::string& aAccNoInvProd,
    const std::string& aAccDateInvProd, const std::string& aAccNoCorrInvProd, const std::string& aAccDateCorrInvProd,
    const std::string& aCurrCodeOKV, const std::string& aSumSFV, const std::string& aSumSF,
    const std::string& aSumSF20, const std::string& aSumSF18, const std::string& aSumSF10, const std::string& aSumSF0,
    const std::string& aSumNDSSF20, const std::string& aSumNDSSF18, const std::string& aSumNDSSF10,
    const std::string& aSumTaxFree, const std::string& aOperCode, const std::string& /*aCodeTov*/, int aDataType) {
    if (CurrentDataMode() || !Document) return false;
    FField = "НомерПор";
    if (IsBlank(aNo)) {
        Report("Не указан номер строки книги продаж");
        return false;
    }
    FCurNo = aNo;

    FinishCurrentLine();
    XmlElement& book = BookElement(aDataType);
    FCurrentInvoice = &book.AppendChild(aDataType == 0 ? "КнПродСтр" : "КнПродДЛСтр");

    const bool forced = FFormWithErrors;
    // A failed cross-field rule about the attribute: reported, and the row
    // ends unless forced.
    auto crossRule = [&](const char* attribute, const std::string& text) {
        FField = attribute;
        ReportRow(text);
        return forced;
    };
    // An optional number attribute (left out when empty).
    auto optionalSum = [&](const char* name, const std::string& value, const char* rule, const char* suffix) {
        FField = name;
        if (!value.empty() && CheckNumber(value, rule, suffix)) SetLineSum(name, value, suffix);
    };
    auto optionalDate = [&](const char* name, const std::string& value, const char* suffix) {
        FField = name;
        if (!value.empty() && CheckDate(value, true, suffix)) SetLineAttr(name, value, suffix);
    };
    auto optionalText = [&](const char* name, const std::string& value, const char* rule, const char* suffix) {
        FField = name;
        if (!value.empty() && CheckText(value, rule, suffix)) SetLineAttr(name, value, suffix);
    };

    // Attributes 1-3: a failure ends the row.
    if (!CheckNumber(aNo, "12", "") || !SetLineSum("НомерПор", aNo, "")) return false;
    {
        const char* suffix = " (ошибка в номере счета-фактуры)";
        FField = "НомСчФПрод";
        if (!CheckText(aAccNoProd, "1-1000", suffix) || !SetLineAttr("НомСчФПрод", aAccNoProd, suffix)) return false;
    }
    {
        const char* suffix = " (ошибка в дате счета-фактуры)";
        FField = "ДатаСчФПрод";
        if (!CheckDate(aAccDateProd, true, suffix) || !SetLineAttr("ДатаСчФПрод", aAccDateProd, suffix))
            return false;
    }

    // Correction of the invoice.
    if (aAccNoCorrProd.empty() != aAccDateCorrProd.empty() &&
        !crossRule("ДатаИспрСчФ", ": Поля \"Номер исправления счета-фактуры продавца\" и \"Дата исправления счета-фактуры "
                   "продавца\" должны быть оба заполнены или оба не заполнены!"))
        return false;
    if (!aAccNoCorrProd.empty() && !IntegerAtLeastOne(aAccNoCorrProd) &&
        !crossRule("НомИспрСчФ", ": Значение поля \"Номер исправления счета-фактуры продавца\" должно быть больше или равно 1!"))
        return false;
    optionalSum("НомИспрСчФ", aAccNoCorrProd, "3", " (ошибка в номере исправления СФ)");
    optionalDate("ДатаИспрСчФ", aAccDateCorrProd, " (ошибка в дате исправления СФ)");

    // Corrective invoice.
    if (aAccNoInvProd.empty() &&
        (!aAccDateInvProd.empty() || !aAccNoCorrInvProd.empty() || !aAccDateCorrInvProd.empty()) &&
        !crossRule("НомКСчФПрод", ": Поле \"Номер корректировочного счета-фактуры продавца\" должно быть заполнено!"))
        return false;
    optionalText("НомКСчФПрод", aAccNoInvProd, "1-256", " (ошибка в столбце \"Номер кор. СФ\")");
    if (aAccDateInvProd.empty() &&
        (!aAccNoInvProd.empty() || !aAccNoCorrInvProd.empty() || !aAccDateCorrInvProd.empty()) &&
        !crossRule("ДатаКСчФПрод", ": Поле \"Дата корректировочного счета-фактуры продавца\" должно быть заполнено!"))
        return false;
    optionalDate("ДатаКСчФПрод", aAccDateInvProd, " (ошибка в столбце \"Дата кор. СФ\")");

    // Correction of the corrective invoice.
    if (aAccNoCorrInvProd.empty() != aAccDateCorrInvProd.empty() &&
        !crossRule("ДатаИспрКСчФ", ": Поля \"Номер исправления корректировочного счета-фактуры продавца\" и \"Дата исправления "
                   "корректировочного счета-фактуры продавца\" должны быть оба заполнены или оба не заполнены!"))
        return false;
    if (!aAccNoCorrInvProd.empty() && !IntegerAtLeastOne(aAccNoCorrInvProd) &&
        !crossRule("НомИспрКСчФ", ": Значение поля \"Номер исправления корректировочного счета-фактуры продавца\" должно быть "
                   "больше или равно 1!"))
        return false;
    optionalSum("НомИспрКСчФ", aAccNoCorrInvProd, "3", " (ошибка в столбце \"Номер исправления кор. СФ\")");
    optionalDate("ДатаИспрКСчФ", aAccDateCorrInvProd, " (ошибка в столбце \"Дата исправления кор. СФ\")");

    // Currency: a longer cell (a name with the code) is reduced to its digits.
    std::string currency;
    if (!aCurrCodeOKV.empty()) {
        currency = CodePointLength(aCurrCodeOKV) <= 3 ? aCurrCodeOKV : DigitsOnly(aCurrCodeOKV);
        const char* suffix = " (ошибка в столбце \"Код валюты по ОКВ\")";
        FField = "ОКВ";
        if (CheckText(currency, "=3", suffix)) SetLineAttr("ОКВ", currency, suffix);
    }
    if (!currency.empty() && currency != "643" && aSumSFV.empty() &&
        !crossRule("СтоимПродСФВ", ": Стоимость продаж по счету-фактуре в валюте счета-фактуры должна быть заполнена!"))
        return false;
    optionalSum("СтоимПродСФВ", aSumSFV, "19.2", " (ошибка в столбце \"Стоимость продаж по СФ в валюте СФ\")");

    if (aSumSF.empty() && aSumTaxFree.empty() &&
        !crossRule("СтоимПродСФ", ": Должно быть заполнено хотя бы одно из двух значений: СтоимПродСФ или СтоимПродОсв!"))
        return false;
    optionalSum("СтоимПродСФ", aSumSF, "19.2", " (ошибка в столбце \"Стоимость продаж по СФ в рублях и копейках\")");
    optionalSum("СтоимПродСФ20", aSumSF20, "19.2", " (ошибка в стоимости продаж по ставке 20%)");
    optionalSum("СтоимПродСФ18", aSumSF18, "19.2", " (ошибка в стоимости продаж по ставке 18%)");
    optionalSum("СтоимПродСФ10", aSumSF10, "19.2", " (ошибка в стоимости продаж по ставке 10%)");
    optionalSum("СтоимПродСФ0", aSumSF0, "19.2", " (ошибка в стоимости продаж по ставке 0%)");

    struct TaxRate {
        const char* rate;
        const std::string& base;
        const std::string& tax;
    };
    for (const TaxRate& r : {TaxRate{"20", aSumSF20, aSumNDSSF20}, TaxRate{"18", aSumSF18, aSumNDSSF18},
                             TaxRate{"10", aSumSF10, aSumNDSSF10}}) {
        const std::string rate = r.rate;
        const std::string attribute = "СумНДССФ" + rate;
        if (r.tax.empty() && !r.base.empty() &&
            !crossRule(attribute.c_str(), ": Поле СумНДССФ" + rate + " должно быть заполнено!"))
            return false;
        const std::string suffix = " (ошибка в сумме налога (НДС) по ставке " + rate + "%)";
        FField = attribute;
        if (!r.tax.empty() && CheckNumber(r.tax, "19.2", suffix)) SetLineSum("СумНДССФ" + rate, r.tax, suffix);
    }
    optionalSum("СтоимПродОсв", aSumTaxFree, "19.2", " (ошибка в стоимости продаж, освобожденных от налога)");

    if (aOperCode.empty() && !crossRule("КодВидОпер", ": Код вида операции должен быть заполнен!")) return false;
    for (const std::string& item : SplitOperationCodes(aOperCode)) {
        if (IsBlank(item)) continue;
        std::string code = TwoDigitCode(Trim(item));
        const char* suffix = " (ошибка в коде видов операций)";
        FField = "КодВидОпер";
        if (CheckText(code, "=2", suffix) && XmlSafe(code, "КодВидОпер", suffix))
            FCurrentInvoice->AppendChild("КодВидОпер").SetText(code);
    }
    return true;
}

void TXMLSalesBook::WriteSvedTovProsled(const std::string& aRegNom, const std::string& aOKEI,
                                        const std::string& aColTov, const std::string& aStoimTov,
                                        int /*aDataType*/) {
    if (!FCurrentInvoice) return;
    XmlElement& sved = FCurrentInvoice->AppendChild("СвРегНом");
    auto set = [&](const char* name, const std::string& value, bool passed, const char* suffix) {
        std::string v = value;
        if (passed && XmlSafe(v, name, suffix)) sved.SetAttribute(name, v);
    };
    const char* suffix = " (ошибка в столбце \"Регистрационный номер декларации на товары\")";
    FField = "РегНомПросл";
    if (!aRegNom.empty()) set("РегНомПросл", aRegNom, CheckText(aRegNom, "13-29", suffix), suffix);
    suffix = " (ошибка в столбце \"Код количественной единицы измерения товара\")";
    FField = "ОКЕИ";
    if (!aOKEI.empty()) set("ОКЕИ", aOKEI, CheckText(aOKEI, "3-4", suffix), suffix);
    suffix = " (ошибка в столбце \"Количество товара, подлежащего прослеживаемости\")";
    FField = "КолТовПросл";
    if (!aColTov.empty()) set("КолТовПросл", aColTov, CheckNumber(aColTov, "10", suffix), suffix);
    suffix = " (ошибка в столбце \"Стоимость товара, подлежащего прослеживаемости, без НДС\")";
    FField = "СтоимТовПросл";
    if (!aStoimTov.empty()) set("СтоимТовПросл", aStoimTov, CheckNumber(aStoimTov, "17", suffix), suffix);
}

void TXMLSalesBook::WriteKodTov(const std::string& aCodeTov) {
    if (!FCurrentInvoice || aCodeTov.empty()) return;
    const char* suffix = " (ошибка в номере кода вида товара)";
    FField = "КодВидТовар";
    std::string code = aCodeTov;
    if (CheckText(code, "4-10", suffix) && XmlSafe(code, "КодВидТовар", suffix))
        FCurrentInvoice->AppendChild("КодВидТовар").SetText(code);
}

bool TXMLSalesBook::WritePayDoc(const std::string& aDocNum, const std::string& aDocDate) {
    if (!FCurrentInvoice) return false;
    XmlElement& doc = FCurrentInvoice->AppendChild("ДокПдтвОпл");
    FField = "НомДокПдтвОпл";
    if (CheckText(aDocNum, "1-256", "")) {
        std::string num = aDocNum;
        if (XmlSafe(num, "НомДокПдтвОпл", "")) doc.SetAttribute("НомДокПдтвОпл", num);
    } else {
        FLog.AppendToLast(". Поле \"Номер документа, подтверждающего оплату\" должно быть заполнено!");
    }
    FField = "ДатаДокПдтвОпл";
    if (CheckDate(aDocDate, true, "")) {
        std::string date = aDocDate;
        if (!XmlSafe(date, "ДатаДокПдтвОпл", "")) return false;
        doc.SetAttribute("ДатаДокПдтвОпл", date);
        return true;
    }
    FLog.AppendToLast(". Поле \"Дата документа, подтверждающего оплату\" заполнено не корректно!");
    return false;
}

bool TXMLSalesBook::WriteParticipant(const std::string& aElement, const std::string& aJurInn,
                                     const std::string& aJurKpp, const std::string& aFizInn) {
    if (!FCurrentInvoice) return false;
    XmlElement& participant = FCurrentInvoice->AppendChild(aElement);
    auto set = [&](XmlElement& e, const char* name, const std::string& value) {
        std::string v = value;
        if (!XmlSafe(v, name, "")) return false;
        e.SetAttribute(name, v);
        return true;
    };
    // The finding names the element too: buyer and intermediary share the attributes.
    const auto field = [&](const char* name) { FField = aElement + "/" + name; };
    if (!aJurInn.empty() || !aJurKpp.empty()) {
        XmlElement& jur = participant.Child("СведЮЛ");
        field("ИННЮЛ");
        if (!CheckText(aJurInn, "=10", "")) {
            FLog.AppendToLast(" / ИНН организации");
            return false;
        }
        if (!set(jur, "ИННЮЛ", aJurInn)) return false;
        field("КПП");
        if (!CheckText(aJurKpp, "=9", "")) {
            FLog.AppendToLast(" / КПП организации");
            return false;
        }
        if (!set(jur, "КПП", aJurKpp)) return false;
    }
    if (aFizInn.empty()) return true;
    XmlElement& fiz = participant.Child("СведИП");
    field("ИННФЛ");
    if (!CheckText(aFizInn, "=12", "")) {
        FLog.AppendToLast(" / ИНН физ. лица");
        return false;
    }
    return set(fiz, "ИННФЛ", aFizInn);
}

bool TXMLSalesBook::WriteBuyer(const std::string& aJurInn, const std::string& aJurKpp, const std::string& aFizInn,
                               int aIdent) {
    return WriteParticipant(aIdent == 1 ? "СвПокуп" : "СвПос", aJurInn, aJurKpp, aFizInn);
}

bool TXMLSalesBook::WriteAgent(const std::string& aJurInn, const std::string& aJurKpp, const std::string& aFizInn) {
    return WriteParticipant("СвПос", aJurInn, aJurKpp, aFizInn);
}

}  // namespace quill
