// Translation of libxml2's schema messages by their fixed English forms.
#include "validation/schema_messages.h"

#include <regex>

namespace quill {

namespace {

std::string Quote(const std::string& s) { return "«" + s + "»"; }

// "Element 'A'" or "Element 'A', attribute 'B'" at the start of a message.
std::string Subject(const std::smatch& m) {
    // Relies on every pattern below capturing the element as group 1 and the optional attribute as
    // group 2, so a new pattern must keep that order and number its own captures from 3.
    std::string s = "Элемент " + Quote(m[1].str());
    // An unmatched group reads as an empty string; without this test the text would end in an
    // empty «».
    if (m[2].matched) s += ", атрибут " + Quote(m[2].str());
    return s;
}

}  // namespace

// Tries each pattern against the whole message and rebuilds the sentence in Russian from the
// captured names and values.
std::string RussianSchemaMessage(std::string_view message) {
    // Static, so each expression is compiled once, on the first call, and reused.
    static const std::regex kRequired(
        R"(^Element '([^']*)'(?:, attribute '([^']*)')?: The attribute '([^']*)' is required but missing\.$)");
    static const std::regex kNotAllowed(
        R"(^Element '([^']*)'(?:, attribute '([^']*)')?: The attribute '([^']*)' is not allowed\.$)");
    // The greedy groups let the value and the pattern contain apostrophes themselves.
    static const std::regex kPattern(
        R"(^Element '([^']*)'(?:, attribute '([^']*)')?: \[facet 'pattern'\] The value '(.*)' is not accepted by the pattern '(.*)'\.$)");
    static const std::regex kEnumeration(
        R"(^Element '([^']*)'(?:, attribute '([^']*)')?: \[facet 'enumeration'\] The value '(.*)' is not an element of the set \{(.*)\}\.$)");
    // Groups 3 to 6 are the facet, the optional value, the actual length and the limit. The verb
    // is not captured, since the facet alone selects the Russian wording.
    static const std::regex kLength(
        R"(^Element '([^']*)'(?:, attribute '([^']*)')?: \[facet '(length|minLength|maxLength)'\] The value(?: '(.*)')? has a length of '(\d+)'; this (?:differs from|exceeds|underruns) the allowed (?:minimum |maximum )?length of '(\d+)'\.$)");
    static const std::regex kNotExpected(
        R"(^Element '([^']*)'(?:, attribute '([^']*)')?: This element is not expected\.(?: Expected is(?: one of)? \( (.*) \)\.)?$)");
    static const std::regex kMissingChild(
        R"(^Element '([^']*)'(?:, attribute '([^']*)')?: Missing child element\(s\)\. Expected is(?: one of)? \( (.*) \)\.$)");

    // The match results hold iterators into this string, so it must outlive them.
    const std::string text(message);
    std::smatch m;
    if (std::regex_match(text, m, kRequired))
        return Subject(m) + ": отсутствует обязательный атрибут " + Quote(m[3].str()) + ".";
    if (std::regex_match(text, m, kNotAllowed))
        return Subject(m) + ": атрибут " + Quote(m[3].str()) + " не допускается.";
    if (std::regex_match(text, m, kPattern))
        return Subject(m) + ": значение " + Quote(m[3].str()) + " не соответствует шаблону " + Quote(m[4].str()) + ".";
    if (std::regex_match(text, m, kEnumeration))
        return Subject(m) + ": значение " + Quote(m[3].str()) + " не входит в список допустимых {" + m[4].str() + "}.";
    // For example, facet maxLength with value 'abcd', length 4 and limit 3 ends in "длина значения
    // «abcd» 4 символов, а допускается не больше 3."
    if (std::regex_match(text, m, kLength)) {
        const std::string facet = m[3].str();
        const std::string value = m[4].matched ? " " + Quote(m[4].str()) : std::string();
        const std::string limit = facet == "length"      ? "должна быть"
                                  : facet == "minLength" ? "допускается не меньше"
                                                         : "допускается не больше";
        return Subject(m) + ": длина значения" + value + " " + m[5].str() + " символов, а " + limit + " " + m[6].str() +
               ".";
    }
    if (std::regex_match(text, m, kNotExpected)) {
        std::string out = Subject(m) + ": элемент здесь не ожидается.";
        if (m[3].matched) out += " Ожидается: " + m[3].str() + ".";
        return out;
    }
    if (std::regex_match(text, m, kMissingChild))
        return Subject(m) + ": не хватает дочерних элементов. Ожидается: " + m[3].str() + ".";
    // Unrecognised wording, or a message with a trailing line break, comes back unchanged.
    return text;
}

}  // namespace quill
