// Text helpers, code-page encoding and the version text.
#include <gtest/gtest.h>
#include <iconv.h>

#include "common/encoding.h"
#include "common/text.h"
#include "common/version.h"

namespace quill {
namespace {

TEST(Text, TrimRemovesControlsAndSpacesButNotNoBreakSpace) {
    EXPECT_EQ(Trim(" \t\r\n abc \x01"), "abc");
    EXPECT_EQ(Trim("\u00A0abc\u00A0"), "\u00A0abc\u00A0");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_TRUE(IsBlank(" \t"));
    EXPECT_TRUE(IsBlank(""));
    EXPECT_FALSE(IsBlank("\u00A0"));
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
}

TEST(Text, LengthCountsCodePoints) {
    EXPECT_EQ(CodePointLength("abc"), 3u);
    EXPECT_EQ(CodePointLength("Иванов"), 6u);
    EXPECT_EQ(CodePointLength("€𝄞"), 2u);
    EXPECT_EQ(CodePointLength("\xFF"
                              "a"),
              2u);  // invalid byte counts as one
    EXPECT_EQ(CodePointLength(""), 0u);
}

TEST(Text, UpperCaseKeepsPositions) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc", "ABC"},
        {"от", "ОТ"},
        {"ёжик Ярославль", "ЁЖИК ЯРОСЛАВЛЬ"},
        {"ß", "ß"},  // simple mapping: one code point stays one
        {"1 от 01.01.2024", "1 ОТ 01.01.2024"},
    };
    for (const auto& c : cases) {
        std::string up = UpperCase(c.in);
        EXPECT_EQ(up, c.out) << c.in;
        EXPECT_EQ(CodePointLength(up), CodePointLength(c.in)) << c.in;
    }
    EXPECT_EQ(LowerCase("ОТ Abc"), "от abc");
    // The locale is the caller's: a Turkic one maps the dotted and dotless i.
    EXPECT_EQ(UpperCase("i", "tr_TR"), "\u0130");
    EXPECT_EQ(LowerCase("I", "az"), "\u0131");
    EXPECT_EQ(UpperCase("i"), "I");
}

TEST(Text, DigitsOnly) {
    EXPECT_EQ(DigitsOnly("3а"), "3");
    EXPECT_EQ(DigitsOnly("12 345.6"), "123456");
    EXPECT_EQ(DigitsOnly("абв"), "");
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_FALSE(IsAllDigits("12."));
    EXPECT_FALSE(IsAllDigits(""));
}

// Every occurrence, left to right, without rescanning what was put in: the
// one-byte cases done in place and the general case agree.
TEST(Text, ReplaceAll) {
    const struct {
        const char *text, *from, *to, *expected;
    } cases[] = {
        {"1 234,56", ",", ".", "1 234.56"}, {",,a,", ",", ".", "..a."},   {" 1 2 ", " ", "", "12"},
        {"abc", "x", "", "abc"},            {"", ",", ".", ""},            {"a,b", ",", ",,", "a,,b"},
        {"aaa", "aa", "b", "ba"},           {"x\u00A0y", "\u00A0", "", "xy"}, {"abc", "", "z", "abc"},
        {"a.b", ".", "ab", "aabb"},
    };
    for (const auto& c : cases) {
        std::string s = c.text;
        ReplaceAll(s, c.from, c.to);
        EXPECT_EQ(s, c.expected) << c.text << " " << c.from << " " << c.to;
        EXPECT_EQ(ReplacedAll(c.text, c.from, c.to), c.expected);
    }
}

