// Locations of the findings: the attribute table and the locating log.
#include "conversion/message_location.h"

#include "conversion/cell_address.h"

namespace quill {

namespace {

// Turns the XML attribute a finding names into a place in the workbook. The table gives the column
// map entry, the part and the caption, and Fill joins them with the current data row and the
// sheet's place. Fill serves both routes: At builds a new record for a caller, and AppendRecord
// locates a copy of a passing record before handing it to the inner log. SetRow has to come before
// the findings of a row, and EndRows before those of the totals. The log keeps references to the
// inner log, the fields and the place, so these must outlive it.
struct AttributeSource {
    std::string_view attribute;
    FieldSource source;
};

// Every attribute and element the document checks, with the column map entry
// it comes from. The buyer's and the intermediary's numbers are named with
// their element ("СвПокуп/ИННЮЛ").
constexpr AttributeSource kSources[] = {
    {"НомерПор", {xfNo, 0, "Номер по порядку"}},
    {"КодВидОпер", {xfOperCode, 0, "Код вида операции"}},
    {"НомСчФПрод", {xfInvoice, 1, "Номер счета-фактуры продавца"}},
    {"ДатаСчФПрод", {xfInvoice, 2, "Дата счета-фактуры продавца"}},
    {"КодВидТовар", {xfCodeTov, 0, "Код вида товара"}},
    {"НомИспрСчФ", {xfInvoiceCorr, 1, "Номер исправления счета-фактуры продавца"}},
    {"ДатаИспрСчФ", {xfInvoiceCorr, 2, "Дата исправления счета-фактуры продавца"}},
    {"НомКСчФПрод", {xfCorrInvoice, 1, "Номер корректировочного счета-фактуры продавца"}},
    {"ДатаКСчФПрод", {xfCorrInvoice, 2, "Дата корректировочного счета-фактуры продавца"}},
    {"НомИспрКСчФ", {xfCorrInvoiceCorr, 1, "Номер исправления корректировочного счета-фактуры продавца"}},
    {"ДатаИспрКСчФ", {xfCorrInvoiceCorr, 2, "Дата исправления корректировочного счета-фактуры продавца"}},
    {"СвПокуп", {xfBuyerInnKpp, 0, "ИНН/КПП покупателя"}},
    {"СвПокуп/ИННЮЛ", {xfBuyerInnKpp, 1, "ИНН покупателя"}},
    {"СвПокуп/КПП", {xfBuyerInnKpp, 2, "КПП покупателя"}},
    {"СвПокуп/ИННФЛ", {xfBuyerInnKpp, 1, "ИНН покупателя"}},
    {"СвПос", {xfAgentInnKpp, 0, "ИНН/КПП посредника"}},
    {"СвПос/ИННЮЛ", {xfAgentInnKpp, 1, "ИНН посредника"}},
    {"СвПос/КПП", {xfAgentInnKpp, 2, "КПП посредника"}},
    {"СвПос/ИННФЛ", {xfAgentInnKpp, 1, "ИНН посредника"}},
    {"ДокПдтвОпл", {xfPayDocs, 0, "Номер и дата документа, подтверждающего оплату"}},
    {"НомДокПдтвОпл", {xfPayDocs, 0, "Номер документа, подтверждающего оплату"}},
    {"ДатаДокПдтвОпл", {xfPayDocs, 0, "Дата документа, подтверждающего оплату"}},
    {"ОКВ", {xfCurrency, 0, "Код валюты по ОКВ"}},
    {"СтоимПродСФВ", {xfSumSFV, 0, "Стоимость продаж в валюте счета-фактуры"}},
    {"СтоимПродСФ", {xfSumSF, 0, "Стоимость продаж в рублях и копейках"}},
    {"СтоимПродСФ20", {xfSumSF20, 0, "Стоимость продаж без НДС по ставке 20 %"}},
    {"СтоимПродСФ18", {xfSumSF18, 0, "Стоимость продаж без НДС по ставке 18 %"}},
    {"СтоимПродСФ10", {xfSumSF10, 0, "Стоимость продаж без НДС по ставке 10 %"}},
    {"СтоимПродСФ0", {xfSumSF0, 0, "Стоимость продаж по ставке 0 %"}},
    {"СумНДССФ20", {xfSumNDSSF20, 0, "Сумма НДС по ставке 20 %"}},
    {"СумНДССФ18", {xfSumNDSSF18, 0, "Сумма НДС по ставке 18 %"}},
    {"СумНДССФ10", {xfSumNDSSF10, 0, "Сумма НДС по ставке 10 %"}},
    {"СтоимПродОсв", {xfSumTaxFree, 0, "Стоимость продаж, освобождаемых от налога"}},
    {"РегНомПросл", {xfRegNom, 0, "Регистрационный номер партии товара"}},
    {"ОКЕИ", {xfOKEI, 0, "Код количественной единицы измерения"}},
    {"КолТовПросл", {xfColTov, 0, "Количество товара, подлежащего прослеживаемости"}},
    {"СтоимТовПросл", {xfStoimTov, 0, "Стоимость товара, подлежащего прослеживаемости, без НДС"}},
};

}  // namespace

// The match is exact, element prefix included; an unknown or empty attribute gives nullopt. The
// returned copy's caption points at a string literal and stays valid.
std::optional<FieldSource> FieldSourceOf(std::string_view attribute) {
    for (const AttributeSource& s : kSources)
        if (s.attribute == attribute) return s.source;
    return std::nullopt;
}

// Gives an empty text when there is no row, no known start of the data or no column for the entry.
std::string LocatingLog::CellOf(long rowIndex, TXMLFieldIndex entry, int part) const {
    if (rowIndex < 0 || place_.firstDataRow < 0 || entry >= fields_.size()) return {};
    const std::vector<int>& columns = fields_[entry].Columns;
    if (columns.empty()) return {};
    // The index counts from the first data row: with the data starting at sheet row 10, index 2 is
    // sheet row 12.
    const int row = place_.firstDataRow + static_cast<int>(rowIndex);
    const auto at = [&](int column) { return CellAddress(row, column - place_.columnBase); };
    // A part picks a column only when the entry has several: with columns 2 and 3, part 2 takes
    // column 3. A pair kept in one column falls through to that single cell.
    if (part > 0 && static_cast<size_t>(part) <= columns.size() && columns.size() > 1) return at(columns[part - 1]);
    if (columns.size() == 1) return at(columns.front());
    return at(columns.front()) + ":" + at(columns.back());
}

// Fills only what is still empty, so values set by the caller win and a second pass changes
// nothing already located. The sheet is set first, so even a finding without a row carries it.
void LocatingLog::Fill(MessageRecord& record) const {
    if (record.sheet.empty()) record.sheet = place_.sheetName;
    std::optional<FieldSource> source = FieldSourceOf(record.attribute);
    long rowIndex = row_;
    // While a column is summed, the record's own row index replaces the current row, which is -1
    // after EndRows. The caption is left empty here.
    if (record.rowIndex >= 0 && summed_) {
        rowIndex = record.rowIndex;
        source = FieldSource{*summed_, 0, ""};
    }
    if (rowIndex < 0) return;
    // A row's finding about no field (a missing row number) points at the row number.
    const TXMLFieldIndex entry = source ? source->entry : xfNo;
    if (record.cell.empty()) record.cell = CellOf(rowIndex, entry, source ? source->part : 0);
    if (record.column.empty() && entry < fields_.size()) record.column = fields_[entry].FieldName;
    if (record.field.empty() && source) record.field = source->caption;
}

MessageRecord LocatingLog::At(std::string_view attribute) const {
    MessageRecord record;
    record.attribute = std::string(attribute);
    // The row number text is taken only if the row exists in the column map; otherwise it keeps
    // its default.
    if (row_ >= 0 && !fields_.empty() && static_cast<size_t>(row_) < fields_[xfNo].StrValues.size())
        record.rowNumberText = fields_[xfNo].StrValues[static_cast<size_t>(row_)];
    Fill(record);
    return record;
}

void LocatingLog::AppendRecord(const MessageRecord& record) {
    MessageRecord located = record;
    Fill(located);
    inner_.AppendRecord(located);
}

}  // namespace quill
