// The attribute-count pre-check over the raw bytes of a document.
#include "validation/markup_limits.h"

#include <libxml/encoding.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace quill {

namespace {

std::string TooManyAttributes(std::size_t tagLine, std::size_t maxAttributes) {
    return "Строка " + std::to_string(tagLine) + ": у элемента больше " + std::to_string(maxAttributes) +
           " атрибутов; такие документы не принимаются";
}

// Reads code unit `index` of width W, big-endian when BE.
template <int W, bool BE>
uint32_t Unit(const unsigned char* data, std::size_t index) {
    const unsigned char* p = data + index * W;
    uint32_t value = 0;
    for (int i = 0; i < W; ++i) value |= uint32_t{p[BE ? i : W - 1 - i]} << (8 * (W - 1 - i));
    return value;
}

template <int W, bool BE>
bool At(const unsigned char* data, std::size_t count, std::size_t index, std::string_view ascii) {
    if (index + ascii.size() > count) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i)
        if (Unit<W, BE>(data, index + i) != static_cast<unsigned char>(ascii[i])) return false;
    return true;
}

// Scans the markup: comments, CDATA sections and processing instructions are
// skipped whole; in a start tag every "=" outside a quoted value is one
// attribute. A DOCTYPE ends the scan (the parser refuses it anyway).
template <int W, bool BE>
std::string Scan(std::string_view text, std::size_t maxAttributes) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t count = text.size() / W;
    std::size_t line = 1;
    auto skipTo = [&](std::size_t from, std::string_view end) {
        for (std::size_t i = from; i < count; ++i) {
            if (Unit<W, BE>(data, i) == '\n') ++line;
            if (At<W, BE>(data, count, i, end)) return i + end.size();
        }
        return count;
    };
    std::size_t i = 0;
    while (i < count) {
        const uint32_t c = Unit<W, BE>(data, i);
        if (c == '\n') ++line;
        if (c != '<') {
            ++i;
            continue;
        }
        if (At<W, BE>(data, count, i, "<!--")) {
            i = skipTo(i + 4, "-->");
        } else if (At<W, BE>(data, count, i, "<![CDATA[")) {
            i = skipTo(i + 9, "]]>");
        } else if (At<W, BE>(data, count, i, "<?")) {
            i = skipTo(i + 2, "?>");
        } else if (At<W, BE>(data, count, i, "<!")) {
            return {};
        } else {
            const std::size_t tagLine = line;
            std::size_t attributes = 0;
            uint32_t quote = 0;
            for (++i; i < count; ++i) {
                const uint32_t u = Unit<W, BE>(data, i);
                if (u == '\n') ++line;
                if (quote != 0) {
                    if (u == quote) quote = 0;
                } else if (u == '"' || u == '\'') {
                    quote = u;
                } else if (u == '=') {
                    if (++attributes > maxAttributes) return TooManyAttributes(tagLine, maxAttributes);
                } else if (u == '>' || u == '<') {
                    break;
                }
            }
        }
    }
    return {};
}

// The bytes a start tag is scanned for.
constexpr std::array<bool, 256> MakeTagStops() {
    std::array<bool, 256> stops{};
    for (unsigned char c : {'"', '\'', '\n', '=', '>', '<'}) stops[c] = true;
    return stops;
}
constexpr std::array<bool, 256> kTagStops = MakeTagStops();

