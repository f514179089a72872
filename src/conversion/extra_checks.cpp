// The extra checks: tax numbers, tax against base, the book's totals row.
#include "conversion/extra_checks.h"

#include <cmath>

#include "common/text.h"
#include "conversion/cell_address.h"
#include "conversion/tax_ids.h"
#include "conversion/text_split.h"
#include "document/sales_book.h"

namespace quill {

namespace {

// A line value read as the document writes it; false for what is no number.
bool ReadAmount(const std::string& text, long double& value) {
    // An empty normalized text counts as no number, so a caller skips the comparison instead of
    // taking the value for 0.
    const std::string normalized = NormalizeLineSum(text);
    return !normalized.empty() && ParseLocaleFloat(normalized, ".", value);
}

std::string Amount(long double value) { return FormatSum(value); }

}  // namespace

// The record comes by value, so the severity and text set here do not touch the caller's copy.
// Each call adds one line to the log and one to the count.
void ExtraChecks::Warn(MessageRecord record, const std::string& text) {
    record.severity = MessageSeverity::Warning;
    record.message = "Предупреждение: " + text;
    log_.AppendRecord(record);
    ++count_;
}

void ExtraChecks::CheckRow(const TXMLFields& fields, size_t row) {
    // Copies one entry's text in this row; `row` must be a valid index into StrValues of each
    // entry read below.
    const auto V = [&](TXMLFieldIndex n) { return std::string(fields[n].StrValues[row]); };
    const std::string& no = V(xfNo);

    // ИНН check digits and the КПП pattern; numbers of the wrong length are
    // the format's errors already.
    const struct {
        TXMLFieldIndex entry;
        const char* element;
        const char* whose;
    } parties[] = {{xfBuyerInnKpp, "СвПокуп", "покупателя"}, {xfAgentInnKpp, "СвПос", "посредника"}};
    for (const auto& party : parties) {
        const PartyIds ids = SplitParty(V(party.entry));
        if (!ids.present) continue;
        const std::string element = party.element;
        // The suffix joined to the element makes the key of the attribute table, such as
        // "СвПокуп/ИННЮЛ", and At finds the cell by it.
        for (const auto& [inn, attribute] : {std::pair{ids.jurInn, "/ИННЮЛ"}, std::pair{ids.fizInn, "/ИННФЛ"}}) {
            if (!IsInnForm(inn) || InnCheckDigitsValid(inn)) continue;
            MessageRecord r = log_.At(element + attribute);
            Warn(r, "№" + no + ", ячейка " + r.cell + ": ИНН " + party.whose + " \"" + inn +
                        "\" не проходит проверку контрольных цифр.");
        }
        // The length is counted in characters, not bytes, so a КПП with a Cyrillic letter in it
        // still counts as 9 and reaches the pattern test.
        if (CodePointLength(ids.jurKpp) == 9 && !IsKppForm(ids.jurKpp)) {
            MessageRecord r = log_.At(element + "/КПП");
            Warn(r, "№" + no + ", ячейка " + r.cell + ": КПП " + party.whose + " \"" + ids.jurKpp +
                        "\" не соответствует шаблону: 4 цифры, 2 цифры или заглавные латинские буквы, 3 цифры.");
        }
    }

    // Tax against base per rate: more than 1 рубль apart is a warning.
    const struct {
        TXMLFieldIndex base, tax;
        const char* baseAttribute;
        const char* taxAttribute;
        int rate;
    } rates[] = {{xfSumSF20, xfSumNDSSF20, "СтоимПродСФ20", "СумНДССФ20", 20},
                 {xfSumSF18, xfSumNDSSF18, "СтоимПродСФ18", "СумНДССФ18", 18},
                 {xfSumSF10, xfSumNDSSF10, "СтоимПродСФ10", "СумНДССФ10", 10}};
    for (const auto& r : rates) {
        long double base = 0, tax = 0;
        // A rate is compared only when both its base and its tax read as numbers; one missing
        // value skips that rate alone.
        if (!ReadAmount(V(r.base), base) || !ReadAmount(V(r.tax), tax)) continue;
        // A base of 1000 at 20 % gives 200: a tax of 201 is exactly 1 рубль apart and passes,
        // 201.01 is reported.
        const long double expected = base * r.rate / 100;
        if (std::fabs(tax - expected) <= 1.0L) continue;
        // The record points at the tax cell; the base's cell is named only in the text.
        MessageRecord record = log_.At(r.taxAttribute);
        const std::string baseCell = log_.At(r.baseAttribute).cell;
        const std::string rate = std::to_string(r.rate);
        Warn(record, "№" + no + ", ячейки " + baseCell + " и " + record.cell + ": НДС " + rate + " % \"" + V(r.tax) +
                         "\" отличается от " + rate + " % стоимости \"" + V(r.base) + "\" (" + Amount(expected) +
                         ") более чем на 1 рубль.");
    }
}

void ExtraChecks::CheckTotalsRow(const TXMLFields& fields, const SheetPlace& place,
                                 const std::vector<ComputedTotal>& sums) {
    // The sizes must match because the texts of the totals row are indexed by column map entry.
    if (place.totalsRow < 0 || place.totals.size() != fields.size()) return;
    for (const ComputedTotal& total : sums) {
        const std::string& text = place.totals[total.entry];
        long double inBook = 0, computed = 0;
        if (IsBlank(text) || !ReadAmount(text, inBook) || !ReadAmount(total.sum, computed)) continue;
        // Half a kopeck absorbs rounding noise: 100.00 against 100.01 is reported, against 100.001
        // it is not.
        if (std::fabs(inBook - computed) < 0.005L) continue;
        // The totals row is no data row, so its place is set by hand rather than through At; the
        // log keeps location fields that are already filled.
        MessageRecord r;
        r.sheet = place.sheetName;
        r.column = fields[total.entry].FieldName;
        const std::vector<int>& columns = fields[total.entry].Columns;
        // The first column is the one the totals text was read under. A mapped column 15 with a
        // base of 1 becomes column 14, counted from 0.
        if (!columns.empty()) r.cell = CellAddress(place.totalsRow, columns.front() - place.columnBase);
        Warn(r, "строка \"Всего\", ячейка " + r.cell + ", графа " + r.column + ": в книге " + Amount(inBook) +
                    ", по строкам " + Amount(computed) + ".");
    }
}

std::string ExtraChecks::SummaryLine() const { return "Предупреждений: " + std::to_string(count_); }

}  // namespace quill
