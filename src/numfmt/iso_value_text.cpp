// Decimal numbers and ISO 8601 dates of the XML workbook formats.
#include "numfmt/iso_value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace quill {

namespace {

// Cuts every byte up to the space character, so tabs and line breaks go too. The result is a view
// into the caller's text and must not outlive it.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Days from 1 March of year 0 in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year. 30 December has month index 9, so (153 * 9 + 2) / 5 = 275, plus
    // 29 gives 304.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The Gregorian calendar repeats after 400 years, which are 146097 days.
    return era * 146097 + static_cast<int64_t>(doe);
}

// The bound is checked before any character is read, so callers may pass positions near the end.
// Use value only after true.
bool Digits(std::string_view s, size_t pos, size_t count, unsigned& value) {
    if (pos + count > s.size()) return false;
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

}  // namespace

int64_t SerialDay(int64_t year, unsigned month, unsigned day) {
    return DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30);
}

bool ParseDecimalText(std::string_view text, double& value) {
    text = TrimSpaces(text);
    // from_chars takes no leading "+", so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The pointer check refuses trailing characters as in "12abc"; isfinite refuses the "inf" and
    // "nan" that from_chars accepts.
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value);
}

bool ParseDecimalFraction(std::string_view s, size_t& i, double& fraction) {
    if (i >= s.size() || s[i] != '.') return true;
    size_t j = i + 1;
    double scale = 0.1;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
        fraction += (s[j] - '0') * scale;
        scale /= 10;
        ++j;
    }
    if (j == i + 1) return false;
    i = j;
    return true;
}

bool ParseIsoDateText(std::string_view s, double& days) {
    s = TrimSpaces(s);
    unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    if (s.size() < 10 || !Digits(s, 0, 4, y) || s[4] != '-' || !Digits(s, 5, 2, m) || s[7] != '-' ||
        !Digits(s, 8, 2, d))
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    double fraction = 0;
    size_t i = 10;
    if (i < s.size() && s[i] == 'T') {
        if (!Digits(s, i + 1, 2, hh) || i + 3 >= s.size() || s[i + 3] != ':' || !Digits(s, i + 4, 2, mm)) return false;
        i += 6;
        if (i < s.size() && s[i] == ':') {
            if (!Digits(s, i + 1, 2, ss)) return false;
            i += 3;
            if (!ParseDecimalFraction(s, i, fraction)) return false;
        }
        // Hour 24 is let through: "T24:00" adds 86400 / 86400 = 1 day, the next midnight.
        if (hh > 24 || mm > 59 || ss > 60) return false;
    }
    // "Z" is skipped without shifting the time; an offset such as "+02:00" fails the end check
    // below.
    if (i < s.size() && s[i] == 'Z') ++i;
    if (i != s.size()) return false;
    const int64_t count = SerialDay(y, m, d);
    days = static_cast<double>(count) + (hh * 3600.0 + mm * 60.0 + ss + fraction) / 86400.0;
    return true;
}

}  // namespace quill
