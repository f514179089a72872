// Display text of a cell value under its number format and the regional settings.
#include "numfmt/display_text.h"

#include <cmath>
#include <limits>

#include "common/code_page.h"
#include "common/encoding.h"
#include "common/text.h"
#include "numfmt/builtin_formats.h"
#include "numfmt/format_render.h"
#include "numfmt/value_type.h"

namespace quill {

namespace {

// Turns a cell value into display text by rewriting its format text with plain string replacements
// and leaving the rest to the pattern renderers. FormatCellValue answers text, booleans and empty
// cells at once; for numbers and dates it settles on a format text, the given one or the locale's
// built-in one, and its type picks FormatDateValue or FormatNumberValue. Those two strip spacing
// marks, insert computed pieces as quoted literals and end in ApplyDatePattern or
// ApplyNumberPattern. The replacements depend on their order, since a later one would destroy what
// an earlier one looks for.
bool Contains(std::string_view s, std::string_view what) { return s.find(what) != s.npos; }

// Drops a leading locale or currency tag such as "[$-419]" or "[$₽-419]".
std::string_view DropLocaleTag(std::string_view f) {
    if (f.starts_with("[$")) {
        size_t close = f.find(']');
        // A tag without its closing bracket stays in the text.
        if (close != f.npos) f.remove_prefix(close + 1);
    }
    return f;
}

// The text of a built-in format number in the fixed table (not a workbook's).
std::string_view FixedBuiltInText(int ifmt) {
    for (const TNumberFormat& f : BuiltInFormats())
        if (f.ifmt == ifmt) return f.FormatString;
    return {};
}

// These are the codes that CurrencyFormatText writes with parentheses; keep the two lists in step.
bool BracketedNegative(int negCurrFormat) {
    return negCurrFormat == 0 || negCurrFormat == 4 || negCurrFormat == 14 || negCurrFormat == 15;
}

// Two decimals give "#,##0.00"; zero or fewer give "#,##0".
std::string AmountPattern(int decimals) {
    std::string n = "#,##0";
    if (decimals > 0) {
        n += '.';
        n.append(static_cast<size_t>(decimals), '0');
    }
    return n;
}

// Builds "positive;negative". With symbol "$", two decimals, CurrencyFormat 0 and NegCurrFormat 1,
// format 7 becomes "$"#,##0.00_;-"$"#,##0.00 with the quotes kept around the symbol.
std::string CurrencyFormatText(int ifmt, const LocaleFormatSettings& fs) {
    const bool noDecimals = ifmt == 5 || ifmt == 6 || ifmt == 41 || ifmt == 42;
    const std::string n = AmountPattern(noDecimals ? 0 : fs.CurrencyDecimals);
    // Quoted, so that a dot or a "#" in the symbol is copied as text and not read as part of the
    // pattern.
    const std::string c = "\"" + fs.CurrencyString + "\"";
    std::string p;
    switch (fs.CurrencyFormat) {
    case 0: p = c + n + "_"; break;
    case 1: p = n + c + "_"; break;
    case 2: p = c + " " + n + "_"; break;
    case 3: p = n + " " + c + "_"; break;
    default: break;
    }
    const bool bracketed = BracketedNegative(fs.NegCurrFormat);
    // p already ends in "_", so the added ")" completes a "_)" spacing mark instead of showing a
    // bracket.
    if (bracketed && ifmt >= 41 && ifmt <= 44) p = "_(" + p + ")";
    std::string m;
    switch (fs.NegCurrFormat) {
    case 0: m = "(" + c + n + ")"; break;
    case 1: m = "-" + c + n; break;
    case 2: m = c + "-" + n; break;
    case 3: m = c + n + "-"; break;
    case 4: m = "(" + n + c + ")"; break;
    case 5: m = "-" + n + c; break;
    case 6: m = n + "-" + c; break;
    case 7: m = n + c + "-"; break;
    case 8: m = "-" + n + " " + c; break;
    case 9: m = "-" + c + " " + n; break;
    case 10: m = n + " " + c + "-"; break;
    case 11: m = c + " " + n + "-"; break;
    case 12: m = c + " -" + n; break;
    case 13: m = n + "- " + c; break;
    case 14: m = "(" + c + " " + n + ")"; break;
    case 15: m = "(" + n + " " + c + ")"; break;
    default: break;
    }
    if (bracketed) m = "(" + m + ")";
    return p + ";" + m;
}

std::string NumberFormatText(int ifmt, const LocaleFormatSettings& fs) {
    const std::string n = AmountPattern(ifmt == 37 || ifmt == 38 ? 0 : fs.CurrencyDecimals);
    if (BracketedNegative(fs.NegCurrFormat)) return "(" + n + "_);(" + n + ")";
    return n + "_;" + n;
}

// The currency symbol as the Russian Windows code page holds it, each
// character marked as a spacing mark ("_x"); a character without an 8-bit
// form becomes "?".
const std::string& CurrencySpacingMarks(const LocaleFormatSettings& fs) {
    // The conversion goes through ICU; remember the last symbol's marks.
    thread_local std::string symbol = "\x01";
    // Callers get a reference to this thread's copy; a later call on the same thread with another
    // symbol rewrites it.
    thread_local std::string marks;
    if (symbol == fs.CurrencyString) return marks;
    symbol = fs.CurrencyString;
    marks.clear();
    const std::string_view sym = symbol;
    for (size_t pos = 0; pos < sym.size();) {
        size_t start = pos;
        // Moves pos past a whole UTF-8 character, so a multi-byte symbol gets one mark and not one
        // for each byte. "kr" gives "_k_r".
        NextCodePoint(sym, pos);
        std::string_view ch = sym.substr(start, pos - start);
        marks += '_';
        marks += EncodeWindows1251(ch).size() == 1 ? std::string(ch) : std::string("?");
    }
    return marks;
}

// The integer nearest to v, an exact half going to the even integer.
double Nearest(double v) { return std::nearbyint(v); }

int ParseDenominator(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    long long v = 0;
    for (; i < s.size(); ++i) {
        // Testing v before it is multiplied keeps it far inside long long, however many digits
        // follow.
        if (s[i] < '0' || s[i] > '9' || v > std::numeric_limits<int>::max())
            throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
        v = v * 10 + (s[i] - '0');
    }
    if (negative) v = -v;
    // The range is tested after the sign is applied, so -2147483648 is accepted while 2147483648
    // throws.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return static_cast<int>(v);
}

}  // namespace

std::string LocaleBuiltInFormat(int ifmt, const LocaleFormatSettings& fs) {
    if (ifmt == 14) return fs.ShortDateFormat;
    if (ifmt == 22) return fs.ShortDateFormat + " " + fs.ShortTimeFormat;
    if ((ifmt >= 5 && ifmt <= 8) || (ifmt >= 41 && ifmt <= 44)) return CurrencyFormatText(ifmt, fs);
    if (ifmt >= 37 && ifmt <= 40) return NumberFormatText(ifmt, fs);
    const bool fixed = (ifmt >= 0 && ifmt <= 4) || (ifmt >= 9 && ifmt <= 13) || (ifmt >= 15 && ifmt <= 21) ||
                       (ifmt >= 45 && ifmt <= 49);
    // Numbers outside the listed ranges, such as 23 to 36, have no built-in text here.
    if (!fixed) return {};
    std::string text(FixedBuiltInText(ifmt));
    if (ifmt >= 15 && ifmt <= 17) ReplaceAll(text, "-", fs.DateSeparator);
    return text;
}

std::string FractionText(std::string_view denominator, double x) {
    const double f = x - std::trunc(x);
    if (f == 0 || !std::isfinite(f)) return {};
    double d;
    if (Contains(denominator, "?")) {
        const int limit = denominator == "??" ? 99 : denominator == "???" ? 999 : 9;
        int best_d = 2;
        double best = 2 * f;  // never beaten by a negative fraction
        // Counting down with "<=" lets the smallest of equally good denominators win: for 0.5 the
        // exact hits 8, 6, 4 and 2 end at 2, giving "1/2" and not "4/8".
        for (int k = limit; k >= 1; --k) {
            const double err = std::fabs(f - Nearest(f * k) / k);
            if (err <= best) {
                best_d = k;
                best = err;
            }
        }
        d = best_d;
    } else {
        // A fixed denominator is not reduced: 0.75 with "8" gives "6/8".
        d = ParseDenominator(denominator);
    }
    const double n = Nearest(d * f);
    if (n == 0) return {};
    return std::to_string(static_cast<long long>(n)) + "/" + std::to_string(static_cast<long long>(d));
}

std::string FormatNumberValue(std::string_view formatText, double x, const LocaleFormatSettings& fs) {
    if (formatText.empty()) return GeneralNumberText(x, fs);
    std::string f(formatText);

    // Only a format that ends in "%" scales the value, and this runs before the sections are
    // split. 0.125 with "0.0%" is rendered as 12.5 and shows "12.5%".
    if (f.back() == '%') {
        ReplaceAll(f, "%", "\"%\"");
        x *= 100;
    }

    // Sections, split at every ";" (quotes not considered); zero takes the first.
    if (x < 0) {
        size_t semi = f.find(';');
        // Without a ";" the single section also serves negative numbers, and ApplyNumberPattern
        // puts the minus in front.
        if (semi != f.npos) {
            size_t next = f.find(';', semi + 1);
            f = f.substr(semi + 1, next == f.npos ? f.npos : next - semi - 1);
        }
        if (Contains(f, "(") && Contains(f, ")")) x = -x;  // the brackets show the sign
    } else {
        size_t semi = f.find(';');
        if (semi != f.npos) f.resize(semi);
    }

    // The two-character marks must go before the bare "_": if that were replaced first, "_-0"
    // would keep its dash.
    ReplaceAll(f, CurrencySpacingMarks(fs), " ");
    ReplaceAll(f, "_-", "");
    ReplaceAll(f, "_(", "");
    ReplaceAll(f, "_)", "");
    ReplaceAll(f, "_", "   ");
    ReplaceAll(f, "\\", "");
    // Must precede the bare "*", or "-* 0" would leave a stray dash.
    ReplaceAll(f, "-*", "");
    ReplaceAll(f, "*", "");
    ReplaceAll(f, "( (", "(");
    const bool open = Contains(f, "("), close = Contains(f, ")");
    // Drops a bracket whose partner went with a spacing mark: "(#,##0.00_)" from NumberFormatText
    // is "(#,##0.00" by now and ends as "#,##0.00".
    if (open && !close) ReplaceAll(f, "(", "");
    if (close && !open) ReplaceAll(f, ")", "");

    // Colour and condition tags such as "[Red]" or "[>100]".
    while (f.starts_with('[')) {
        // Each pass removes one leading tag, so "[Red][>100]0" leaves "0"; the condition is not
        // evaluated.
        size_t end = f.find(']');
        if (end == f.npos) break;
        f.erase(0, end + 1);
    }

    size_t frac = f.find("?/");
    if (frac != f.npos) {
        size_t denominatorStart = frac + 2;
        size_t space = f.find(' ', denominatorStart);
        // The denominator runs to the next space or the end. Text stuck to digits, as in "?/8x",
        // makes FractionText throw when x has a fraction part, and nothing here catches it.
        std::string denominator = f.substr(denominatorStart, space == f.npos ? f.npos : space - denominatorStart);
        ReplaceAll(f, "?/" + denominator, "\"" + FractionText(denominator, x) + "\"");
        ReplaceAll(f, "?", "");
    }

    return ApplyNumberPattern(f, x, fs);
}

std::string FormatDateValue(std::string_view formatText, double x, const LocaleFormatSettings& fs) {
    // Only the first section counts for dates.
    std::string f(formatText.substr(0, formatText.find(';')));
    ReplaceAll(f, "_-", " ");
    ReplaceAll(f, "_", " ");
    ReplaceAll(f, "\\", "");
    ReplaceAll(f, "-*", "");
    ReplaceAll(f, "*", "");
    // "n" always means minutes to DateWriter, while "m" does so only right after an hour token. In
    // "[h]:mm" the hours become a quoted literal below, so "mm" would show the month.
    ReplaceAll(f, ":mm", ":nn");
    ReplaceAll(f, ".0", ".z");

    const DateTimeParts t = DecodeDateTimeParts(x);
    if (!t.valid) return GeneralNumberText(x, fs);

    // DateWriter would write the full month name for five letters, so the first character is put
    // in here, quoted to keep it from being read as a token.
    if (Contains(f, "mmmmm")) {
        std::string_view name = fs.LongMonthNames[static_cast<size_t>(t.month - 1)];
        size_t len = 0;
        if (!name.empty()) NextCodePoint(name, len);
        ReplaceAll(f, "mmmmm", "\"" + std::string(name.substr(0, len)) + "\"");
    }

    // Elapsed time counts the whole days of the decomposed (millisecond-rounded)
    // value, so 23:59:59.9999 shows as 24 hours, not as 0.
    const long long d = t.days;
    // 1.5 is one day and 12 hours, so "[h]:mm" shows "36:00".
    ReplaceAll(f, "[h]", "\"" + std::to_string(d * 24 + t.hour) + "\"");
    ReplaceAll(f, "[mm]", "\"" + std::to_string(d * 1440 + t.hour * 60 + t.minute) + "\"");
    ReplaceAll(f, "[ss]", "\"" + std::to_string(d * 86400 + t.hour * 3600 + t.minute * 60 + t.second) + "\"");

    return ApplyDatePattern(f, x, fs);
}

std::string FormatCellValue(const TCellValueView& value, int ifmt, std::string_view formatText,
                            const LocaleFormatSettings& fs) {
    switch (value.kind) {
    case TCellValueKind::Empty:
    case TCellValueKind::Null: return {};
    case TCellValueKind::WideText: return std::string(value.text);
    case TCellValueKind::Boolean: return value.boolean ? "TRUE" : "FALSE";
    case TCellValueKind::AnsiText: return DecodeAnsi(value.text, value.codePage);
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: break;
    }

    std::string f = formatText.empty() ? LocaleBuiltInFormat(ifmt, fs) : std::string(formatText);
    // The view points into f, so it is copied out before f is overwritten.
    f = std::string(DropLocaleTag(f));
    BaseValueType type = GetBaseValueTypeByFormat(f);
    // An empty text makes FormatNumberValue use the general form.
    if (type == BaseValueType::General || type == BaseValueType::Text) f.clear();
    // A date value under a non-date format shows as a short date. A plain number under a date
    // format is also rendered as a date, because the next test looks only at the type.
    if (value.kind == TCellValueKind::DateTime && type != BaseValueType::Date) {
        f = fs.ShortDateFormat;
        type = BaseValueType::Date;
    }
    if (type == BaseValueType::Date) return FormatDateValue(f, value.number, fs);
    return FormatNumberValue(f, value.number, fs);
}

}  // namespace quill
