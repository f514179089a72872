// The number, date-time and no-pattern renderers of cell display text.
#include "numfmt/format_render.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

namespace quill {

// ---------------------------------------------------------------- decimal form

namespace {

// The digits and exponent of to_chars' scientific form "d.ddde+XX" (or
// "de-XX"), trailing zeros dropped; the sign is the caller's.
void ReadScientific(std::string_view s, DecimalForm& d) {
    const size_t e = s.find('e');
    // "d.ddd...": the digit before the point, then those after it.
    d.digits.assign(1, s[0]);
    if (e > 2) d.digits.append(s.data() + 2, e - 2);
    int exp10 = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp10);
    d.exponent = exp10 + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Whole numbers below 10^15 (row numbers, tax numbers, codes) are exact as
// integers: their digits need no floating-point conversion.
bool IsSmallWhole(double x) { return std::fabs(x) < 1e15 && x == std::trunc(x); }

}  // namespace

DecimalForm MakeDecimalForm(double x) {
    DecimalForm d;
    if (x == 0 || !std::isfinite(x)) return d;
    d.negative = x < 0;
    if (IsSmallWhole(x)) {
        char digits[24];
        auto res = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(std::fabs(x)));
        d.digits.assign(digits, res.ptr);
        d.exponent = static_cast<int>(d.digits.size());
        while (d.digits.back() == '0') d.digits.pop_back();
        return d;
    }
    // 18 significant digits, correctly rounded by the standard library:
    // "d.ddddddddddddddddde+XXX".
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 17);
    ReadScientific(std::string_view(buf, static_cast<size_t>(res.ptr - buf)), d);
    return d;
}

void RoundDecimalDigits(DecimalForm& d, int keep) {
    if (d.IsZero() || keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d = DecimalForm{};
        return;
    }
    bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') --i;
        if (i < 0) {
            // all nines (or nothing kept): the value becomes the next power of ten
            d.digits.assign(1, '1');
            d.exponent += 1;
        } else {
            d.digits[static_cast<size_t>(i)]++;
            d.digits.resize(static_cast<size_t>(i) + 1);
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d = DecimalForm{};
}

// ---------------------------------------------------------------- general form

namespace {

// The shortest digits that read back as x, when there are at most 15 of
// them: then they are the 17 correctly rounded digits rounded to 15 (a
// normal double lies within 1.1 units of the 16th digit of them), found
// without the long conversion and its rounding. False for 16 or 17 digits.
bool ShortGeneralForm(double x, DecimalForm& d) {
    // Subnormal numbers hold fewer digits: the long way.
    if (std::fabs(x) < std::numeric_limits<double>::min()) return false;
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    const std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e = s.find('e');
    if (e == std::string_view::npos || (e > 1 ? e - 1 : 1) > 15) return false;
    d.negative = x < 0;
    ReadScientific(s, d);
    return !d.digits.empty();
}

// Amounts in whole cents below 2^40, most values of a sales book, as the
// number of cents: when the decimal n/100 reads back as x, its digits are the
// shortest ones, for no other decimal of as few digits lies within a unit of
// x's last place (under 2^-12 there, while such decimals are 0.001 apart at
// the least). False for any other number.
bool WholeCents(double a, uint64_t& cents) {
    if (!(a < 0x1p40)) return false;
    const double n = std::nearbyint(a * 100);
    // n and 100 are exact: the quotient is n/100 correctly rounded.
    if (n / 100 != a) return false;
    cents = static_cast<uint64_t>(n);
    return true;
}

}  // namespace

// The longest decimal separator written by the short way below.
constexpr size_t kSeparatorRoom = 16;

std::string GeneralNumberText(double x, const LocaleFormatSettings& fs) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    // Whole numbers below 10^15 and amounts in whole cents, nearly every
    // value of a book, are written straight from their integer: what the
    // decimal form below gives them (at most 15 digits, no exponent).
    uint64_t cents = 0;
    const bool whole = IsSmallWhole(x);
    if ((whole || WholeCents(std::fabs(x), cents)) && fs.DecimalSeparator.size() <= kSeparatorRoom) {
        if (x == 0) return "0";
        // Sign, at most 15 digits, the separator and two digits: put
        // together here and made a string once.
        const std::string& separator = fs.DecimalSeparator;
        char buf[24 + kSeparatorRoom];
        char* p = buf;
        if (x < 0) *p++ = '-';
        p = std::to_chars(p, buf + sizeof buf, whole ? static_cast<uint64_t>(std::fabs(x)) : cents / 100).ptr;
        if (!whole) {
            p = std::copy(separator.begin(), separator.end(), p);
            *p++ = static_cast<char>('0' + cents % 100 / 10);
            if (cents % 10 != 0) *p++ = static_cast<char>('0' + cents % 10);
        }
        return std::string(buf, p);
    }
    DecimalForm d;
    if (!ShortGeneralForm(x, d)) {
        d = MakeDecimalForm(x);
        RoundDecimalDigits(d, 15);
    }
    if (d.IsZero()) return "0";
    std::string out;
    if (d.negative) out += '-';
    const int e = d.exponent;
    const int n = static_cast<int>(d.digits.size());
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out += '0';
            out += fs.DecimalSeparator;
            out.append(static_cast<size_t>(-e), '0');
            out += d.digits;
        } else {
            out.append(d.digits, 0, static_cast<size_t>(std::min(e, n)));
            if (n < e) out.append(static_cast<size_t>(e - n), '0');
            if (n > e) {
                out += fs.DecimalSeparator;
                out.append(d.digits, static_cast<size_t>(e));
            }
        }
    } else {
        out += d.digits[0];
        if (n > 1) {
            out += fs.DecimalSeparator;
            out.append(d.digits, 1);
        }
        out += 'E';
        if (e - 1 < 0) out += '-';
        out += std::to_string(std::abs(e - 1));
    }
    return out;
}

