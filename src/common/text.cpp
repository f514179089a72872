// Text helpers: trimming, UTF-8 code points, locale case mapping, UTF-16.
#include "common/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>

namespace quill {

namespace {

// Trims, decodes, case-maps, searches and converts UTF-8 text, keeping no state between calls.
// NextCodePoint is the decoder under the case mapping, the marker search, the length count and the
// conversion to UTF-16; WriteUtf8 is the encoder for the way back. Bad input does not stop the
// decoder: it yields U+FFFD and moves one byte, while a real U+FFFD moves three, and the case
// mapping and the search tell the two apart by that width. Trimming and the digit helpers can work
// on single bytes because multi-byte characters consist of bytes from 0x80 up.
bool IsTrimmed(unsigned char c) { return c <= 0x20; }

// Locale-dependent special cases of simple case mapping (Turkic dotted i);
// everything else follows ICU's per-code-point mapping.
char32_t MapUpper(char32_t cp, bool turkic) {
    // Has to come before the ASCII shortcut, which would turn i into a plain I.
    if (turkic && cp == U'i') return U'\u0130';
    if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;  // ASCII without a call into ICU
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp)));
}

char32_t MapLower(char32_t cp, bool turkic) {
    if (turkic && cp == U'I') return U'\u0131';
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
}

// Each code point of s through map. Bytes that are not valid UTF-8 stay as
// they are; only a real U+FFFD (three bytes) is mapped.
template <class Map>
std::string MapCodePoints(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        const size_t start = pos;
        const char32_t cp = NextCodePoint(s, pos);
        // A width other than three marks a byte the decoder refused. It is copied through, so a
        // stray FF stays FF and does not grow into EF BF BD.
        if (cp == 0xFFFD && pos - start != 3)
            out.append(s.substr(start, pos - start));
        else
            AppendUtf8(out, map(cp));
    }
    return out;
}

// The first two letters decide: tr_TR and az_AZ qualify, the default ru_RU does not.
bool IsTurkic(std::string_view locale) { return locale.substr(0, 2) == "tr" || locale.substr(0, 2) == "az"; }

}  // namespace

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsTrimmed(static_cast<unsigned char>(s[b]))) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(0, e));
}

std::string_view TrimmedView(std::string_view s) {
    // The second loop stops at b, so a text of blanks alone ends with b == e and gives an empty
    // view.
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && IsTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }

bool IsBlank(std::string_view s) {
    for (char c : s)
        if (!IsTrimmed(static_cast<unsigned char>(c))) return false;
    return true;
}

// pos must be below s.size(), as the first byte is read unchecked. The lead byte fixes how many
// bytes follow, its own payload bits and the least value allowed for that length; each following
// byte adds six bits. For D0 96 the lead gives 0x10, shifted to 0x400, and 0x16 makes it U+0416.
// Every path moves pos forward, so a loop over a text ends on any input.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(pos);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // The text ends inside the sequence; tested before the loop below reads the following bytes.
    if (pos + extra >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char cc = byte(pos + i);
        if ((cc & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below the minimum 0x80), surrogates and values
    // past U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += extra + 1;
    return cp;
}

bool IsXmlChar(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

char* WriteUtf8(char* p, char32_t cp) {
    // Substituted before the length is chosen, so the replacement takes the three-byte branch and
    // the output stays valid UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return p;
}

void AppendUtf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, WriteUtf8(bytes, cp));
}

bool IsAscii(std::string_view s) {
    size_t i = 0;
    // Eight bytes at a time: a byte of 0x80 or more has its top bit set.
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080u) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

size_t CodePointLength(std::string_view s) {
    if (IsAscii(s)) return s.size();  // the bulk of a book's values
    size_t n = 0;
    for (size_t pos = 0; pos < s.size(); ++n) NextCodePoint(s, pos);
    return n;
}

std::string UpperCase(std::string_view s, std::string_view icuLocale) {
    const bool turkic = IsTurkic(icuLocale);
    return MapCodePoints(s, [turkic](char32_t cp) { return MapUpper(cp, turkic); });
}

std::string LowerCase(std::string_view s, std::string_view icuLocale) {
    const bool turkic = IsTurkic(icuLocale);
    return MapCodePoints(s, [turkic](char32_t cp) { return MapLower(cp, turkic); });
}

