// The element tree's serializer: names and values in windows-1251, escaping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/encoding.h"
#include "common/text.h"
#include "document/xml_tree.h"
#include "../tools/xorshift.h"

namespace quill {
namespace {

// Every letter of the Russian alphabet, Ё and ё (outside the А..я block),
// ASCII and a letter of another alphabet in names, as the general encoder
// gives them; values escaped in the same pass.
TEST(XmlTree, NamesAndValuesInWindows1251) {
    const std::string lower = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
    const std::string upper = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
    for (const std::string& name : {lower, upper, std::string("СвПокуп"), std::string("Ёлка"),
                                    std::string("Name_1.x"), std::string("Αλφα")}) {
        SCOPED_TRACE(name);
        XmlElement element(name);
        element.SetAttribute("ИННЮЛ", "<\"&\">");
        element.SetAttribute(name, "ёж");
        EXPECT_EQ(element.Serialize(0), EncodeWindows1251("<" + name + " ИННЮЛ=\"&lt;&quot;&amp;&quot;&gt;\" " +
                                                          name + "=\"ёж\"/>"));
    }
}

// Every sign that is escaped or replaced, at every place of a value long
// enough to be copied eight bytes at a time.
TEST(XmlTree, SignsEscapedWherever) {
    const struct {
        const char *sign, *written;
    } signs[] = {{"&", "&amp;"}, {"<", "&lt;"},     {">", "&gt;"},      {"\"", "&quot;"},
                 {"\t", "&#9;"}, {"\n", "&#10;"}, {"\r", "&#13;"}, {"\x01", " "},
                 {"\x1F", " "},  {"\x7F", "\x7F"},  {"ж", "\xE6"},    {" ", " "}};
    const std::string plain = "0123456789abcdefghi";
    for (const auto& s : signs) {
        for (size_t at = 0; at <= plain.size(); ++at) {
            SCOPED_TRACE(testing::Message() << "sign " << int(static_cast<unsigned char>(s.sign[0])) << " at " << at);
            XmlElement element("E");
            element.SetAttribute("A", plain.substr(0, at) + s.sign + plain.substr(at));
            EXPECT_EQ(element.Serialize(0), "<E A=\"" + plain.substr(0, at) + s.written + plain.substr(at) + "\"/>");
        }
    }
}

// Names are encoded once and kept, up to a point: more names than the
// program has (here two hundred, each twice) are still encoded right.
TEST(XmlTree, ManyNames) {
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 200; ++i) {
            const std::string name = "ЭлементНомер" + std::to_string(i);
            XmlElement element(name);
            element.SetAttribute("Атр" + std::to_string(i), "x");
            ASSERT_EQ(element.Serialize(0), EncodeWindows1251("<" + name + " Атр" + std::to_string(i) + "=\"x\"/>"));
        }
    }
}

// Names alike in their first and last eight bytes and their length are told
// apart (on a thread of its own: its table of names starts empty).
TEST(XmlTree, NamesAlikeAtBothEnds) {
    std::thread([] {
        for (int round = 0; round < 2; ++round) {
            for (const char* middle : {"А", "Б", "В", "Г"}) {
                const std::string name = std::string("СведенияО") + middle + "Товаре";
                EXPECT_EQ(XmlElement(name).Serialize(0), EncodeWindows1251("<" + name + "/>"));
            }
        }
    }).join();
}

// A name in memory the program may write is looked up each time: the same
// bytes at the same place changed between two elements give two names. A
// literal is known by its address after its first use.
TEST(XmlTree, NamesChangedInPlaceAreNotTakenForTheOldOnes) {
    std::thread([] {
        // On the heap and in the string itself; the last letter made the next
        // one ("А" -> "Б", "л" -> "м": the same bytes but the last).
        for (std::string name : {std::string("СвПокупателяА"), std::string("Кл")}) {
            const std::string first = name;
            EXPECT_EQ(XmlElement(std::string_view(name)).Serialize(0), EncodeWindows1251("<" + first + "/>"));
            name.back() = static_cast<char>(name.back() + 1);
            EXPECT_EQ(XmlElement(std::string_view(name)).Serialize(0), EncodeWindows1251("<" + name + "/>"));
        }
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(XmlElement("НомСчФПрод").Serialize(0), EncodeWindows1251("<НомСчФПрод/>"));
    }).join();
}

// The first character XML cannot carry, found eight bytes at a time, against
// a reading code point by code point: random texts of printable ASCII with a
// few controls, tabs, line breaks, Cyrillic, U+FFFE and broken UTF-8 anywhere.
TEST(XmlTree, FirstIllegalCharacter) {
    const std::string pieces[] = {"a", "7", " ", "~", "\x7F", "\t", "\n", "\r", "\x1F", std::string(1, '\0'),
                                  "я", "\xEF\xBF\xBE", "\xFF", "\xD0"};
    test::XorShift random(0x9E3779B97F4A7C15u);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const size_t length = random() % 40;
        // Mostly plain ASCII, as values are.
        for (size_t k = 0; k < length; ++k) text += random() % 8 ? pieces[random() % 4] : pieces[random() % 14];
        long expected = -1;
        for (size_t pos = 0; pos < text.size();) {
            const char32_t cp = NextCodePoint(text, pos);
            if (!IsXmlChar(cp)) {
                expected = static_cast<long>(cp);
                break;
            }
        }
        ASSERT_EQ(FirstXmlIllegalChar(text), expected) << testing::PrintToString(text);
        ASSERT_EQ(IsAscii(text), std::all_of(text.begin(), text.end(), [](char c) {
                      return static_cast<unsigned char>(c) < 0x80;
                  })) << testing::PrintToString(text);
    }
}

