// OpenDocument styles: the number styles of styles.xml and content.xml turned
// into the format codes that the display text renders ("#,##0.00",
// "dd\.mm\.yyyy", ...), and the cell styles that point at them.
#include <charconv>

#include "ods/ods_parts.h"

namespace quill {

namespace {

// The whole text must be a non-negative integer: "2x", "-1" and numbers too large for int give the
// fallback. "45" gives 30, and this cap also bounds the strings and loops built from the result.
int IntAttr(std::string_view value, int fallback) {
    int n = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
    if (r.ec != std::errc() || r.ptr != value.data() + value.size() || n < 0) return fallback;
    return std::min(n, 30);  // more digits than any format can show
}

// Literal text of a format code: characters that have no meaning in a code
// stand as they are, the rest are escaped one by one.
void AppendLiteral(std::string& code, std::string_view text, bool percentCounts) {
    for (const char c : text) {
        // Bytes from 0x80 up belong to multi-byte characters, and a backslash before each would
        // tear them apart. A percent sign stays bare just where the caller says it counts as one;
        // elsewhere it is escaped like a letter, so "kg" becomes "\k\g".
        const bool plain = c == ' ' || c == '-' || c == '(' || c == ')' || c == ':' || c == '/' || c == '$' ||
                           c == '+' || (c == '%' && percentCounts) || static_cast<unsigned char>(c) >= 0x80;
        if (!plain) code += '\\';
        code += c;
    }
}

// The digits of number:number, number:scientific-number and the integer part
// of number:fraction.
struct TDigits {
    int Decimals = -1;  // -1: not given
    // -1: every decimal place is shown as "0".
    int MinDecimals = -1;
    int MinInteger = 1;
    bool Grouping = false;
};

std::string IntegerPart(const TDigits& d) {
    const int zeros = d.MinInteger;
    // Grouping needs at least four places to have a digit in front of the comma. One required
    // digit with grouping gives width 4 and "#,##0"; without grouping it gives "0", and no
    // required digit gives "#".
    const int width = std::max(zeros, d.Grouping ? 4 : 1);
    std::string part;
    for (int i = 0; i < width; ++i) {
        // One comma is written, in front of the last three places, however wide the part is.
        if (d.Grouping && i == width - 3) part += ',';
        part += i >= width - zeros ? '0' : '#';
    }
    return part;
}

std::string DecimalPart(const TDigits& d) {
    const int decimals = std::max(d.Decimals, 0);
    // The minimum is held to the number of decimals, as a negative difference cast to size_t below
    // would ask for a huge string. Two decimals with no minimum give ".00", with a minimum of 1
    // ".0#".
    const int minDecimals = d.MinDecimals < 0 ? decimals : std::min(d.MinDecimals, decimals);
    if (decimals == 0) return {};
    return "." + std::string(static_cast<size_t>(minDecimals), '0') +
           std::string(static_cast<size_t>(decimals - minDecimals), '#');
}

}  // namespace

void TOdsStyles::CountStyle(TXmlPartReader& reader) {
    // Number and cell styles share the count, and it runs on over styles.xml and content.xml,
    // which the loader reads into one object. Styles that are not stored later count as well.
    if (++FCount > kMaxOdsStyles) reader.Fail("has more than " + std::to_string(kMaxOdsStyles) + " styles");
}

// For any other element the reader is not moved, so the caller's read loop goes on into containers
// and finds the styles inside them.
bool TOdsStyles::ReadStyleElement(TXmlPartReader& reader) {
    if (!reader.IsStart()) return false;
    const std::string_view name(reinterpret_cast<const char*>(reader.Name()));
    static const std::pair<std::string_view, TOdsStyleKind> kKinds[] = {
        {"number-style", TOdsStyleKind::Number},
        {"currency-style", TOdsStyleKind::Currency},
        {"percentage-style", TOdsStyleKind::Percentage},
        {"date-style", TOdsStyleKind::Date},
        {"time-style", TOdsStyleKind::Time},
        {"boolean-style", TOdsStyleKind::Boolean},
        {"text-style", TOdsStyleKind::Text},
    };
    for (const auto& [element, kind] : kKinds) {
        if (name != element) continue;
        CountStyle(reader);
        ReadNumberStyle(reader, kind);
        return true;
    }
    if (name == "style") {
        CountStyle(reader);
        ReadStyle(reader);
        return true;
    }
    return false;
}

// Builds the format code by appending a piece for each child element in document order, then
// stores it under the style's name. Conditions are only collected here; FormatCode resolves them
// later, so a style may map to one that is read after it.
void TOdsStyles::ReadNumberStyle(TXmlPartReader& reader, TOdsStyleKind kind) {
    std::string styleName;
    bool elapsedHours = false;
    reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
        const std::string_view a(reinterpret_cast<const char*>(attr));
        if (a == "name")
            styleName = value;
        else if (a == "truncate-on-overflow")
            elapsedHours = value == "false";
    });
    TOdsNumberStyle style;
    style.Kind = kind;
    std::string& code = style.Code;
    bool onlyStandardNumber = true;  // a bare number:number without decimals is "General"
    bool haveNumber = false;
    if (!reader.IsEmptyElement()) {
        const int depth = reader.Depth();
        while (reader.Read()) {
            // An end tag at the style's own depth closes the style. Each child is consumed whole
            // below, so the loop sees direct children only.
            if (reader.IsEnd() && reader.Depth() == depth) break;
            if (!reader.IsStart()) continue;
            const std::string_view part(reinterpret_cast<const char*>(reader.Name()));
            bool longForm = false, textual = false;
            TDigits digits;
            // Declared inside the loop so that each child starts from the defaults and takes
            // nothing over from the one before.
            int denominator = 0, minNumerator = 1, minDenominator = 1, minExponent = 2;
            std::string condition, applyName;
            // One pass collects the attributes of all kinds of child; each branch below uses those
            // that concern it.
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                const std::string_view a(reinterpret_cast<const char*>(attr));
                if (a == "style")
                    longForm = value == "long";
                else if (a == "textual")
                    textual = value == "true";
                else if (a == "decimal-places")
                    digits.Decimals = IntAttr(value, 0);
                else if (a == "min-decimal-places")
                    digits.MinDecimals = IntAttr(value, 0);
                else if (a == "min-integer-digits")
                    digits.MinInteger = IntAttr(value, 1);
                else if (a == "grouping")
                    digits.Grouping = value == "true";
                else if (a == "denominator-value")
                    denominator = IntAttr(value, 0);
                else if (a == "min-numerator-digits")
                    minNumerator = std::max(IntAttr(value, 1), 1);
                else if (a == "min-denominator-digits")
                    minDenominator = std::max(IntAttr(value, 1), 1);
                else if (a == "min-exponent-digits")
                    minExponent = std::max(IntAttr(value, 2), 1);
                else if (a == "condition")
                    condition = value;
                else if (a == "apply-style-name")
                    applyName = value;
            });
            const bool empty = reader.IsEmptyElement();
            if (part == "number") {
                haveNumber = true;
                if (digits.Decimals >= 0 || digits.Grouping) onlyStandardNumber = false;
                // Two decimals with grouping give "#,##0.00".
                code += IntegerPart(digits) + DecimalPart(digits);
            } else if (part == "scientific-number") {
                onlyStandardNumber = false;
                code += IntegerPart(digits) + DecimalPart(digits) + "E+" +
                        std::string(static_cast<size_t>(minExponent), '0');
            } else if (part == "fraction") {
                onlyStandardNumber = false;
                // Without a fixed denominator the code is "# ?/?", with denominator 8 it is "#
                // ?/8". An integer minimum of 0 drops the "# ", leaving the fraction alone.
                code += (digits.MinInteger > 0 ? "# " : "") + std::string(static_cast<size_t>(minNumerator), '?') +
                        "/" +
                        (denominator > 0 ? std::to_string(denominator)
                                         : std::string(static_cast<size_t>(minDenominator), '?'));
            } else if (part == "text" || part == "currency-symbol") {
                onlyStandardNumber = false;
                std::string text;
                if (!empty) reader.ReadElementText(text);
                AppendLiteral(code, text, kind == TOdsStyleKind::Percentage);
                // ReadElementText has already consumed the element, so the SkipElement at the end
                // of the loop must not run for it.
                continue;
            } else if (part == "text-content") {
                onlyStandardNumber = false;
                code += '@';
            } else if (part == "day") {
                code += longForm ? "dd" : "d";
            } else if (part == "month") {
                code += textual ? (longForm ? "mmmm" : "mmm") : (longForm ? "mm" : "m");
            } else if (part == "year") {
                code += longForm ? "yyyy" : "yy";
            } else if (part == "day-of-week") {
                code += longForm ? "dddd" : "ddd";
            } else if (part == "hours") {
                // The brackets mark elapsed hours, which run on past 24 instead of starting again.
                code += elapsedHours ? (longForm ? "[hh]" : "[h]") : (longForm ? "hh" : "h");
            } else if (part == "minutes") {
                code += longForm ? "mm" : "m";
            } else if (part == "seconds") {
                code += longForm ? "ss" : "s";
                if (digits.Decimals > 0) code += "." + std::string(static_cast<size_t>(digits.Decimals), '0');
            } else if (part == "am-pm") {
                code += "AM/PM";
            } else if (part == "map") {
                // FormatCode has three sections to fill; further conditions are dropped.
                if (!condition.empty() && !applyName.empty() && style.Maps.size() < 3)
                    style.Maps.emplace_back(condition, applyName);
            }
            // number:boolean, fill-character, text-properties and the like
            // add nothing to the code.
            if (!empty) reader.SkipElement();
        }
    }
    // Runs after all children, since a later text or symbol can still make the number more than a
    // bare one. Whatever was gathered for a Boolean style is replaced. It must come before the
    // move below, because code refers into style.
    if (kind == TOdsStyleKind::Boolean || (kind == TOdsStyleKind::Number && haveNumber && onlyStandardNumber))
        code = "General";
    // A later style replaces an earlier one of the same name, so those of content.xml, read
    // second, win over styles.xml.
    if (!styleName.empty()) FNumberStyles[styleName] = std::move(style);
}