// Decodes the marker once, then tries it at successive starts in text, mapping code points as it
// goes. An empty marker or one of more than 64 code points also gives -1, even when text is valid.
// begin and end are written only on a match. A bad byte counts only when reached, so a match
// before it still returns 1.
int FindUpperCased(std::string_view text, std::string_view upperMarker, size_t& begin, size_t& end) {
    char32_t marker[64];
    size_t m = 0;
    for (size_t pos = 0; pos < upperMarker.size(); ++m) {
        if (m == std::size(marker)) return -1;
        marker[m] = NextCodePoint(upperMarker, pos);
    }
    if (m == 0) return -1;
    const bool turkic = IsTurkic(kTextLocale);
    // The code point at pos, or false for a byte that is not UTF-8.
    const auto next = [&](size_t& pos, char32_t& cp) {
        const size_t start = pos;
        cp = NextCodePoint(text, pos);
        return cp != 0xFFFD || pos - start == 3;
    };
    // Outside the Turkic rules ASCII upper-cases to ASCII: an ASCII byte
    // cannot start a marker that starts with another letter.
    const bool asciiCannotStart = marker[0] >= 0x80 && !turkic;
    for (size_t pos = 0; pos < text.size();) {
        // An ASCII byte is a whole code point, so it can be passed over undecoded and pos stays on
        // a character boundary.
        if (asciiCannotStart && static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        size_t at = pos, k = 0;
        char32_t cp;
        for (; k < m && at < text.size(); ++k) {
            if (!next(at, cp)) return -1;
            if (MapUpper(cp, turkic) != marker[k]) break;
        }
        if (k == m) {
            begin = pos;
            end = at;
            return 1;
        }
        // The start moves by one code point, not past the part that matched, so marker AAB is
        // found in AAAB at the second letter.
        if (!next(pos, cp)) return -1;
    }
    return 0;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    // One byte for at most one (a decimal comma, a space taken out): in place.
    if (from.size() == 1 && to.size() <= 1) {
        size_t at = s.find(from[0]);
        if (at == std::string::npos) return;
        // at is the write position and never passes i, so no unread byte is overwritten. Taking
        // the space out of "1 000" holds at on 1 while i moves on; the zeros shift left and the
        // length becomes 4.
        for (size_t i = at; i < s.size(); ++i) {
            if (s[i] != from[0])
                s[at++] = s[i];
            else if (!to.empty())
                s[at++] = to[0];
        }
        s.resize(at);
        return;
    }
    if (s.find(from) == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    // The search resumes behind each hit in the source, so "aaa" with "aa" replaced by "b" gives
    // "ba".
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out += to;
    }
    out.append(s, pos);
    s = std::move(out);
}

std::string ReplacedAll(std::string_view s, std::string_view from, std::string_view to) {
    std::string out(s);
    ReplaceAll(out, from, to);
    return out;
}

std::string DigitsOnly(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

bool IsAllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        char32_t cp = NextCodePoint(s, pos);
        // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, split into
        // D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

namespace {

// Writes the UTF-16 units unit(0) .. unit(n - 1) as UTF-8 at p, which has
// room for three bytes a unit; returns the end.
template <class Unit>
char* WriteUtf16AsUtf8(char* p, size_t n, Unit unit) {
    for (size_t i = 0; i < n; ++i) {
        char32_t c = unit(i);
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            continue;
        }
        // Joins a high unit and the low one after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600. The test of i + 1 comes first so that unit is not asked past the end.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        p = WriteUtf8(p, c);
    }
    return p;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view s) {
    // At most three bytes for a unit (four for a pair of two): written at a
    // pointer, then cut to length.
    std::string out(s.size() * 3, '\0');
    const char* end = WriteUtf16AsUtf8(out.data(), s.size(), [s](size_t i) { return s[i]; });
    out.resize(static_cast<size_t>(end - out.data()));
    return out;
}

std::string_view Utf16LeToUtf8(const uint8_t* bytes, size_t units, std::string& buffer) {
    // The buffer grows but is not cut back, so it may hold remains of a longer text; only the
    // returned view tells the length, and it lasts until the buffer is written or resized again.
    if (buffer.size() < units * 3) buffer.resize(units * 3);
    const char* end = WriteUtf16AsUtf8(buffer.data(), units, [bytes](size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    });
    return std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data()));
}

}  // namespace quill
