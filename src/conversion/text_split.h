// Cutting combined cells: a document's number and date ("123 от 01.02.2021"),
// lists of payment documents, and a party's ИНН/КПП. The separator between a
// number and a date depends on the cell source and the layout of the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_options.h"

namespace quill {

// The number/date separator of a run.
std::string divider(bool useAutomation, const ConversionOptions& options);

// The part of `text` before the first `marker` (found case-insensitively under
// the user's locale), trimmed. When the marker is missing (an empty marker is
// never found): `text` unchanged if `wholeIfMissing`, else the empty text.
std::string TextBefore(std::string_view text, std::string_view marker, bool wholeIfMissing);
// The part after the first `marker`, trimmed; empty when the marker is missing.
std::string TextAfter(std::string_view text, std::string_view marker);

struct NumberAndDate {
    std::string number;
    std::string date;
};

// Number and date of a document cell. With `keepUnsplit` (the correction and
// corrective-invoice columns) a value that holds text but no separator comes
// back whole as the number, so that the pair rules report it instead of it
// vanishing.
NumberAndDate SplitNumberDate(std::string_view value, std::string_view divider, bool keepUnsplit);

// The payment documents of one cell, in order (empty for a blank cell). A
// piece of blanks and ";" alone, the join of two empty merged cells, is no
// document.
std::vector<NumberAndDate> SplitPayDocs(std::string_view value, std::string_view divider);

struct PartyIds {
    bool present = false;  // false: nothing to write for this party
    std::string jurInn;
    std::string jurKpp;
    std::string fizInn;
};

// ИНН and КПП of a buyer or an intermediary: "ИНН/КПП", "ИНН;КПП" (two sheet
// columns joined on reading), or a 12-digit ИНН of an individual.
PartyIds SplitParty(std::string_view value);

}  // namespace quill