// ---------------------------------------------------------------- number pattern

namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Index just past the quoted text that starts at pattern[i] (a quote).
size_t SkipQuoted(std::string_view p, size_t i) {
    size_t close = p.find(p[i], i + 1);
    return close == std::string_view::npos ? p.size() : close + 1;
}

// Up to three sections at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view p) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    for (size_t i = 0; i < p.size();) {
        if (IsQuote(p[i])) {
            i = SkipQuoted(p, i);
        } else if (p[i] == ';') {
            sections.push_back(p.substr(start, i - start));
            start = ++i;
            if (sections.size() == 2) break;
        } else {
            ++i;
        }
    }
    if (sections.size() == 2) {
        // the third section ends at the next unquoted ";"
        size_t i = start;
        while (i < p.size() && p[i] != ';') i = IsQuote(p[i]) ? SkipQuoted(p, i) : i + 1;
        sections.push_back(p.substr(start, i - start));
    } else {
        sections.push_back(p.substr(start));
    }
    return sections;
}

bool IsExponentAt(std::string_view p, size_t i) {
    return (p[i] == 'E' || p[i] == 'e') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-');
}

struct SectionScan {
    int digitCount = 0;
    int decimalIndex = -1;
    int firstZero = -1;
    int lastZero = 0;
    bool thousands = false;
    bool scientific = false;
};

SectionScan ScanSection(std::string_view s) {
    SectionScan r;
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (IsQuote(c)) {
            i = SkipQuoted(s, i);
            continue;
        }
        switch (c) {
        case '#': ++r.digitCount; break;
        case '0':
            if (r.firstZero < 0) r.firstZero = r.digitCount;
            ++r.digitCount;
            r.lastZero = r.digitCount;
            break;
        case '.':
            if (r.decimalIndex < 0) r.decimalIndex = r.digitCount;
            break;
        case ',': r.thousands = true; break;
        default:
            if (IsExponentAt(s, i)) {
                r.scientific = true;
                i += 2;
                while (i < s.size() && s[i] == '0') ++i;  // exponent digits
                continue;
            }
        }
        ++i;
    }
    if (r.decimalIndex < 0) r.decimalIndex = r.digitCount;
    // without any "0" every placeholder lies before it
    if (r.firstZero < 0) r.firstZero = r.digitCount;
    return r;
}

