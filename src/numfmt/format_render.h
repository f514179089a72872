// The three renderers of cell display text: a number with a number pattern, a
// date-time with a date pattern, and a number with no pattern at all. Their
// pattern languages are our own (close to, but not, the spreadsheet's); the
// display-text layer prepares spreadsheet formats into them.
#pragma once

#include <string>
#include <string_view>

#include "common/locale_settings.h"

namespace quill {

// Decimal form of a double: at most 18 significant digits, correctly rounded,
// without trailing zeros; exponent = number of digits before the decimal point
// (1234.5 -> "12345", 4; 0.05 -> "5", -1). Zero has no digits, exponent 0 and
// no sign.
struct DecimalForm {
    bool negative = false;
    int exponent = 0;
    std::string digits;

    bool IsZero() const { return digits.empty(); }
};

// x must be finite.
DecimalForm MakeDecimalForm(double x);
// Keeps the first `keep` digits, rounding half away from zero on the decimal
// digits; a value that rounds to zero loses its sign.
void RoundDecimalDigits(DecimalForm& d, int keep);
inline void RoundToDecimals(DecimalForm& d, int decimals) { RoundDecimalDigits(d, d.exponent + decimals); }

// Number without a pattern: 15 significant digits, fixed notation for decimal
// exponents -3..15, otherwise scientific ("1E15", "1E-5"); "NAN", "INF", "-INF".
std::string GeneralNumberText(double x, const LocaleFormatSettings& fs = DefaultFormatSettings());

// Number pattern: up to three ";"-sections (positive; negative; zero), "#" and
// "0" placeholders, "." decimal point, "," thousands, "E+"/"E-" exponent,
// quoted text; everything else is copied.
std::string ApplyNumberPattern(std::string_view pattern, double x,
                               const LocaleFormatSettings& fs = DefaultFormatSettings());

// Date pattern (d, m, y, h, n, s, z, t, c, AM/PM, A/P, AMPM, aaa, "/", ":" ...)
// of a date-time counted in days from 30 December 1899. An empty pattern is "c".
std::string ApplyDatePattern(std::string_view pattern, double t,
                             const LocaleFormatSettings& fs = DefaultFormatSettings());

// Calendar parts of a date-time, rounded to the millisecond. A negative value
// counts its whole days back from 30 December 1899, with the time of day taken
// from the absolute fraction (-1.25 is 29 December 1899 06:00). Valid only for
// years 1..9999.
struct DateTimeParts {
    bool valid = false;
    long long days = 0;                               // whole days from 30 December 1899
    int year = 0, month = 0, day = 0, dayOfWeek = 0;  // dayOfWeek 0 = Sunday
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
DateTimeParts DecodeDateTimeParts(double t);

}  // namespace quill
