// The quick way to a valid document: the scanner, told about the tax files'
// Cyrillic names, CR LF breaks and windows-1251, reads them as libxml2 does;
// the quick check answers "valid" only where libxml2's own check of a
// parsed tree does, and leaves everything else (errors included) to the
// full way.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../fuzz/sax_events.h"
#include "../../fuzz/schema_tree_check.h"
#include "common/encoding.h"
#include "validation/quick_schema_check.h"
#include "validation/windows1251_handler.h"
#include "xlsx/quick_xml_scanner.h"

namespace quill {
namespace {

using fuzz::ReadPart;
using fuzz::TEventRecorder;
using fuzz::TWay;

// The events of a whole scan fed in pieces cut at `cut` (0: at once), or "unsure".
std::string Scan(std::string_view xml, const TQuickXmlOptions& options, size_t cut = 0) {
    TEventRecorder recorder;
    TQuickXmlScanner scanner(recorder, 1000, [] {}, options);
    const bool ok = (cut ? scanner.Feed(xml.substr(0, cut)) && scanner.Feed(xml.substr(cut)) : scanner.Feed(xml)) &&
                    scanner.Finish();
    return ok ? "ok\n" + recorder.Events : "unsure";
}

TEST(QuickSchemaCheck, TaxFileTextReadsAsLibxml2ReadsIt) {
    struct Case {
        const char* name;
        std::string xml;
        bool quick;
    };
    const std::vector<Case> cases = {
        {"Cyrillic names and CR LF",
         "<Файл ИдФайл=\"Я\">\r\n  <Документ Индекс=\"0000090\">\r\n    <КодВидОпер>01</КодВидОпер>\r\n  "
         "</Документ>\r\n</Файл>\r\n",
         true},
        {"lone CRs and CR LF in text", "<a>1\r2\r\n3\r</a>", true},
        {"Ё, ё and the block's last letter", "<Ёж ёлка=\"1\"><\xD3\xBF/></Ёж>", true},
        {"Cyrillic after digits and dots", "<a1.б-2_в/>", true},
        {"a letter outside the block", "<é/>", false},
        {"a sign that is no letter", "<№/>", false},
        {"a prefix", "<x:Файл xmlns:x=\"urn:x\"/>", false},
        {"a default namespace", "<Файл xmlns=\"urn:x\"/>", false},
        {"CR in an attribute", "<a b=\"1\r\n2\"/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = Scan(c.xml, TaxFileScanOptions());
        EXPECT_EQ(whole != "unsure", c.quick) << whole;
        if (whole == "unsure") continue;
        EXPECT_EQ(whole, ReadPart(c.xml, TWay::Full).Outcome);
        for (size_t cut = 1; cut < c.xml.size(); ++cut) EXPECT_EQ(Scan(c.xml, TaxFileScanOptions(), cut), whole) << cut;
    }
    // Without the options the spreadsheet parts' scanner leaves all of it.
    EXPECT_EQ(Scan("<Файл/>", {}), "unsure");
    EXPECT_EQ(Scan("<a>1\r\n</a>", {}), "unsure");
    // A declaration of windows-1251 only where the caller converted the bytes.
    const std::string declared = "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n<Файл/>";
    EXPECT_EQ(Scan(declared, TaxFileScanOptions()), "unsure");
    EXPECT_EQ(Scan(declared, TaxFileScanOptions("windows-1251")), "ok\nS0 Файл\nE0 Файл\n");
}

// A schema of the tax files' kind: Cyrillic names, a required attribute of
// one to five characters, an optional text element.
constexpr const char* kSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:element name=\"Файл\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Стр\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Код\" minOccurs=\"0\"><xs:simpleType><xs:restriction base=\"xs:string\">"
    "<xs:pattern value=\"[0-9]{2}\"/></xs:restriction></xs:simpleType></xs:element>"
    "</xs:sequence><xs:attribute name=\"Ном\" use=\"required\"><xs:simpleType>"
    "<xs:restriction base=\"xs:string\"><xs:minLength value=\"1\"/><xs:maxLength value=\"5\"/></xs:restriction>"
    "</xs:simpleType></xs:attribute></xs:complexType></xs:element>"
    "</xs:sequence><xs:attribute name=\"Ид\" type=\"xs:string\"/></xs:complexType></xs:element></xs:schema>";

struct SchemaFree {
    void operator()(xmlSchemaPtr schema) const { xmlSchemaFree(schema); }
};

std::unique_ptr<xmlSchema, SchemaFree> LoadSchema() {
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(kSchema, static_cast<int>(std::strlen(kSchema)));
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    return std::unique_ptr<xmlSchema, SchemaFree>(schema);
}

TEST(QuickSchemaCheck, ValidOnlyWhereLibxml2FindsItValid) {
    RegisterWindows1251Handler();
    const auto schema = LoadSchema();
    ASSERT_NE(schema, nullptr);
    const std::string head = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";
    const std::string lines =
        "<Файл Ид=\"1\">\r\n  <Стр Ном=\"1\">\r\n    <Код>01</Код>\r\n  </Стр>\r\n  <Стр Ном=\"Я&amp;Ё\"/>\r\n</Файл>\r\n";
    struct Case {
        const char* name;
        std::string utf8;  // written in windows-1251 unless it declares UTF-8
        bool quick;        // valid the quick way
    };
    const std::vector<Case> cases = {
        {"valid", head + lines, true},
        {"valid, LF breaks", head + "<Файл>\n<Стр Ном=\"1\"/>\n</Файл>", true},
        {"valid in UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Файл><Стр Ном=\"ы\"/></Файл>", true},
        {"valid without a declaration", "<Файл><Стр Ном=\"1\"/></Файл>", true},
        {"a character reference", head + "<Файл><Стр Ном=\"&#1071;\"/></Файл>", true},
        {"an attribute too long", head + "<Файл><Стр Ном=\"123456\"/></Файл>", false},
        {"an attribute missing", head + "<Файл><Стр/></Файл>", false},
        {"an unknown attribute", head + "<Файл><Стр Ном=\"1\" Лишний=\"1\"/></Файл>", false},
        {"an element out of place", head + "<Файл><Код>01</Код></Файл>", false},
        {"text that breaks the pattern", head + "<Файл><Стр Ном=\"1\"><Код>1</Код></Стр></Файл>", false},
        {"text in element-only content", head + "<Файл>x<Стр Ном=\"1\"/></Файл>", false},
        {"no line at all", head + "<Файл/>", false},
        {"another document element", head + "<Файлы/>", false},
        // Valid, but left to the full way.
        {"a comment", head + "<Файл><!-- x --><Стр Ном=\"1\"/></Файл>", false},
        {"a CDATA section", head + "<Файл><Стр Ном=\"1\"><Код><![CDATA[01]]></Код></Стр></Файл>", false},
        {"a tab in an attribute", head + "<Файл><Стр Ном=\"1\t2\"/></Файл>", false},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"koi8-r\"?><Файл><Стр Ном=\"1\"/></Файл>", false},
        // Not well-formed.
        {"not closed", head + "<Файл><Стр Ном=\"1\"/>", false},
        {"two attributes of one name", head + "<Файл><Стр Ном=\"1\" Ном=\"2\"/></Файл>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool utf8 = c.utf8.find("UTF-8") != std::string::npos || c.utf8.find("koi8") != std::string::npos ||
                          c.utf8.rfind("<?xml", 0) != 0;
        const std::string bytes = utf8 ? c.utf8 : EncodeWindows1251(c.utf8);
        const bool quick = QuickValid(bytes, schema.get(), 100);
        EXPECT_EQ(quick, c.quick);
        if (quick) {
            EXPECT_TRUE(fuzz::TreeValid(bytes, schema.get()));
        }
    }
    // The byte windows-1251 has no character for is left to the full way.
    EXPECT_FALSE(QuickValid(EncodeWindows1251(head) + "<\xD4\xE0\xE9\xEB><\xD1\xF2\xF0 \xCD\xEE\xEC=\"\x98\"/></\xD4\xE0\xE9\xEB>",
                            schema.get(), 100));
    // Nesting past the limit is left to the full way, which refuses it.
    std::string deep = "<Файл>";
    for (int i = 0; i < 5; ++i) deep += "<Стр Ном=\"1\">";
    EXPECT_FALSE(QuickValid(deep, schema.get(), 3));
}

}  // namespace
}  // namespace quill