// An attribute set again keeps its place and takes the new value.
TEST(XmlTree, AttributeSetAgainKeepsItsPlace) {
    XmlElement element("КнПродСтр");
    element.SetAttribute("НомерПор", "1");
    element.SetAttribute("НомСчФПрод", "A-1");
    element.SetAttribute("НомерПор", "2");
    ASSERT_NE(element.Attribute("НомерПор"), nullptr);
    EXPECT_EQ(*element.Attribute("НомерПор"), "2");
    EXPECT_EQ(element.Attribute("ДатаСчФПрод"), nullptr);
    EXPECT_EQ(element.Serialize(0), EncodeWindows1251("<КнПродСтр НомерПор=\"2\" НомСчФПрод=\"A-1\"/>"));
}

// One step of building an element: opening an element at a level (0 starts
// it), an attribute of the element opened last, or a text-only element.
struct BuildStep {
    enum Kind { kOpen, kAttribute, kText } kind;
    int level;
    std::string name, value;
};

std::string ByTree(const std::vector<BuildStep>& steps, int depth) {
    std::unique_ptr<XmlElement> root;
    std::vector<XmlElement*> open;
    for (const BuildStep& step : steps) {
        switch (step.kind) {
        case BuildStep::kOpen:
            open.resize(step.level);
            if (step.level == 0) {
                root = std::make_unique<XmlElement>(step.name);
                open.push_back(root.get());
            } else {
                open.push_back(&open.back()->AppendChild(step.name));
            }
            break;
        case BuildStep::kAttribute: open.back()->SetAttribute(step.name, step.value); break;
        case BuildStep::kText:
            open.resize(step.level);
            open.back()->AppendChild(step.name).SetText(step.value);
            break;
        }
    }
    return root->Serialize(depth);
}

std::string ByWriter(XmlElementWriter& writer, const std::vector<BuildStep>& steps, int depth) {
    for (const BuildStep& step : steps) {
        switch (step.kind) {
        case BuildStep::kOpen:
            if (step.level == 0)
                writer.Start(step.name, depth);
            else
                writer.Open(step.level, step.name);
            break;
        case BuildStep::kAttribute: writer.Attribute(step.name, step.value); break;
        case BuildStep::kText: writer.TextElement(step.level, step.name, step.value); break;
        }
    }
    return std::string(writer.Finish());
}

// The writer gives the bytes the tree gives for the same element: empty
// elements, attributes before children, text-only children, grandchildren
// finished by the next child, values to escape, controls and characters
// XML cannot carry (spaces), Cyrillic. One writer serves every case, so a
// case would also show what an earlier one left behind.
TEST(XmlTree, WriterGivesTheTreesBytes) {
    using S = BuildStep;
    const std::vector<std::vector<BuildStep>> cases = {
        {{S::kOpen, 0, "КнПродСтр", ""}},
        {{S::kOpen, 0, "КнПродСтр", ""}, {S::kAttribute, 0, "НомерПор", "1"}},
        {{S::kOpen, 0, "КнПродСтр", ""},
         {S::kAttribute, 0, "НомерПор", "12"},
         {S::kAttribute, 0, "НомСчФПрод", "A&B <\"1\"> \t\n\r ё\x01\xEF\xBF\xBE"},
         {S::kText, 1, "КодВидОпер", "01"},
         {S::kText, 1, "КодВидОпер", "a<b>&\"c\"\t\n\r\x02"},
         {S::kText, 1, "КодВидТовар", ""},
         {S::kOpen, 1, "СвРегНом", ""},
         {S::kOpen, 1, "ДокПдтвОпл", ""},
         {S::kAttribute, 1, "НомДокПдтвОпл", "п/п 5"},
         {S::kOpen, 1, "СвПокуп", ""},
         {S::kOpen, 2, "СведЮЛ", ""},
         {S::kAttribute, 2, "ИННЮЛ", "7701234567"},
         {S::kOpen, 2, "СведИП", ""},
         {S::kOpen, 1, "СвПос", ""},
         {S::kOpen, 2, "СведЮЛ", ""},
         {S::kText, 1, "КодВидОпер", "02"}},
        {{S::kOpen, 0, "Line", ""}, {S::kOpen, 1, "Child", ""}, {S::kOpen, 2, "Grandchild", ""}},
        // Characters outside the code page as references, bytes that are not
        // UTF-8, and values that grow the most when escaped.
        {{S::kOpen, 0, "КнПродСтр", ""},
         {S::kAttribute, 0, "A", "€ Αλφα 𝄞 \xFF\xC3"},
         {S::kAttribute, 0, "B", std::string(300, '\xFF')},
         {S::kAttribute, 0, "C", std::string(300, '"')},
         {S::kText, 1, "T", std::string(300, '\xFF') + "Ω"}},
    };
    XmlElementWriter writer;
    EXPECT_FALSE(writer.Started());
    EXPECT_NE(ByWriter(writer, cases.back(), 0).find("A=\"\x88 &#913;&#955;&#966;&#945; &#119070; &#65533;&#65533;\""),
              std::string::npos);
    for (size_t i = 0; i < cases.size(); ++i) {
        for (int depth : {0, 3}) {
            SCOPED_TRACE(testing::Message() << "case " << i << ", depth " << depth);
            EXPECT_EQ(ByWriter(writer, cases[i], depth), ByTree(cases[i], depth));
            EXPECT_FALSE(writer.Started());
        }
    }
}

}  // namespace
}  // namespace quill
