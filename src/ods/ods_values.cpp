// ISO 8601 durations of OpenDocument time values, as days of the workbook model.
#include <cstdint>

#include "numfmt/iso_value_text.h"
#include "ods/ods_parts.h"

namespace quill {

namespace {

// Drops control characters as well as spaces; the cast keeps bytes above 127 from counting as
// negative.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

// Adds the parts up in seconds and divides once at the end: PT1H30M is 3600 + 1800 = 5400 seconds,
// or 0.0625 days. On failure days is left untouched.
bool ParseOdsDuration(std::string_view s, double& days) {
    // [-]PnDTnHnMn[.n]S; every part optional, at least one present.
    s = Trim(s);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() != 'P') return false;
    size_t i = 1;
    bool inTime = false, any = false;
    double seconds = 0;
    while (i < s.size()) {
        if (s[i] == 'T') {
            if (inTime) return false;
            inTime = true;
            ++i;
            continue;
        }
        size_t j = i;
        uint64_t n = 0;
        // Twelve digits at most, so n cannot overflow.
        while (j < s.size() && s[j] >= '0' && s[j] <= '9' && j - i < 12)
            n = n * 10 + static_cast<uint64_t>(s[j++] - '0');
        if (j == i) return false;
        double fraction = 0;
        if (!ParseDecimalFraction(s, j, fraction) || j >= s.size()) return false;
        const double value = static_cast<double>(n) + fraction;
        const char unit = s[j];
        // The T decides which units are allowed. M counts only after it, as minutes; P1M and P1Y
        // are refused, since months and years have no fixed length in days.
        if (!inTime && unit == 'D')
            seconds += value * 86400;
        else if (inTime && unit == 'H')
            seconds += value * 3600;
        else if (inTime && unit == 'M')
            seconds += value * 60;
        else if (inTime && unit == 'S')
            seconds += value;
        else
            return false;
        any = true;
        i = j + 1;
    }
    // Refuses a bare P or PT.
    if (!any) return false;
    days = (negative ? -seconds : seconds) / 86400.0;
    return true;
}

}  // namespace quill