// Scan<1, false> in fewer steps, with the same answers: tight loops over the
// text between tags, over quoted values and up to the next byte that matters
// in a tag.
std::string ScanBytes(std::string_view text, std::size_t maxAttributes) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t line = 1;
    // Past the next `term`, or the end; the line feeds before it counted.
    const auto skipTo = [&](const char* from, std::string_view term) {
        const std::size_t at = std::string_view(from, static_cast<std::size_t>(end - from)).find(term);
        const char* const stop = at == std::string_view::npos ? end : from + at;
        line += static_cast<std::size_t>(std::count(from, stop, '\n'));
        return stop == end ? end : stop + term.size();
    };
    const auto startsWith = [&](const char* at, std::string_view s) {
        return static_cast<std::size_t>(end - at) >= s.size() && std::memcmp(at, s.data(), s.size()) == 0;
    };
    while (p < end) {
        while (p < end && *p != '<') line += *p++ == '\n';
        if (p == end) break;
        if (startsWith(p, "<!--")) {
            p = skipTo(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipTo(p + 9, "]]>");
        } else if (startsWith(p, "<?")) {
            p = skipTo(p + 2, "?>");
        } else if (startsWith(p, "<!")) {
            return {};
        } else {
            const std::size_t tagLine = line;
            std::size_t attributes = 0;
            for (++p; p < end; ++p) {
                while (p < end && !kTagStops[static_cast<unsigned char>(*p)]) ++p;
                if (p == end) break;
                const char u = *p;
                if (u == '"' || u == '\'') {
                    for (++p; p < end && *p != u; ++p) line += *p == '\n';
                    if (p == end) break;
                } else if (u == '\n') {
                    ++line;
                } else if (u == '=') {
                    if (++attributes > maxAttributes) return TooManyAttributes(tagLine, maxAttributes);
                } else {
                    break;  // '>' or '<'
                }
            }
        }
    }
    return {};
}

// The encoding named in the XML declaration of an ASCII-compatible document,
// or empty.
std::string DeclaredEncoding(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!text.starts_with("<?xml")) return {};
    const auto end = text.find("?>");
    if (end == std::string_view::npos) return {};
    const std::string_view decl = text.substr(0, end);
    const auto at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    auto pos = decl.find_first_of("\"'", at);
    if (pos == std::string_view::npos) return {};
    const auto close = decl.find(decl[pos], pos + 1);
    if (close == std::string_view::npos) return {};
    return std::string(decl.substr(pos + 1, close - pos - 1));
}

// Encodings in which the bytes of "<", "=", ">", quotes and line feeds never
// occur inside another character: ASCII, UTF-8, the single-byte code pages and
// the multi-byte East Asian ones whose trail bytes lie above them.
bool AsciiSafeEncoding(const std::string& name) {
    std::string key;
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    static constexpr std::string_view kPrefixes[] = {
        "UTF8",  "USASCII", "ASCII",  "ISO8859",  "ISOLATIN", "LATIN", "WINDOWS125", "CP125",
        "KOI8",  "CP866",   "IBM866", "SHIFTJIS", "SJIS",     "CP932", "WINDOWS31J", "EUCJP",
        "EUCKR", "GB2312",  "GBK",    "GB18030",  "BIG5",     "UTF16"};
    return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                       [&](std::string_view prefix) { return std::string_view(key).starts_with(prefix); });
}

}  // namespace

std::string CheckMarkupLimits(std::string_view text, std::size_t maxAttributes) {
    unsigned char head[4] = {0, 0, 0, 0};
    const std::size_t known = std::min<std::size_t>(text.size(), 4);
    for (std::size_t i = 0; i < known; ++i) head[i] = static_cast<unsigned char>(text[i]);
    switch (xmlDetectCharEncoding(head, static_cast<int>(known))) {
    case XML_CHAR_ENCODING_UTF16LE: return Scan<2, false>(text, maxAttributes);
    case XML_CHAR_ENCODING_UTF16BE: return Scan<2, true>(text, maxAttributes);
    case XML_CHAR_ENCODING_UCS4LE: return Scan<4, false>(text, maxAttributes);
    case XML_CHAR_ENCODING_UCS4BE: return Scan<4, true>(text, maxAttributes);
    case XML_CHAR_ENCODING_EBCDIC:
    case XML_CHAR_ENCODING_UCS4_2143:
    case XML_CHAR_ENCODING_UCS4_3412: return "Кодировка документа не поддерживается";
    default: break;
    }
    const std::string declared = DeclaredEncoding(text);
    if (!declared.empty() && !AsciiSafeEncoding(declared))
        return "Кодировка документа '" + declared + "' не поддерживается";
    return ScanBytes(text, maxAttributes);
}

}  // namespace quill
