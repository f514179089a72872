// The general value-to-text conversion of cell values, used for data values:
// numbers without grouping under the user's decimal separator, date-times as
// the short date (and the long time when the time of day is not midnight),
// Booleans as "True"/"False", 8-bit text decoded with the workbook's code page.
#pragma once

#include <string>

#include "common/locale_settings.h"
#include "numfmt/cell_value.h"

namespace quill {

std::string GeneralValueText(const TCellValueView& value,
                             const LocaleFormatSettings& settings = DefaultFormatSettings());

}  // namespace quill
