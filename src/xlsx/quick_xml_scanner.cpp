// The quick scanner of plain UTF-8 XML; anything else is left to libxml2.
#include "xlsx/quick_xml_scanner.h"

#include <libxml/uri.h>

#include <array>
#include <cctype>
#include <cstring>
#include <span>

#include "common/text.h"
#include "xlsx/attribute_guard.h"

namespace quill {

namespace {

constexpr size_t kUnsure = std::string_view::npos;
// A tag, a name or a run of text past these sizes is left to libxml2, which
// has limits of its own for them.
constexpr size_t kMaxPiece = size_t(1) << 20;
constexpr size_t kMaxName = 1000;
constexpr size_t kMaxTextRun = size_t(1) << 20;

enum : uint8_t { kTextPlain = 1, kValuePlain = 2, kNameStart = 4, kNameChar = 8, kSpace = 16 };

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> c{};
    for (int b = 0x20; b < 0x80; ++b) c[b] = kTextPlain | kValuePlain;
    c['\t'] = c['\n'] = kTextPlain;
    c['<'] = c['&'] = 0;
    c[']'] = kValuePlain;                  // "]]>" is not allowed in text
    c['"'] = c['\''] = kTextPlain;         // a quote ends an attribute value
    for (int b = 'A'; b <= 'Z'; ++b) c[b] |= kNameStart | kNameChar;
    for (int b = 'a'; b <= 'z'; ++b) c[b] |= kNameStart | kNameChar;
    c['_'] |= kNameStart | kNameChar;
    for (int b = '0'; b <= '9'; ++b) c[b] |= kNameChar;
    c['.'] |= kNameChar;
    c['-'] |= kNameChar;
    c[' '] |= kSpace;
    c['\t'] |= kSpace;
    c['\n'] |= kSpace;
    c['\r'] |= kSpace;
    return c;
}
constexpr std::array<uint8_t, 256> kClass = MakeClasses();

bool Is(char b, uint8_t what) { return kClass[static_cast<unsigned char>(b)] & what; }

// The length of the UTF-8 character at p that XML allows, 0 when it is not
// complete before end, kUnsure when it is malformed or not an XML character.
size_t Utf8Char(const char* p, const char* end) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(p[i]); };
    const unsigned char lead = b(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return kUnsure;
    }
    const size_t have = std::min<size_t>(length, static_cast<size_t>(end - p));
    for (size_t i = 1; i < have; ++i) {
        const unsigned char c = b(i);
        if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return kUnsure;
    }
    if (have < length) return 0;
    if (lead == 0xEF && b(1) == 0xBF && (b(2) == 0xBE || b(2) == 0xBF)) return kUnsure;  // U+FFFE, U+FFFF
    return length;
}

// The reference at p ("&...;") appended to out as UTF-8: its length, 0 when
// it is not complete before end, kUnsure when it is not one of the five
// predefined entities or a character reference to an XML character.
size_t Reference(const char* p, const char* end, std::string& out) {
    constexpr size_t kLongest = 12;  // "&#x0010FFFF;"
    const size_t avail = std::min<size_t>(kLongest, static_cast<size_t>(end - p));
    const void* semi = std::memchr(p, ';', avail);
    if (!semi) return avail == kLongest ? kUnsure : 0;
    const size_t length = static_cast<size_t>(static_cast<const char*>(semi) - p) + 1;
    const std::string_view body(p + 1, length - 2);
    if (body.size() >= 2 && body[0] == '#') {
        uint32_t c = 0;
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return kUnsure;
        for (const char d : digits) {
            int v = -1;
            if (d >= '0' && d <= '9') v = d - '0';
            else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
            if (v < 0) return kUnsure;
            c = c * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        }
        if (!IsXmlChar(c)) return kUnsure;
        AppendUtf8(out, c);
        return length;
    }
    char c = 0;
    if (body == "lt") c = '<';
    else if (body == "gt") c = '>';
    else if (body == "amp") c = '&';
    else if (body == "quot") c = '"';
    else if (body == "apos") c = '\'';
    else return kUnsure;
    out += c;
    return length;
}

// The length of the Cyrillic letter (U+0400 to U+04FF, each a name start
// and name character for XML) at p; 0 when there is none there, which may
// also be one cut off by end.
inline size_t Cyrillic(const char* p, const char* end) {
    const auto lead = static_cast<unsigned char>(p[0]);
    if (lead < 0xD0 || lead > 0xD3 || p + 1 >= end) return 0;
    const auto next = static_cast<unsigned char>(p[1]);
    return next >= 0x80 && next <= 0xBF ? 2 : 0;
}

