// The user's regional settings that number and date rendering and number
// reading follow. The Russian preset is the default: the tax format's dates are
// ДД.ММ.ГГГГ, so the tool must not follow an English system locale by accident.
// Patterns are in the date-pattern language of the cell renderers
// (d, m, y, h, n, s, z, t, c, AM/PM ...).
#pragma once

#include <array>
#include <string>

namespace quill {

struct LocaleFormatSettings {
    // One character each, as UTF-8 text; an empty text writes nothing.
    std::string DecimalSeparator;
    std::string ThousandSeparator;
    std::string DateSeparator;
    std::string TimeSeparator;
    std::string ShortDateFormat;
    std::string LongDateFormat;
    std::string ShortTimeFormat;
    std::string LongTimeFormat;
    std::string TimeAMString;
    std::string TimePMString;
    std::array<std::string, 12> ShortMonthNames;  // January first
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames;  // Sunday first
    std::array<std::string, 7> LongDayNames;
    std::string CurrencyString;
    int CurrencyFormat = 0;  // 0..3: $1, 1$, $ 1, 1 $
    int NegCurrFormat = 0;   // 0..15, as the Windows locale defines them
    int CurrencyDecimals = 2;

    // Russian regional settings (the default of the program).
    static LocaleFormatSettings Russian();
    // US English settings, for tests and users who want them.
    static LocaleFormatSettings EnglishUS();
};

// The Russian preset as one shared read-only object: what rendering uses
// when no run, workbook or caller gives its own settings.
const LocaleFormatSettings& DefaultFormatSettings();

}  // namespace quill