// Reads a style of any family but keeps two kinds: cell styles, with their links to data style and
// parent, and table styles that hide their sheet.
void TOdsStyles::ReadStyle(TXmlPartReader& reader) {
    std::string name, family, dataStyle, parent;
    reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
        const std::string_view a(reinterpret_cast<const char*>(attr));
        if (a == "name")
            name = value;
        else if (a == "family")
            family = value;
        else if (a == "data-style-name")
            dataStyle = value;
        else if (a == "parent-style-name")
            parent = value;
    });
    // Visibility stands in a child element, so the table style can be judged only after its
    // children are read.
    bool hidden = false;
    if (!reader.IsEmptyElement()) {
        const int depth = reader.Depth();
        while (reader.Read()) {
            if (reader.IsEnd() && reader.Depth() == depth) break;
            if (!reader.IsStart()) continue;
            if (family == "table" &&
                std::string_view(reinterpret_cast<const char*>(reader.Name())) == "table-properties") {
                reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                    if (std::string_view(reinterpret_cast<const char*>(attr)) == "display") hidden = value == "false";
                });
            }
            // Attributes must be read before this, as it moves the reader past the element.
            if (!reader.IsEmptyElement()) reader.SkipElement();
        }
    }
    if (name.empty()) return;
    // A cell style without a data style is stored too, since DataStyleOf needs its parent link to
    // go on.
    if (family == "table-cell")
        FCellStyles[name] = {std::move(dataStyle), std::move(parent)};
    else if (family == "table" && hidden)
        FHiddenTables.insert(name);
}

