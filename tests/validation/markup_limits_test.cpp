// Markup limits: attribute counts per start tag, encodings that hide markup.
#include "validation/markup_limits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "validation/xsd_validator.h"

namespace quill {
namespace {

using ::testing::HasSubstr;

std::string Attributes(int count, const std::string& value = "1") {
    std::string out;
    for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "='" + value + "'";
    return out;
}

std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(MarkupLimits, CountsTheAttributesOfEveryStartTag) {
    struct Case {
        std::string text;
        bool refused;
    };
    const std::string many(1000, '=');
    const Case cases[] = {
        {"<r" + Attributes(256) + "/>", false},
        {"<r" + Attributes(257) + "/>", true},
        {"<r>\n<s/>\n<t" + Attributes(300) + ">x</t></r>", true},
        // ">" may stand inside a quoted value and does not end the tag.
        {"<r" + Attributes(300, ">") + "/>", true},
        // "=" outside start tags is not an attribute.
        {"<r a='" + many + "'><!-- " + many + " --><![CDATA[" + many + "]]><?pi " + many + "?>" + many + "</r>", false},
        {"<?xml version='1.0' encoding='windows-1251'?><r" + Attributes(257) + "/>", true},
        {Utf16Le("<r" + Attributes(10) + "/>"), false},
        {Utf16Le("<r" + Attributes(300) + "/>"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckMarkupLimits(c.text, 256).empty(), !c.refused) << c.text.substr(0, 60);
    }
    EXPECT_THAT(CheckMarkupLimits(cases[2].text, 256), HasSubstr("Строка 3: "));
}

// Runs of every length around the sixteen bytes the fast path takes at a
// time: long names and values, line feeds and ">" inside values, comments
// and CDATA sections, then a tag with too many attributes.
std::string LongDocument(const std::string& many) {
    std::string text = "<r>\n";
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        text += "<element_" + n + " attribute_with_a_long_name" + n + "='" + std::string(i % 37, 'v') +
                (i % 5 == 0 ? "\n>" : "") + "' b=\"" + std::string(i % 19, '\'') + "\">" + std::string(i % 23, 't') +
                "\n<!-- " + std::string(i % 29, '-') + " \n --><![CDATA[" + std::string(i % 17, ']') + "\n]]>\n</element_" + n +
                ">\n";
    }
    return text + "<last" + many + "/>\n</r>\n";
}

// One-byte documents are scanned by a faster path than UTF-16 ones: both
// must answer alike, line numbers included.
TEST(MarkupLimits, OneByteAndUtf16DocumentsAreAnsweredAlike) {
    const std::string many = Attributes(257);
    const std::string cases[] = {
        "<r>\n<!-- a\nb --><s\n" + many + "/></r>",
        "<r>\n<![CDATA[\n<t" + many + ">\n]]>\n<u" + many + "/></r>",
        "<?pi\n<t" + many + "?>\n<r a='x\ny' b=\"\n>\n\"\n" + many + "/>",
        "<r a='\n\n" + many + "/>",                     // an unclosed value runs to the end
        "<r>\n<!-- \n" + many + "/>",                   // so does an unclosed comment
        "<r\n<s\n" + many + "/>",                       // "<" in a tag starts the next one
        "<r>\n</r" + many + ">\n<!DOCTYPE r>\n<s" + many + "/>",
        "text\nonly\n",
        "<r/>\n\n<s" + many + ">\n",
        LongDocument(many),
    };
    for (const auto& text : cases) {
        const std::string oneByte = CheckMarkupLimits(text, 256);
        EXPECT_EQ(oneByte, CheckMarkupLimits(Utf16Le(text), 256)) << text.substr(0, 40);
    }
    EXPECT_THAT(CheckMarkupLimits(cases[0], 256), HasSubstr("Строка 3: "));
    EXPECT_THAT(CheckMarkupLimits(cases[1], 256), HasSubstr("Строка 5: "));
    EXPECT_THAT(CheckMarkupLimits(cases[2], 256), HasSubstr("Строка 3: "));
    EXPECT_EQ(CheckMarkupLimits(cases[3], 256), "");
    EXPECT_EQ(CheckMarkupLimits(cases[4], 256), "");
    EXPECT_THAT(CheckMarkupLimits(cases[5], 256), HasSubstr("Строка 2: "));
    EXPECT_THAT(CheckMarkupLimits(cases[6], 256), HasSubstr("Строка 2: "));
    EXPECT_THAT(CheckMarkupLimits(cases[8], 256), HasSubstr("Строка 3: "));
    EXPECT_THAT(CheckMarkupLimits(cases[9], 256), HasSubstr("Строка 1042: "));
}

TEST(MarkupLimits, EncodingsWhoseMarkupCannotBeSeenInTheBytesAreRefused) {
    for (const char* encoding : {"UTF-7", "ISO-2022-JP", "IBM037", "x-unknown"}) {
        const std::string text = std::string("<?xml version='1.0' encoding='") + encoding + "'?><r/>";
        EXPECT_THAT(CheckMarkupLimits(text, 256), HasSubstr(encoding));
    }
    for (const char* encoding : {"windows-1251", "UTF-8", "utf8", "ISO-8859-5", "KOI8-R", "cp866", "Shift_JIS"}) {
        const std::string text = std::string("<?xml version='1.0' encoding='") + encoding + "'?><r/>";
        EXPECT_EQ(CheckMarkupLimits(text, 256), "") << encoding;
    }
    EXPECT_FALSE(CheckMarkupLimits("\x4C\x6F\xA7\x94\x93\x40", 256).empty());  // EBCDIC "<?xml "
}

// The case the check exists for: without it this file keeps libxml2 busy for
// about a minute.
TEST(MarkupLimits, ValidatorRefusesAHugeAttributeListAtOnce) {
    TXSDValidator validator;
    EXPECT_FALSE(validator.ParseXml("<r" + Attributes(200000) + "/>"));
    EXPECT_THAT(validator.Error(), HasSubstr("256"));
    EXPECT_TRUE(validator.ParseXml(Utf16Le("<r" + Attributes(20) + "/>"))) << validator.Error();
    EXPECT_EQ(validator.DocumentElementAttribute("a19"), "1");
}

}  // namespace
}  // namespace quill
