// Value texts as the XML workbook formats (.xlsx, .ods) store them: decimal
// numbers and ISO 8601 dates, turned into the model's numbers and day counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quill {

// A decimal number with optional spaces around it and an optional "+";
// false when malformed or not finite.
bool ParseDecimalText(std::string_view text, double& value);

// "YYYY-MM-DD" with an optional time "THH:MM[:SS[.fff]]" and zone "Z", spaces
// around allowed -> days since 30 December 1899; false when malformed.
bool ParseIsoDateText(std::string_view text, double& days);

// Days since 30 December 1899 (the workbook's day count) of a date of the
// proleptic Gregorian calendar; month 1..12, day 1..31.
int64_t SerialDay(int64_t year, unsigned month, unsigned day);

// "." and digits at text[i]: adds their value to fraction and moves i past
// them. True also when there is no "."; false for a "." without digits.
bool ParseDecimalFraction(std::string_view text, size_t& i, double& fraction);

}  // namespace quill