// Writes the digits of one pattern section.
class NumberWriter {
public:
    NumberWriter(const SectionScan& scan, const DecimalForm& value, const LocaleFormatSettings& fs, std::string& out)
        : scan_(scan), value_(value), fs_(fs), out_(out) {
        // In scientific form the first significant digit lands on the first
        // placeholder; the exponent makes up the difference.
        e_ = scan.scientific ? scan.decimalIndex : value.exponent;
        lastPlace_ = e_ - static_cast<int>(value.digits.size()) + 1;
        zeroAbove_ = std::max(0, scan.decimalIndex - scan.firstZero);
        zeroBelow_ = std::min(0, scan.decimalIndex - scan.lastZero);
    }

    // The placeholder with index `ph` in pattern order.
    void Placeholder(int ph) {
        const int di = scan_.decimalIndex;
        if (ph == 0 && e_ > di) {
            for (int p = e_; p > di; --p) Place(p);
        }
        Place(di - ph);
    }

private:
    void Place(int p) {
        char c;
        if (p > e_) {
            if (p > zeroAbove_) return;
            c = '0';
        } else if (p >= lastPlace_) {
            c = value_.digits[static_cast<size_t>(e_ - p)];
        } else {
            if (p <= zeroBelow_) return;
            c = '0';
        }
        if (p == 0) out_ += fs_.DecimalSeparator;
        out_ += c;
        if (scan_.thousands && p > 1 && p % 3 == 1) out_ += fs_.ThousandSeparator;
    }

    const SectionScan& scan_;
    const DecimalForm& value_;
    const LocaleFormatSettings& fs_;
    std::string& out_;
    int e_ = 0;
    int lastPlace_ = 0;
    int zeroAbove_ = 0;
    int zeroBelow_ = 0;
};

}  // namespace

std::string ApplyNumberPattern(std::string_view pattern, double x, const LocaleFormatSettings& fs) {
    const std::vector<std::string_view> sections = SplitSections(pattern);
    const std::string_view first = sections[0];
    if (first.empty() || !std::isfinite(x)) return GeneralNumberText(x, fs);

    size_t chosen = x > 0 ? 0 : x < 0 ? 1 : 2;
    if (chosen >= sections.size() || sections[chosen].empty()) chosen = 0;

    SectionScan scan = ScanSection(sections[chosen]);
    DecimalForm value = MakeDecimalForm(x);
    if (scan.scientific) {
        RoundDecimalDigits(value, scan.digitCount);
    } else {
        RoundToDecimals(value, scan.digitCount - scan.decimalIndex);
        if (value.exponent > 18) return GeneralNumberText(x, fs);
    }
    if (value.IsZero()) {
        size_t zero = sections.size() > 2 && !sections[2].empty() ? 2 : 0;
        if (zero != chosen) {
            chosen = zero;
            scan = ScanSection(sections[chosen]);
        }
    }
    const std::string_view s = sections[chosen];

    std::string out;
    out.reserve(s.size() + value.digits.size() + 8);
    if (value.negative && chosen == 0) out += '-';
    NumberWriter writer(scan, value, fs, out);
    int ph = 0;
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == '#' || c == '0') {
            writer.Placeholder(ph++);
            ++i;
        } else if (c == '.' || c == ',') {
            ++i;
        } else if (IsQuote(c)) {
            size_t close = s.find(c, i + 1);
            if (close == std::string_view::npos) close = s.size();
            out.append(s.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (IsExponentAt(s, i)) {
            const char sign = s[i + 1];
            out += c;
            i += 2;
            int zeros = 0;
            while (i < s.size() && s[i] == '0') ++zeros, ++i;
            int exponent = value.IsZero() ? 0 : value.exponent - scan.decimalIndex;
            if (exponent < 0)
                out += '-';
            else if (sign == '+')
                out += '+';
            std::string digits = std::to_string(std::abs(exponent));
            int width = std::min(zeros, 4);
            if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), '0');
            out += digits;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------- date-time parts

namespace {

constexpr long long kMsPerDay = 86400000;

// Days from 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const long long kEpochFrom1970 = DaysFromCivil(1899, 12, 30);
const long long kFirstDay = DaysFromCivil(1, 1, 1) - kEpochFrom1970;
const long long kLastDay = DaysFromCivil(9999, 12, 31) - kEpochFrom1970;

}  // namespace

DateTimeParts DecodeDateTimeParts(double t) {
    DateTimeParts r;
    if (!std::isfinite(t) || t < kFirstDay - 1 || t > kLastDay + 1) return r;
    double whole = std::trunc(t);
    long long days = static_cast<long long>(whole);
    long long ms = std::llround(std::fabs(t - whole) * kMsPerDay);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += t < 0 ? -1 : 1;
    }
    if (days < kFirstDay || days > kLastDay) return r;
    r.valid = true;
    r.days = days;
    CivilFromDays(days + kEpochFrom1970, r.year, r.month, r.day);
    r.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7);  // day 0 was a Saturday
    r.hour = static_cast<int>(ms / 3600000);
    r.minute = static_cast<int>(ms / 60000 % 60);
    r.second = static_cast<int>(ms / 1000 % 60);
    r.millisecond = static_cast<int>(ms % 1000);
    return r;
}