// The search without the upper-cased copy finds what a search in the copy
// finds, at the same code point; text that is not UTF-8 is left to the copy.
TEST(Text, FindUpperCasedAsInTheUpperCasedText) {
    const struct {
        const char *text, *marker;
    } cases[] = {
        {"СФ-12 от 01.02.2024", " ОТ "}, {"СФ-12 ОТ 01.02.2024", " ОТ "}, {"сф-12 От 01.02.2024 от 3", " ОТ "},
        {"ёлка ЁЛКА", "ЛКА"},           {"12/3", "/"},                 {"abc Xyz", "XY"},
        {"no marker here", " ОТ "},     {"от", " ОТ "},                {"ß straße", "SS"},
        {"ab", "ABC"},                  {"ǆ ǅ", "Ǆ"},                  {"x от", " ОТ "},
        // A marker that starts with a letter beyond ASCII, after ASCII text.
        {"1094 от 01.01.2021", "ОТ"},   {"12-ab/7 От", "ОТ"},          {"12 345", "ОТ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string upperText = UpperCase(c.text);
        const size_t at = upperText.find(c.marker);
        size_t begin = 0, end = 0;
        const int found = FindUpperCased(c.text, c.marker, begin, end);
        ASSERT_EQ(found, at == std::string::npos ? 0 : 1);
        if (found == 1) {
            EXPECT_EQ(CodePointLength(std::string_view(c.text).substr(0, begin)),
                      CodePointLength(std::string_view(upperText).substr(0, at)));
            EXPECT_EQ(UpperCase(std::string_view(c.text).substr(begin, end - begin)), c.marker);
        }
    }
    size_t begin = 0, end = 0;
    EXPECT_EQ(FindUpperCased("ab\xD0 от", " ОТ ", begin, end), -1);
    EXPECT_EQ(FindUpperCased("ab\xD0 от", "ОТ", begin, end), -1);
    EXPECT_EQ(FindUpperCased("abc", "", begin, end), -1);
}

TEST(Text, Utf16RoundTrip) {
    const std::string s = "Книга продаж 𝄞";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
    // Three bytes for every unit (the most a text can take), lone surrogates
    // of either half between others, and a high one at the end.
    EXPECT_EQ(Utf16ToUtf8(u"€€€"), "€€€");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xDC00), u'b', char16_t(0xD801), u'я', char16_t(0xDBFF)}),
              "a\uFFFDb\uFFFDя\uFFFD");
    EXPECT_EQ(Utf16ToUtf8(u""), "");
}

TEST(Encoding, Windows1251WithCharacterReferences) {
    EXPECT_EQ(EncodeWindows1251("Файл"), "\xD4\xE0\xE9\xEB");
    EXPECT_EQ(EncodeWindows1251("№ ё Ё"), "\xB9 \xB8 \xA8");
    EXPECT_EQ(EncodeWindows1251("a€b"),
              "a\x88"
              "b");
    EXPECT_EQ(EncodeWindows1251("日"), "&#26085;");
    EXPECT_EQ(EncodeWindows1251("𝄞"), "&#119070;");
    // The byte 0x98 has no character for Microsoft or iconv: U+0098 is
    // written as a reference, or the file would not read back.
    EXPECT_EQ(EncodeWindows1251("a\xC2\x98—"), "a&#152;\x97");
    EXPECT_EQ(DecodeWindows1251("\xD4\xE0\xE9\xEB"), "Файл");
}

// Bytes that are not UTF-8 become U+FFFD one byte at a time, a Cyrillic lead
// byte included; text longer than the encoder's buffer comes out whole.
TEST(Encoding, Windows1251OfBrokenAndLongText) {
    EXPECT_EQ(EncodeWindows1251("a\xD0"), "a&#65533;");
    EXPECT_EQ(EncodeWindows1251("\xD0z\xD1\xD1\x91"), "&#65533;z&#65533;\xB8");
    EXPECT_EQ(EncodeWindows1251("\xED\xA0\x80ы"), "&#65533;&#65533;&#65533;\xFB");
    EXPECT_EQ(EncodeWindows1251("Ґ Ā"), "\xA5 &#256;");
    std::string text, expected;
    for (int i = 0; i < 300; ++i) {
        text += i % 3 ? "Я7" : "Ѣ";
        expected += i % 3 ? "\xDF"
                            "7"
                          : "&#1122;";
    }
    EXPECT_EQ(EncodeWindows1251(text), expected);
    std::string appended = "x";
    AppendWindows1251(appended, text);
    EXPECT_EQ(appended, "x" + expected);
}

// Every byte of windows-1251 as glibc's iconv decodes it; the one byte the
// code page leaves undefined (0x98) stays the control character U+0098, as
// ICU's table of the code page has it.
TEST(Encoding, Windows1251DecodedAsIconvDoes) {
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string all, expected;
    for (int b = 1; b < 256; ++b) {
        char in[1] = {static_cast<char>(b)}, out[8];
        char *pin = in, *pout = out;
        size_t inLeft = 1, outLeft = sizeof out;
        const bool ok = iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1);
        all += static_cast<char>(b);
        expected += ok ? std::string(out, pout) : std::string("\u0098");
        EXPECT_EQ(ok, b != 0x98) << b;
    }
    iconv_close(cd);
    EXPECT_EQ(DecodeCodePage(all, 1251), expected);
}

TEST(Encoding, DecodeCodePages) {
    EXPECT_EQ(DecodeCodePage("\xE9", 1252), "é");
    EXPECT_EQ(DecodeCodePage("\x8A", 866), "К");
    EXPECT_EQ(DecodeCodePage(std::string("A\0\x16\x04", 4), 1200), "AЖ");
    EXPECT_EQ(DecodeCodePage("abc", 99999), "abc");
}

TEST(Version, IsTheReleaseText) { EXPECT_STREQ(ProgramVersionText(), "3.1.0.0"); }

}  // namespace
}  // namespace quill