// A name "local" or "prefix:local" of ASCII letters, digits, "_", "-" and
// "." (and Cyrillic letters with `cyrillic`): its length (prefix set to the
// prefix's), 0 when it may go on past end, kUnsure otherwise.
[[gnu::always_inline]] inline size_t QName(const char* p, const char* end, size_t& prefix, bool cyrillic) {
    prefix = 0;
    const char* q = p;
    const auto nameStart = [&] {
        if (q >= end) return false;
        if (Is(*q, kNameStart)) return true;
        return cyrillic && Cyrillic(q, end) != 0;
    };
    if (q >= end) return 0;
    if (!nameStart()) {
        const auto lead = static_cast<unsigned char>(*q);
        return cyrillic && q + 1 >= end && lead >= 0xD0 && lead <= 0xD3 ? 0 : kUnsure;
    }
    for (;;) {
        for (;;) {
            while (q < end && Is(*q, kNameChar)) ++q;
            const size_t letter = cyrillic && q < end ? Cyrillic(q, end) : 0;
            if (letter == 0) break;
            q += letter;
        }
        if (q >= end || static_cast<size_t>(q - p) > kMaxName) return q - p > ptrdiff_t(kMaxName) ? kUnsure : 0;
        // A lead byte cut off by end: the next bytes tell.
        if (cyrillic && q + 1 == end && static_cast<unsigned char>(*q) >= 0xD0 && static_cast<unsigned char>(*q) <= 0xD3)
            return 0;
        if (*q != ':') break;
        if (prefix) return kUnsure;
        prefix = static_cast<size_t>(q - p);
        ++q;
        if (q >= end) return 0;
        if (!nameStart()) return kUnsure;
    }
    return static_cast<size_t>(q - p);
}

const char* SkipSpace(const char* p, const char* end) {
    while (p < end && Is(*p, kSpace)) ++p;
    return p;
}

}  // namespace

TQuickXmlScanner::TQuickXmlScanner(TSaxHandler& handler, int maxDepth, std::function<void()> tooDeep,
                                   TQuickXmlOptions options)
    : FHandler(handler), FMaxDepth(maxDepth), FOptions(options), FTooDeep(std::move(tooDeep)) {}

bool TQuickXmlScanner::Feed(std::string_view bytes) {
    if (FUnsure) return false;
    // An unfinished piece from before takes as many of the new bytes as it
    // needs (growing by steps, so that a long piece is copied a few times at
    // most); the rest are scanned where they are.
    while (!FCarry.empty() && !bytes.empty()) {
        const size_t before = FCarry.size();
        const size_t add = std::min(bytes.size(), std::max<size_t>(before, 4096));
        FCarry.append(bytes.data(), add);
        const size_t took = Scan(FCarry.data(), FCarry.data() + FCarry.size(), false);
        if (took == kUnsure) return !(FUnsure = true);
        if (took >= before) {
            bytes.remove_prefix(took - before);
            FCarry.clear();
            break;
        }
        FCarry.erase(0, took);
        bytes.remove_prefix(add);
    }
    if (FCarry.empty() && !bytes.empty()) {
        const size_t took = Scan(bytes.data(), bytes.data() + bytes.size(), false);
        if (took == kUnsure) return !(FUnsure = true);
        FCarry.assign(bytes.substr(took));
    }
    if (FCarry.size() > kMaxPiece) FUnsure = true;
    return !FUnsure;
}

bool TQuickXmlScanner::Finish() {
    if (FUnsure) return false;
    if (Scan(FCarry.data(), FCarry.data() + FCarry.size(), true) != FCarry.size()) FUnsure = true;
    FCarry.clear();
    if (!FRootDone) FUnsure = true;
    return !FUnsure;
}

size_t TQuickXmlScanner::Scan(const char* p, const char* end, bool last) {
    const char* s = p;
    while (s < end) {
        size_t n = 0;
        if (*s != '<') {
            n = Text(s, end, last);
        } else if (s + 1 >= end) {
            n = 0;
        } else if (s[1] == '/') {
            n = EndTag(s, end);
        } else if (s[1] == '?') {
            n = FStarted ? kUnsure : Declaration(s, end);
        } else if (s[1] == '!') {
            n = kUnsure;  // a comment, a CDATA section or a document type
        } else {
            n = StartTag(s, end);
        }
        if (n == kUnsure) return kUnsure;
        if (n == 0) {
            if (last) return kUnsure;
            break;
        }
        FStarted = true;
        s += n;
    }
    return static_cast<size_t>(s - p);
}