// The pointer leads into the map and is null for an unknown name; reading another style of the
// same name changes what it points at.
const TOdsNumberStyle* TOdsStyles::NumberStyle(const std::string& name) const {
    const auto it = FNumberStyles.find(name);
    return it == FNumberStyles.end() ? nullptr : &it->second;
}

// The nearest data style wins: a cell style without one whose parent names "N2" yields "N2",
// whatever the grandparent says. An unknown parent ends the search with an empty name.
const std::string& TOdsStyles::DataStyleOf(const std::string& cellStyle) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string kNone;
    const std::string* name = &cellStyle;
    // Parents chain a few levels deep; a cycle ends at the cap.
    for (int level = 0; level < 32 && !name->empty(); ++level) {
        const auto it = FCellStyles.find(*name);
        if (it == FCellStyles.end()) return kNone;
        if (!it->second.DataStyle.empty()) return it->second.DataStyle;
        name = &it->second.Parent;
    }
    return kNone;
}

// Only the mapped styles' own codes are joined in, not their maps in turn, so styles mapping to
// each other cannot loop.
std::string TOdsStyles::FormatCode(const std::string& dataStyle) const {
    const TOdsNumberStyle* style = NumberStyle(dataStyle);
    if (!style) return {};
    if (style->Maps.empty()) return style->Code;
    // The mapped styles are the sections for positive, negative and zero
    // values; the style's own code is the section left over (for a text
    // style: the text section after the three).
    std::string sections[3];
    for (const auto& [condition, target] : style->Maps) {
        const TOdsNumberStyle* mapped = NumberStyle(target);
        // A map to an unknown style leaves its section empty, as if it were not there.
        if (!mapped) continue;
        // Conditions are compared as exact text; any other wording is ignored. If two maps fill
        // the same section, the later one stays.
        if (condition == "value()>=0" || condition == "value()>0")
            sections[0] = mapped->Code;
        else if (condition == "value()<0" || condition == "value()<=0")
            sections[1] = mapped->Code;
        else if (condition == "value()=0")
            sections[2] = mapped->Code;
    }
    // Sections are told apart by position, so without a positive one the others have no place and
    // the style's own code stands alone.
    if (sections[0].empty()) return style->Code;
    if (style->Kind == TOdsStyleKind::Text) {
        // Gaps take the positive code, which keeps the text code in fourth place.
        for (auto& s : sections)
            if (s.empty()) s = sections[0];
        return sections[0] + ";" + sections[1] + ";" + sections[2] + ";" + style->Code;
    }
    // With only the positive values mapped, the own code is left for the negative ones: "0.00"
    // mapped and "\-0.00" own give "0.00;\-0.00".
    if (sections[1].empty()) return sections[0] + ";" + style->Code;
    // With positive and negative both mapped, the own code takes the third place, the zero
    // section.
    return sections[0] + ";" + sections[1] + ";" + style->Code;
}

}  // namespace quill
