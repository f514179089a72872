// Display text of a cell value: the text its number format asks for, the way a
// spreadsheet shows it (dates as dates, amounts with separators, percentages,
// fractions), under the user's regional settings. The header search of the
// conversion compares these texts, so they are exact to the character.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/core_error.h"  // EConvertError
#include "common/locale_settings.h"
#include "numfmt/cell_value.h"

namespace quill {

// Value, format number and format text -> UTF-8 display text. An empty format
// text means the built-in format `ifmt` as the locale shows it.
std::string FormatCellValue(const TCellValueView& value, int ifmt, std::string_view formatText,
                            const LocaleFormatSettings& fs = DefaultFormatSettings());

// The text of a built-in format as the locale shows it: dates from the locale's
// patterns, currency and accounting formats from its currency settings; "" for
// numbers without a built-in format.
std::string LocaleBuiltInFormat(int ifmt, const LocaleFormatSettings& fs = DefaultFormatSettings());

// A number with a spreadsheet number format (sections, percent, colour tags,
// spacing marks, fractions); an empty format gives the general form.
std::string FormatNumberValue(std::string_view formatText, double x,
                              const LocaleFormatSettings& fs = DefaultFormatSettings());

// A date-time with a spreadsheet date format, elapsed-time brackets included.
std::string FormatDateValue(std::string_view formatText, double x,
                            const LocaleFormatSettings& fs = DefaultFormatSettings());

// The fraction part of x with a denominator text: "?", "??", "???" search for
// the closest denominator, digits give a fixed one ("8", "16"). Empty when the
// fraction rounds to nothing. Throws EConvertError for any other denominator text.
std::string FractionText(std::string_view denominatorSpec, double x);

}  // namespace quill
