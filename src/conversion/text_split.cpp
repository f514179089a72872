// Number/date, payment-document and ИНН/КПП splitting of combined cells.
#include "conversion/text_split.h"

#include <algorithm>

#include "common/text.h"

namespace quill {

namespace {

// Byte offset of the code point with index `n` in `s` (s.size() when beyond).
size_t OffsetOfCodePoint(std::string_view s, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < s.size(); ++i) NextCodePoint(s, pos);
    return pos;
}

// Where the marker stands in the text, compared upper-cased, as byte offsets of
// the original text: [begin, end). False when it is not there.
bool FindMarker(std::string_view text, std::string_view marker, size_t& begin, size_t& end) {
    if (marker.empty() || text.empty()) return false;
    // Upper-casing maps one code point to one, letters to letters, and leaves
    // everything else alone: a marker of ASCII signs and digits ("/", ";")
    // stands where it stands in the text itself.
    if (IsAscii(marker) && std::none_of(marker.begin(), marker.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        })) {
        begin = text.find(marker);
        end = begin + marker.size();
        return begin != std::string_view::npos;
    }
    // The run's one divider, upper-cased once.
    thread_local std::string lastMarker, upperMarker;
    if (marker != lastMarker) {
        lastMarker = marker;
        upperMarker = UpperCase(marker);
    }
    if (const int found = FindUpperCased(text, upperMarker, begin, end); found >= 0) return found == 1;
    // Text that is not UTF-8: upper-cased whole and searched.
    const std::string upperText = UpperCase(text);
    const size_t at = upperText.find(upperMarker);
    if (at == std::string::npos) return false;
    // Positions are carried over by code-point index, which upper-casing keeps.
    const size_t cpBefore = CodePointLength(std::string_view(upperText).substr(0, at));
    const size_t cpMarker = CodePointLength(upperMarker);
    begin = OffsetOfCodePoint(text, cpBefore);
    end = begin + OffsetOfCodePoint(text.substr(begin), cpMarker);
    return true;
}

std::string RemoveChar(std::string s, char c) {
    std::erase(s, c);
    return s;
}

std::string WithoutSemicolons(std::string_view s) {
    std::string out(s);
    std::erase(out, ';');
    return out;
}

}  // namespace

std::string divider(bool useAutomation, const ConversionOptions& options) {
    if (useAutomation) return options.Layout1C ? options.NumDateDivider : ";";
    std::string d = Trim(options.NumDateDivider);
    return d.empty() ? " " : d;
}

std::string TextBefore(std::string_view text, std::string_view marker, bool wholeIfMissing) {
    size_t begin = 0, end = 0;
    if (!FindMarker(text, marker, begin, end)) return wholeIfMissing ? std::string(text) : std::string();
    return Trim(text.substr(0, begin));
}

std::string TextAfter(std::string_view text, std::string_view marker) {
    size_t begin = 0, end = 0;
    if (!FindMarker(text, marker, begin, end)) return {};
    return Trim(text.substr(end));
}

NumberAndDate SplitNumberDate(std::string_view value, std::string_view divider, bool keepUnsplit) {
    size_t begin = 0, end = 0;
    if (FindMarker(value, divider, begin, end)) return {Trim(value.substr(0, begin)), Trim(value.substr(end))};
    if (keepUnsplit) {
        for (char c : value)
            if (static_cast<unsigned char>(c) > 0x20 && c != ';') return {Trim(value), {}};
    }
    return {};
}

std::vector<NumberAndDate> SplitPayDocs(std::string_view value, std::string_view divider) {
    std::vector<NumberAndDate> docs;
    if (IsBlank(value)) return docs;
    std::string v = RemoveChar(std::string(value), '\r');
    std::string d(divider);
    if (d != ",") ReplaceAll(v, ",", "|");
    if (d != " ") {
        v = RemoveChar(v, ' ');
        // The same spaces go from the separator, so " от " still cuts "1от01.01.2021".
        d = RemoveChar(d, ' ');
    }
    if (std::string(divider) != ";") ReplaceAll(v, ";", "|");
    size_t start = 0;
    while (start <= v.size()) {
        size_t bar = v.find('|', start);
        if (bar == std::string::npos) bar = v.size();
        const std::string_view piece = std::string_view(v).substr(start, bar - start);
        // A piece of blanks and ";" alone is the join of two empty cells of a
        // merged header, not a document.
        if (!IsBlank(WithoutSemicolons(piece))) docs.push_back({TextBefore(piece, d, false), TextAfter(piece, d)});
        start = bar + 1;
    }
    return docs;
}

PartyIds SplitParty(std::string_view value) {
    PartyIds p;
    if (CodePointLength(TrimmedView(value)) < 2) return p;
    p.present = true;
    const std::string_view marker = value.find('/') != std::string_view::npos ? "/" : ";";
    std::string n = TextBefore(value, marker, true);
    if (CodePointLength(n) == 12) {
        p.fizInn = std::move(n);
    } else {
        p.jurInn = std::move(n);
        p.jurKpp = TextAfter(value, marker);
    }
    return p;
}

}  // namespace quill