// ---------------------------------------------------------------- date pattern

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithNoCase(std::string_view s, size_t i, std::string_view what) {
    if (s.size() - i < what.size()) return false;
    for (size_t k = 0; k < what.size(); ++k)
        if (Lower(s[i + k]) != what[k]) return false;
    return true;
}

void AppendNumber(std::string& out, long long v, int minWidth) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (v < 0) out += '-';
    if (static_cast<int>(digits.size()) < minWidth) out.append(static_cast<size_t>(minWidth) - digits.size(), '0');
    out += digits;
}

class DateWriter {
public:
    DateWriter(const DateTimeParts& parts, const LocaleFormatSettings& fs, std::string& out)
        : t_(parts), fs_(fs), out_(out) {}

    // Setting patterns nest two levels deep; the pattern passed in is level 1.
    void Render(std::string_view p, int level) {
        if (level > 2) return;
        char lastToken = 0;
        for (size_t i = 0; i < p.size();) {
            const char c = p[i];
            if (!IsAsciiLetter(c)) {
                if (c == '/') {
                    out_ += fs_.DateSeparator;
                } else if (c == ':') {
                    out_ += fs_.TimeSeparator;
                } else if (IsQuote(c)) {
                    size_t close = p.find(c, i + 1);
                    if (close == std::string_view::npos) close = p.size();
                    out_.append(p.substr(i + 1, close - i - 1));
                    i = close + 1;
                    continue;
                } else {
                    out_ += c;
                }
                ++i;
                continue;
            }
            size_t run = 1;
            while (i + run < p.size() && p[i + run] == c) ++run;
            const char token = Lower(c);
            switch (token) {
            case 'a': run = AmPm(p, i); break;
            case 'c':
                Render(fs_.ShortDateFormat, level + 1);
                if (t_.hour || t_.minute || t_.second || t_.millisecond) {
                    out_ += ' ';
                    Render(fs_.LongTimeFormat, level + 1);
                }
                break;
            case 'd':
                if (run <= 2)
                    AppendNumber(out_, t_.day, static_cast<int>(run));
                else if (run == 3)
                    out_ += fs_.ShortDayNames[static_cast<size_t>(t_.dayOfWeek)];
                else if (run == 4)
                    out_ += fs_.LongDayNames[static_cast<size_t>(t_.dayOfWeek)];
                else if (run == 5)
                    Render(fs_.ShortDateFormat, level + 1);
                else
                    Render(fs_.LongDateFormat, level + 1);
                break;
            case 'm':
                if (lastToken == 'h')
                    AppendNumber(out_, t_.minute, run == 1 ? 1 : 2);
                else if (run <= 2)
                    AppendNumber(out_, t_.month, static_cast<int>(run));
                else if (run == 3)
                    out_ += fs_.ShortMonthNames[static_cast<size_t>(t_.month - 1)];
                else
                    out_ += fs_.LongMonthNames[static_cast<size_t>(t_.month - 1)];
                break;
            case 'y':
                if (run <= 2)
                    AppendNumber(out_, t_.year % 100, 2);
                else
                    AppendNumber(out_, t_.year, 4);
                break;
            case 'h': {
                int hour = t_.hour;
                if (TwelveHourClock(p, i + run)) {
                    if (hour == 0)
                        hour = 12;
                    else if (hour > 12)
                        hour -= 12;
                }
                AppendNumber(out_, hour, run == 1 ? 1 : 2);
                break;
            }
            case 'n': AppendNumber(out_, t_.minute, run == 1 ? 1 : 2); break;
            case 's': AppendNumber(out_, t_.second, run == 1 ? 1 : 2); break;
            case 'z': AppendNumber(out_, t_.millisecond, static_cast<int>(std::min<size_t>(run, 3))); break;
            case 't': Render(run == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1); break;
            case 'e': AppendNumber(out_, t_.year, static_cast<int>(run)); break;  // Gregorian year
            case 'g': break;  // no era names outside an alternative calendar
            default: out_.append(p, i, run);
            }
            lastToken = token;
            i += run;
        }
    }

private:
    // At an "a" or "A": an AM/PM, A/P or AMPM token, or day names. Returns the
    // number of pattern characters used.
    size_t AmPm(std::string_view p, size_t i) {
        const bool pm = t_.hour >= 12;
        if (StartsWithNoCase(p, i, "am/pm")) {
            out_.append(p, pm ? i + 3 : i, 2);
            return 5;
        }
        if (StartsWithNoCase(p, i, "a/p")) {
            out_ += p[pm ? i + 2 : i];
            return 3;
        }
        if (StartsWithNoCase(p, i, "ampm")) {
            out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
            return 4;
        }
        size_t run = 1;
        while (i + run < p.size() && p[i + run] == p[i]) ++run;
        if (run >= 4) {
            out_ += fs_.LongDayNames[static_cast<size_t>(t_.dayOfWeek)];
            return 4;
        }
        if (run == 3) {
            out_ += fs_.ShortDayNames[static_cast<size_t>(t_.dayOfWeek)];
            return 3;
        }
        out_ += p[i];
        return 1;
    }

    // An AM/PM, A/P or AMPM token after position `from`, before any further
    // "h" and outside quotes, puts the hour on the 12-hour clock.
    static bool TwelveHourClock(std::string_view p, size_t from) {
        for (size_t i = from; i < p.size();) {
            const char c = p[i];
            if (IsQuote(c)) {
                i = SkipQuoted(p, i);
                continue;
            }
            if (c == 'h' || c == 'H') return false;
            if (StartsWithNoCase(p, i, "am/pm") || StartsWithNoCase(p, i, "a/p") || StartsWithNoCase(p, i, "ampm"))
                return true;
            ++i;
        }
        return false;
    }

    const DateTimeParts& t_;
    const LocaleFormatSettings& fs_;
    std::string& out_;
};

}  // namespace

std::string ApplyDatePattern(std::string_view pattern, double t, const LocaleFormatSettings& fs) {
    const DateTimeParts parts = DecodeDateTimeParts(t);
    // No calendar date outside years 1..9999: show the number itself.
    if (!parts.valid) return GeneralNumberText(t, fs);
    std::string out;
    DateWriter writer(parts, fs, out);
    writer.Render(pattern.empty() ? std::string_view("C") : pattern, 1);
    return out;
}

}  // namespace quill
