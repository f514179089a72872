// Checks the tax office makes beyond the file's format, run when asked
// (warnings): the check digits of the buyers' and intermediaries' ИНН and
// the pattern of their КПП, the tax of each rate against its base, and the
// book's own "Всего" row against the totals computed from the rows. A
// warning is a log line "Предупреждение: …" with its record; it is counted
// apart, never blocks saving and never changes the file.
#pragma once

#include <string>
#include <vector>

#include "conversion/column_map.h"
#include "conversion/message_location.h"

namespace quill {

class ExtraChecks {
public:
    // Warnings go to `log` (the locating log of the run, which also gives
    // the cells they name).
    explicit ExtraChecks(LocatingLog& log) : log_(log) {}

    // The checks of data row `row`, after its own lines.
    void CheckRow(const TXMLFields& fields, size_t row);

    struct ComputedTotal {
        TXMLFieldIndex entry;
        std::string sum;  // as the document writes it ("1234.5")
    };
    // The book's totals row (when sheet reading found one) against the sums.
    void CheckTotalsRow(const TXMLFields& fields, const SheetPlace& place, const std::vector<ComputedTotal>& sums);

    int Count() const { return count_; }
    // Adds the warnings another instance counted (rows checked beside the run).
    void CountAlso(int warnings) { count_ += warnings; }
    // "Предупреждений: N".
    std::string SummaryLine() const;

private:
    void Warn(MessageRecord record, const std::string& text);

    LocatingLog& log_;
    int count_ = 0;
};

}  // namespace quill
