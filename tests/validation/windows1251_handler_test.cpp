// Our windows-1251 converter against iconv, byte for byte and code for code,
// and the parser's use of it.
#include "validation/windows1251_handler.h"

#include "common/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <libxml/encoding.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "validation/xsd_validator.h"

namespace quill {
namespace {

using ::testing::HasSubstr;

// What a conversion answers: its code, the bytes consumed and written.
struct Outcome {
    int code;
    int consumed;
    std::string written;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "{code " << o.code << ", consumed " << o.consumed << ", " << ::testing::PrintToString(o.written) << "}";
}

// iconv with the codes libxml2's iconv wrapper gives its callers.
Outcome Iconv(const char* from, const char* to, const std::string& input, int room) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(static_cast<std::size_t>(room), '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    const int error = errno;
    iconv_close(cd);
    int code = 0;
    if (inLeft != 0 || r == static_cast<std::size_t>(-1))
        code = error == EILSEQ ? -2 : error == E2BIG ? -1 : -3;
    out.resize(out.size() - outLeft);
    return {code, static_cast<int>(input.size() - inLeft), out};
}

using Converter = int (*)(unsigned char*, int*, const unsigned char*, int*);

Outcome Ours(Converter convert, const std::string& input, int room) {
    std::string out(static_cast<std::size_t>(room), '\0');
    int outlen = room;
    int inlen = static_cast<int>(input.size());
    const int code = convert(reinterpret_cast<unsigned char*>(out.data()), &outlen,
                             reinterpret_cast<const unsigned char*>(input.data()), &inlen);
    out.resize(static_cast<std::size_t>(outlen));
    return {code, inlen, out};
}

std::string Utf8(char32_t c) {
    std::string s;
    AppendUtf8(s, c);
    return s;
}

TEST(Windows1251Handler, DecodesEveryByteAsIconvDoes) {
    for (int b = 0; b < 256; ++b) {
        // The byte alone, amid ASCII runs long enough for the block-wise path,
        // and within a long run of Cyrillic letters.
        const std::string byte(1, static_cast<char>(b));
        const std::string letters = "\xCF\xF0\xEE\xE4\xE0\xE2\xE5\xF6\xCF\xF0\xEE\xE4\xE0\xE2\xE5\xF6\xEA\xEB";
        for (const std::string& input :
             {byte, "0123456789ab" + byte + "cdefghijklmnop", "ab" + letters + byte + letters + "0123456789abcdefgh"}) {
            EXPECT_EQ(Ours(Windows1251ToUtf8, input, 64), Iconv("WINDOWS-1251", "UTF-8", input, 64)) << "byte " << b;
        }
    }
}

TEST(Windows1251Handler, StopsWhereIconvStopsWhenTheOutputIsFull) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != 0x98) all += static_cast<char>(b);
    all += all;
    for (int room : {0, 1, 2, 3, 7, 8, 9, 100, 257, 1000})
        EXPECT_EQ(Ours(Windows1251ToUtf8, all, room), Iconv("WINDOWS-1251", "UTF-8", all, room)) << room;
    EXPECT_EQ(Ours(Windows1251ToUtf8, all, 2000).code, 0);
}

TEST(Windows1251Handler, EncodesEveryCharacterAsIconvDoes) {
    for (char32_t c = 0; c < 0x3000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string input = "ab" + Utf8(c) + "cd";
        ASSERT_EQ(Ours(Utf8ToWindows1251, input, 16), Iconv("UTF-8", "WINDOWS-1251", input, 16))
            << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
    // Not UTF-8 (a stray continuation, overlong forms, a surrogate, past
    // U+10FFFF), cut off at the end, characters far beyond the table, and a
    // full output.
    for (const std::string& input :
         {std::string("a\x80z"), std::string("a\xC0\x80"), std::string("a\xE0\x81\x81z"), std::string("a\xED\xA0\x80z"),
          std::string("a\xF4\x90\x80\x80"), std::string("a\xF8\x88\x80\x80\x80"), std::string("a\xFC\x84\x80\x80\x80\x80"), std::string("a\xF8\x80\x80\x80\x80"), std::string("a\xFE"), std::string("a\xF0\x80\x80\x80"), std::string("a\xD0"),
          std::string("a\xE2\x84"), std::string("a\xD0z"), Utf8(0x1F600), Utf8(0xFFFD), std::string("\xD0\x90\xD0\x91\xD0\x92")}) {
        EXPECT_EQ(Ours(Utf8ToWindows1251, input, 16), Iconv("UTF-8", "WINDOWS-1251", input, 16))
            << ::testing::PrintToString(input);
        EXPECT_EQ(Ours(Utf8ToWindows1251, input, 1), Iconv("UTF-8", "WINDOWS-1251", input, 1))
            << ::testing::PrintToString(input);
    }
}

// The parser reads a windows-1251 document through the converter: every byte
// with a character arrives as that character, and 0x98 stops the parse with
// the message libxml2 gives for a byte iconv cannot convert.
TEST(Windows1251Handler, ParserReadsWindows1251DocumentsThroughIt) {
    std::string bytes;
    for (int b = 0x20; b < 256; ++b)
        if (b != 0x98 && b != '"' && b != '&' && b != '<' && b != 0x7F) bytes += static_cast<char>(b);
    const std::string head = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r v=\"";
    TXSDValidator validator;
    // The validator registers the converter: libxml2 finds it by the name
    // in any case (an iconv one has no input function).
    xmlCharEncodingHandlerPtr found = xmlFindCharEncodingHandler("Windows-1251");
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found->input, nullptr);
    xmlCharEncCloseFunc(found);
    ASSERT_TRUE(validator.ParseXml(head + bytes + "\"/>")) << validator.Error();
    std::string expected;
    for (char b : bytes) expected += Iconv("WINDOWS-1251", "UTF-8", std::string(1, b), 4).written;
    EXPECT_EQ(validator.DocumentElementAttribute("v"), expected);

    EXPECT_FALSE(validator.ParseXml(head + "x\"/>\n<!-- \x98\x41\x42\x43 -->\n"));
    EXPECT_THAT(validator.Error(), HasSubstr("input conversion failed due to input error, bytes 0x98 0x41 0x42 0x43"));
}

}  // namespace
}  // namespace quill