size_t TQuickXmlScanner::Text(const char* p, const char* end, bool last) {
    if (FOpen.empty()) {
        // Before and after the document element: white space only.
        const char* q = SkipSpace(p, end);
        if (q < end && *q != '<') return kUnsure;
        return static_cast<size_t>(q - p);
    }
    const char* q = p;
    const char* run = p;  // the plain bytes not yet handed over
    // Text with references is joined in FPiece, decoded, and handed over at
    // once (text such as "&#1050;&#1085;..." holds one in every few bytes).
    FPiece.clear();
    const auto flush = [&] {
        if (!FPiece.empty()) {
            FPiece.append(run, static_cast<size_t>(q - run));
            FHandler.OnText(FPiece);
        } else if (q > run) {
            FHandler.OnText(std::string_view(run, static_cast<size_t>(q - run)));
        }
    };
    while (q < end) {
        if (Is(*q, kTextPlain)) {
            ++q;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(*q);
        if (b == '<') break;
        size_t n = 0;
        if (b == '&') {
            const size_t joined = FPiece.size();
            FPiece.append(run, static_cast<size_t>(q - run));
            n = Reference(q, end, FPiece);
            if (n != 0 && n != kUnsure) {
                q += n;
                run = q;
                continue;
            }
            FPiece.resize(joined);
        } else if (b == ']') {
            if (end - q >= 3) {
                if (q[1] == ']' && q[2] == '>') return kUnsure;
                ++q;
                continue;
            }
            n = last ? 1 : 0;
            if (n) {
                q += n;
                continue;
            }
        } else if (b >= 0x80) {
            n = Utf8Char(q, end);
            if (n != 0 && n != kUnsure) {
                q += n;
                continue;
            }
        } else if (b == '\r' && FOptions.CarriageReturns) {
            // CR LF and a lone CR are read as LF.
            if (q + 1 >= end && !last) break;  // the next byte tells
            FPiece.append(run, static_cast<size_t>(q - run));
            ++q;
            if (q < end && *q == '\n') {
                run = q;  // the LF goes with the run
            } else {
                FPiece += '\n';
                run = q;
            }
            continue;
        } else {
            return kUnsure;  // a control character or CR
        }
        if (n == kUnsure || last) return kUnsure;
        break;  // an unfinished reference or character: the next bytes tell
    }
    flush();
    FTextRun += static_cast<size_t>(q - p);
    if (FTextRun > kMaxTextRun) return kUnsure;
    return static_cast<size_t>(q - p);
}

size_t TQuickXmlScanner::StartTag(const char* p, const char* end) {
    if (FRootDone) return kUnsure;
    size_t prefix = 0;
    const char* q = p + 1;
    const size_t nameSize = QName(q, end, prefix, FOptions.CyrillicNames);
    if (nameSize == 0 || nameSize == kUnsure) return nameSize;
    const std::string_view name(q, nameSize);
    const size_t elementPrefix = prefix;
    q += nameSize;

    size_t attrs = 0;  // FAttrs keeps its room from tag to tag
    size_t stored = 0;
    bool empty = false;
    for (;;) {
        const char* const spaceFrom = q;
        q = SkipSpace(q, end);
        if (q >= end) return 0;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 >= end) return 0;
            if (q[1] != '>') return kUnsure;
            q += 2;
            empty = true;
            break;
        }
        if (q == spaceFrom) return kUnsure;  // attributes are apart
        // More than the stream's guard allows: its reading refuses the part.
        if (attrs == TAttributeGuard::kMaxAttributes) return kUnsure;
        const size_t attrSize = QName(q, end, prefix, FOptions.CyrillicNames);
        if (attrSize == 0 || attrSize == kUnsure) return attrSize;
        if (attrs == FAttrs.size()) FAttrs.emplace_back();
        TAttr& attr = FAttrs[attrs];
        // Set from locals: reading back what was just stored costs a stall.
        const std::string_view qname(q, attrSize);
        attr.QName = qname;
        attr.Prefix = prefix;
        attr.Local = prefix ? qname.substr(prefix + 1) : qname;
        // Most writers put no space around "=".
        q += attrSize;
        if (q < end && *q != '=') q = SkipSpace(q, end);
        if (q >= end) return 0;
        if (*q != '=') return kUnsure;
        ++q;
        if (q < end && *q != '"' && *q != '\'') q = SkipSpace(q, end);
        if (q >= end) return 0;
        const char quote = *q;
        if (quote != '"' && quote != '\'') return kUnsure;
        const char* const valueFrom = ++q;
        bool references = false;
        for (;;) {
            while (q < end && Is(*q, kValuePlain)) ++q;
            if (q >= end) return 0;
            const unsigned char b = static_cast<unsigned char>(*q);
            if (b == static_cast<unsigned char>(quote)) break;
            size_t n = 1;  // the other quote
            if (b >= 0x80) {
                n = Utf8Char(q, end);
            } else if (b == '&') {
                FPiece.clear();
                n = Reference(q, end, FPiece);
                references = true;
            } else if (b != '"' && b != '\'') {
                return kUnsure;  // "<", a control character, a tab, CR or LF
            }
            if (n == 0 || n == kUnsure) return n;
            q += n;
        }
        const std::string_view raw(valueFrom, static_cast<size_t>(q - valueFrom));
        attr.Store = kUnsure;
        attr.Value = raw;
        if (references) {
            if (FValues.size() <= stored) FValues.emplace_back();
            attr.Store = stored++;
            std::string& value = FValues[attr.Store];
            value.clear();
            for (size_t i = 0; i < raw.size();) {
                const size_t amp = raw.find('&', i);
                value.append(raw.substr(i, amp - i));
                if (amp == std::string_view::npos) break;
                i = amp + Reference(raw.data() + amp, raw.data() + raw.size(), value);  // checked above
            }
        }
        ++q;
        ++attrs;
    }
    // Decoded values are final only now (the vector of values no longer grows).
    const std::span<TAttr> tag(FAttrs.data(), attrs);
    bool declarations = false, prefixes = elementPrefix != 0;
    for (TAttr& a : tag) {
        if (a.Store != kUnsure) a.Value = FValues[a.Store];
        a.Declaration = a.Prefix ? a.Prefix == 5 && a.QName.substr(0, 5) == "xmlns" : a.QName == "xmlns";
        declarations |= a.Declaration;
        prefixes |= a.Prefix != 0;
    }
    // Duplicates, or attributes alike once their prefixes are resolved.
    for (size_t i = 1; i < attrs; ++i)
        for (size_t j = 0; j < i; ++j)
            // Names are not empty: their first bytes tell most apart at once.
            if (tag[j].Local[0] == tag[i].Local[0] && tag[j].Local == tag[i].Local &&
                tag[j].Declaration == tag[i].Declaration)
                return kUnsure;

    // Namespaces: declarations are taken first, as they hold for the whole
    // tag; libxml2 refuses what is checked here, or takes it as not
    // well-formed. (A scanner that is unsure is not used again: nothing to
    // undo then.)
    const uint32_t namespacesBefore = static_cast<uint32_t>(FPrefixes.size());
    if (declarations) {
        for (const TAttr& a : tag) {
            if (!a.Declaration) continue;
            if (a.Value.find("www.w3.org/XML/1998/namespace") != std::string_view::npos ||
                a.Value.find("www.w3.org/2000/xmlns") != std::string_view::npos)
                return kUnsure;
            if (!a.Value.empty()) {
                // libxml2 checks the value with each "&" (only a reference
                // can give one) kept as "&#38;": so must this check.
                xmlURIPtr uri = xmlParseURI(ReplacedAll(a.Value, "&", "&#38;").c_str());
                if (!uri) return kUnsure;
                xmlFreeURI(uri);
            }
            if (a.Prefix) {
                if (a.Value.empty() || a.Local == "xml" || a.Local == "xmlns") return kUnsure;
                FPrefixes.emplace_back(a.Local);
            }
        }
    }
    if (FOptions.NoNamespaces && (declarations || prefixes)) return kUnsure;
    if (prefixes) {
        if (elementPrefix && !Declared(name.substr(0, elementPrefix))) return kUnsure;
        for (const TAttr& a : tag) {
            const std::string_view prefixName = a.QName.substr(0, a.Prefix);
            if (a.Prefix && !a.Declaration && prefixName != "xml" && !Declared(prefixName)) return kUnsure;
        }
    }
    if (FOut.size() <= attrs) FOut.resize(attrs + 1);
    size_t count = 0;
    for (const TAttr& a : tag)
        if (!a.Declaration) FOut[count++] = {a.Local, a.Value};
    FOut[count] = {};

    const int depth = static_cast<int>(FOpen.size());
    const std::string_view local = elementPrefix ? name.substr(elementPrefix + 1) : name;
    if (depth > FMaxDepth) FTooDeep();
    FTextRun = 0;
    FHandler.OnStart(local, depth, FOut.data());
    if (empty) {
        if (FPrefixes.size() != namespacesBefore) FPrefixes.resize(namespacesBefore);
        FHandler.OnEnd(local, depth);
        if (FOpen.empty()) FRootDone = true;
    } else {
        FOpen.push_back({static_cast<uint32_t>(FNames.size()), static_cast<uint32_t>(name.size()),
                         static_cast<uint32_t>(FNames.size() + (elementPrefix ? elementPrefix + 1 : 0)),
                         namespacesBefore});
        FNames.append(name);
    }
    return static_cast<size_t>(q - p);
}

