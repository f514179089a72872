// The element tree's serializer: names and values in windows-1251, escaping.
#include <gtest/gtest.h>

#include "common/encoding.h"
#include "document/xml_tree.h"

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

}  // namespace
}  // namespace quill
