// Text helpers shared by every subsystem. Text is UTF-8 std::string; "length"
// is the number of code points; trimming removes characters up to U+0020 at
// both ends (U+00A0 stays); upper-casing maps each code point on its own, so
// byte positions found in the upper-cased text are valid in the original.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

std::string Trim(std::string_view s);
// The same without a copy: a view into s.
std::string_view TrimmedView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Every byte below 0x80.
bool IsAscii(std::string_view s);
// Empty after trimming.
bool IsBlank(std::string_view s);

// Number of code points of valid UTF-8 (an invalid byte counts as one).
size_t CodePointLength(std::string_view s);

// The user's locale for case mapping unless a caller names another.
inline constexpr std::string_view kTextLocale = "ru_RU";

// Upper case per code point under a locale (ICU simple case mapping: the
// result has the same code-point count; Cyrillic included).
std::string UpperCase(std::string_view s, std::string_view icuLocale = kTextLocale);
std::string LowerCase(std::string_view s, std::string_view icuLocale = kTextLocale);

// Where `upperMarker` (upper-cased already) first stands in UpperCase(text),
// found code point by code point without building that text: 1 with the
// byte offsets [begin, end) in text, 0 when it is not there, -1 when text
// holds bytes that are not UTF-8 (upper-case it whole then).
int FindUpperCased(std::string_view text, std::string_view upperMarker, size_t& begin, size_t& end);

// Replaces every occurrence of from, left to right; the inserted text is not
// searched again. An empty from changes nothing.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);
// The same on a copy.
std::string ReplacedAll(std::string_view s, std::string_view from, std::string_view to);

// The characters "0".."9" of a text, in order.
std::string DigitsOnly(std::string_view s);
// True when the text is not empty and holds only "0".."9".
bool IsAllDigits(std::string_view s);

// UTF-8 <-> UTF-16. Invalid UTF-8 sequences become U+FFFD; lone surrogates too.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// The same for `units` UTF-16LE units at `bytes`, written into `buffer` (kept
// between calls, so that no text allocates); the view is into it.
std::string_view Utf16LeToUtf8(const uint8_t* bytes, size_t units, std::string& buffer);
// Appends one code point as UTF-8 (U+FFFD for a surrogate or beyond U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);
// The same written at p, which has room for four bytes; returns the end.
char* WriteUtf8(char* p, char32_t cp);
// A character XML 1.0 can carry (its Char production): tab, LF, CR and
// U+0020..U+10FFFF without the surrogates, U+FFFE and U+FFFF.
bool IsXmlChar(char32_t cp);
// Decodes the code point at s[pos]; advances pos. Invalid bytes give U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& pos);

}  // namespace quill