size_t TQuickXmlScanner::EndTag(const char* p, const char* end) {
    size_t prefix = 0;
    const char* q = p + 2;
    const size_t nameSize = QName(q, end, prefix, FOptions.CyrillicNames);
    if (nameSize == 0 || nameSize == kUnsure) return nameSize;
    const std::string_view name(q, nameSize);
    q = SkipSpace(q + nameSize, end);
    if (q >= end) return 0;
    if (*q != '>' || FOpen.empty()) return kUnsure;
    const TOpen open = FOpen.back();
    if (std::string_view(FNames).substr(open.NameOffset, open.NameSize) != name) return kUnsure;
    FOpen.pop_back();
    const int depth = static_cast<int>(FOpen.size());
    FHandler.OnEnd(std::string_view(FNames).substr(open.LocalOffset, open.NameOffset + open.NameSize - open.LocalOffset),
                   depth);
    FNames.resize(open.NameOffset);
    if (FPrefixes.size() != open.Namespaces) FPrefixes.resize(open.Namespaces);
    FTextRun = 0;
    if (FOpen.empty()) FRootDone = true;
    return static_cast<size_t>(q + 1 - p);
}

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?> at the start of
// the document, encoding and standalone optional.
size_t TQuickXmlScanner::Declaration(const char* p, const char* end) {
    const void* close = std::memchr(p, '>', std::min<size_t>(static_cast<size_t>(end - p), 200));
    if (!close) return static_cast<size_t>(end - p) >= 200 ? kUnsure : 0;
    const char* const stop = static_cast<const char*>(close);
    if (stop[-1] != '?') return kUnsure;
    const std::string_view all(p, static_cast<size_t>(stop - p) - 1);  // without "?>"
    if (all.substr(0, 5) != "<?xml") return kUnsure;
    const char* q = p + 5;
    const char* const to = p + all.size();
    const auto pseudo = [&](std::string_view key, std::string_view& value) {
        const char* const from = q;
        q = SkipSpace(q, to);
        if (q == from || static_cast<size_t>(to - q) < key.size() || std::string_view(q, key.size()) != key) {
            q = from;
            return false;
        }
        q = SkipSpace(q + key.size(), to);
        if (q >= to || *q != '=') return q = from, false;
        q = SkipSpace(q + 1, to);
        if (q >= to || (*q != '"' && *q != '\'')) return q = from, false;
        const char quote = *q++;
        const char* const v = q;
        while (q < to && *q != quote) ++q;
        if (q >= to) return q = from, false;
        value = std::string_view(v, static_cast<size_t>(q - v));
        ++q;
        return true;
    };
    std::string_view version, encoding, standalone;
    if (!pseudo("version", version) || version != "1.0") return kUnsure;
    if (pseudo("encoding", encoding)) {
        const auto named = [&](std::string_view lower) {
            if (lower.empty() || encoding.size() != lower.size()) return false;
            for (size_t i = 0; i < lower.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(encoding[i])) != lower[i]) return false;
            return true;
        };
        if (!named("utf-8") && !named(FOptions.ConvertedFrom)) return kUnsure;
    }
    if (pseudo("standalone", standalone) && standalone != "yes" && standalone != "no") return kUnsure;
    if (SkipSpace(q, to) != to) return kUnsure;
    return static_cast<size_t>(stop + 1 - p);
}

bool TQuickXmlScanner::Declared(std::string_view prefix) const {
    for (auto i = FPrefixes.rbegin(); i != FPrefixes.rend(); ++i)
        if (*i == prefix) return true;
    return false;
}

}  // namespace quill
