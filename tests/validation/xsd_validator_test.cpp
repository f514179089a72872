// The carried schemas, their choice by section and version, and the XSD validator.
#include "validation/xsd_validator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>
#include <vector>

#include "common/encoding.h"
#include "validation/carried_schemas.h"
#include "validation/test_files.h"

namespace quill {
namespace {

using test::ReadBytes;
using test::ValidationData;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Exercises the carried schemas and TXSDValidator, whose calls build on each other: add a schema,
// load a document, ask Valid, then read Error. The validator keeps its schemas by target
// namespace, the loaded document and the last error between calls, so several tests reuse one
// object to see what a later call changes. Others probe the loader's limits on size, depth and
// DTDs, or compare a head load with a full one. Error separates its messages with line feeds, and
// Lines splits them so tests can count and index them; an empty text gives one empty line, not
// none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// Has no target namespace. Since <i> is an integer and may repeat without limit, each <i>x</i> in
// a document raises a schema error at a known line.
const char* kSmallSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r">
    <xs:complexType>
      <xs:sequence><xs:element name="i" type="xs:integer" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>
      <xs:attribute name="v" type="xs:string"/>
    </xs:complexType>
  </xs:element>
</xs:schema>)";

// Its namespace differs from that of kSmallSchema (none), so one validator can hold both at once.
const char* kNamespaceSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:quill:a" elementFormDefault="qualified">
  <xs:element name="a" type="xs:string"/>
</xs:schema>)";

TEST(CarriedSchemas, EachLoadsAsAnXsdSchemaDeclaredInWindows1251) {
    const auto schemas = CarriedSchemas();
    // Four is two sections, book and additional, times two versions, 5.04 and 5.08.
    ASSERT_EQ(schemas.size(), 4u);
    for (const auto& schema : schemas) {
        SCOPED_TRACE(std::string(schema.fileName));
        EXPECT_TRUE(schema.text.starts_with(R"(<?xml version="1.0" encoding="windows-1251"?>)"));
        EXPECT_THAT(std::string(schema.text), Not(HasSubstr("targetNamespace")));
        // A new validator for each schema: none of them has a target namespace, so in a shared one
        // each would replace the one before.
        TXSDValidator validator;
        EXPECT_TRUE(validator.AddXsd(schema.text)) << validator.Error();
    }
}

// Compares byte for byte, so a schema edited without renewing the embedded copy, or text converted
// out of windows-1251 on the way, shows up here.
TEST(CarriedSchemas, EmbeddedBytesEqualTheRepositoryFiles) {
    for (const auto& schema : CarriedSchemas()) {
        const std::string path =
            std::string(QUILLBOOK_TEST_DATA) + "/../../src/validation/schemas/" + std::string(schema.fileName);
        EXPECT_EQ(std::string(schema.text), ReadBytes(path)) << schema.fileName;
    }
}

TEST(CarriedSchemas, ChoiceByDataTypeAndFormatVersion) {
    EXPECT_EQ(SalesBookSchema(0, "5.04").fileName, kBookSchema504);
    EXPECT_EQ(SalesBookSchema(0, "5.08").fileName, kBookSchema508);
    EXPECT_EQ(SalesBookSchema(0, "").fileName, kBookSchema504);
    EXPECT_EQ(SalesBookSchema(1, "5.08").fileName, kAdditionalSchema508);
    EXPECT_EQ(SalesBookSchema(2, "5.07").fileName, kAdditionalSchema504);
}

struct VerdictCase {
    const char* file;
    std::string_view schema;
    bool valid;
};

class SchemaVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(SchemaVerdict, MatchesTheSection) {
    const auto& c = GetParam();
    TXSDValidator validator;
    ASSERT_TRUE(validator.AddXsd(CarriedSchemaByName(c.schema).text));
    // Loading is asserted apart from validity: the fixtures are well-formed, so a false verdict
    // below comes from the schema and not from the parser.
    ASSERT_TRUE(validator.ParseXmlFile(ValidationData(c.file))) << validator.Error();
    EXPECT_EQ(validator.Valid(), c.valid) << validator.Error();
    if (!c.valid) {
        EXPECT_THAT(validator.Error(), HasSubstr("Строка "));
    }
}

// The false rows mismatch the section, the version or both. The versions exclude each other both
// ways: book_508 fails the 5.04 book schema and book_504 fails the 5.08 one.
INSTANTIATE_TEST_SUITE_P(Fixtures, SchemaVerdict,
                         ::testing::Values(VerdictCase{"book_504_valid.xml", kBookSchema504, true},
                                           VerdictCase{"book_504_valid.xml", kAdditionalSchema504, false},
                                           VerdictCase{"additional_504_valid.xml", kAdditionalSchema504, true},
                                           VerdictCase{"additional_504_valid.xml", kBookSchema504, false},
                                           VerdictCase{"book_508_valid.xml", kBookSchema508, true},
                                           VerdictCase{"book_508_valid.xml", kAdditionalSchema508, false},
                                           VerdictCase{"book_508_valid.xml", kBookSchema504, false},
                                           VerdictCase{"additional_508_valid.xml", kAdditionalSchema508, true},
                                           VerdictCase{"additional_508_valid.xml", kBookSchema508, false},
                                           VerdictCase{"additional_508_valid.xml", kAdditionalSchema504, false},
                                           VerdictCase{"book_504_valid.xml", kBookSchema508, false}));

TEST(TXSDValidator, ReportsEveryFaultyLineElementWithItsLine) {
    TXSDValidator validator;
    ASSERT_TRUE(validator.AddXsd(CarriedSchemaByName(kBookSchema504).text));
    ASSERT_TRUE(validator.ParseXmlFile(ValidationData("book_504_line_errors.xml")));
    ASSERT_FALSE(validator.Valid());
    const auto lines = Lines(validator.Error());
    // An assertion, because the lines are indexed below. Three messages also show that the check
    // goes on after the first fault.
    ASSERT_EQ(lines.size(), 3u) << validator.Error();
    // The common messages in their Russian form, naming element, attribute and value.
    EXPECT_EQ(lines[0], "Строка 8: Элемент «КнПродСтр»: отсутствует обязательный атрибут «НомСчФПрод».");
    // The message goes on with the schema's own pattern, so the comparison stops where that
    // begins.
    EXPECT_THAT(lines[1], AllOf(HasSubstr("Строка 11: Элемент «КнПродСтр», атрибут «ДатаСчФПрод»: значение "
                                          "«2017-01-12» не соответствует шаблону «")));
    EXPECT_EQ(lines[2],
              "Строка 16: Элемент «Примечание»: элемент здесь не ожидается. Ожидается: КодВидОпер, "
              "ДокПдтвОпл, СвПокуп, СвПос.");
}

// Dates of the format: ДД.ММ.ГГГГ, real calendar days, 29.02 in years divisible by 4.
TEST(TXSDValidator, DateTypeOfTheCarriedSchema) {
    const std::string book = ReadBytes(ValidationData("book_504_valid.xml"));
    struct Case {
        const char* date;
        bool valid;
    };
    // The type tests divisibility by 4 alone: 1900 = 4 × 475, so 29.02.1900 passes although the
    // calendar has no such day, while 2017 leaves a remainder of 1 and fails. 01.01.1900 and
    // 31.12.2099 are the outermost dates accepted; 01.01.1899 and 01.01.2100 are refused.
    for (const Case c :
         {Case{"31.12.2099", true}, Case{"01.01.1900", true}, Case{"29.02.2016", true}, Case{"29.02.1900", true},
          Case{"30.04.2017", true}, Case{"29.02.2017", false}, Case{"30.02.2016", false}, Case{"31.04.2017", false},
          Case{"00.01.2017", false}, Case{"15.13.2017", false}, Case{"01.01.1899", false}, Case{"01.01.2100", false},
          Case{"1.01.2017", false}, Case{"01/01/2017", false}}) {
        // The fixture is windows-1251, so the attribute is replaced in that encoding.
        std::string text = book;
        const std::string from = EncodeWindows1251("ДатаСчФПрод=\"10.01.2017\"");
        const auto at = text.find(from);
        // Stops here if the fixture no longer holds this date, since replace would throw
        // std::out_of_range on npos.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), EncodeWindows1251("ДатаСчФПрод=\"" + std::string(c.date) + "\""));
        TXSDValidator validator;
        ASSERT_TRUE(validator.AddXsd(CarriedSchemaByName(kBookSchema504).text));
        ASSERT_TRUE(validator.ParseXml(text));
        EXPECT_EQ(validator.Valid(), c.valid) << c.date << ": " << validator.Error();
    }
}

TEST(TXSDValidator, MalformedDocumentFailsToLoadWithTheParsersReason) {
    TXSDValidator validator;
    ASSERT_TRUE(validator.AddXsd(CarriedSchemaByName(kBookSchema504).text));
    EXPECT_FALSE(validator.ParseXmlFile(ValidationData("malformed.xml")));
    EXPECT_THAT(validator.Error(), AllOf(HasSubstr("Строка 4: "), HasSubstr("mismatch")));
    const std::string reason = validator.Error();
    // Valid after a failed load answers false and keeps the parser's reason, instead of covering
    // it with a complaint that no document is loaded.
    EXPECT_FALSE(validator.Valid());
    EXPECT_EQ(validator.Error(), reason);
}

TEST(TXSDValidator, ValidWithoutDocumentAnswersFalse) {
    TXSDValidator validator;
    ASSERT_TRUE(validator.AddXsd(kSmallSchema));
    EXPECT_FALSE(validator.Valid());
    // With no earlier failure to report, Valid has to supply a message of its own.
    EXPECT_FALSE(validator.Error().empty());
}

TEST(TXSDValidator, NotWellFormedInputOfEveryKindIsRefused) {
    // libxml2 records an undeclared prefix in nsWellFormed and not in wellFormed, so refusing
    // <p:r/> takes more than reading wellFormed. The last text has two faults: 0x98, which stands
    // for no windows-1251 character, and text after the document element.
    for (const char* text : {"", "   ", "<r>", "<r></s>", "<r v='1' v='2'/>", "<r/><r/>", "<r>&undefined;</r>",
                             "<p:r/>", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r v=\"\x98\"/>x"}) {
        TXSDValidator validator;
        EXPECT_FALSE(validator.ParseXml(text)) << text;
        EXPECT_FALSE(validator.Error().empty()) << text;
    }
}

TEST(TXSDValidator, SuccessDoesNotClearTheLastError) {
    TXSDValidator validator;
    ASSERT_TRUE(validator.AddXsd(kSmallSchema));
    ASSERT_FALSE(validator.ParseXml("<r>"));
    const std::string reason = validator.Error();
    ASSERT_TRUE(validator.ParseXml("<r v='x'><i>1</i></r>"));
    EXPECT_TRUE(validator.Valid());
    // Error tells of the last failure, not of the last call. A caller must take the verdict from
    // the return value and not from whether Error is empty.
    EXPECT_EQ(validator.Error(), reason);
}

// Set while a test runs: libxml2 calls it for every external resource it
// would read, so a test can prove that nothing was read.
int gLoads = 0;
// Returning null gives the parser no input, so an attempted load is counted without anything being
// opened.
xmlParserInputPtr CountingLoader(const char*, const char*, xmlParserCtxtPtr) {
    ++gLoads;
    return nullptr;
}

TEST(TXSDValidator, DocumentsWithADtdAreRefusedWithoutReadingAnything) {
    const xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
    // The loader is global to libxml2, so it reaches the parsers inside the validator without
    // being passed in.
    xmlSetExternalEntityLoader(CountingLoader);
    gLoads = 0;
    for (const char* file : {"external_entity.xml", "external_dtd.xml", "entity_expansion.xml"}) {
        SCOPED_TRACE(file);
        TXSDValidator validator;
        ASSERT_TRUE(validator.AddXsd(CarriedSchemaByName(kBookSchema504).text));
        EXPECT_FALSE(validator.ParseXmlFile(ValidationData(file)));
        EXPECT_THAT(validator.Error(), AllOf(HasSubstr("DTD"), Not(HasSubstr("ENTITY-SECRET-MARKER"))));
        EXPECT_FALSE(validator.Valid());
        // Nothing of a refused document stays readable, not even the attributes of its document
        // element.
        EXPECT_FALSE(validator.DocumentElementAttribute("ВерсФорм").has_value());
    }
    xmlSetExternalEntityLoader(previous);
    EXPECT_EQ(gLoads, 0);
}

TEST(TXSDValidator, DeepNestingEndsInAnError) {
    // 101 is the first depth refused, and the 100 levels further down are the last accepted. The
    // larger depths check that extreme nesting ends in a message and not in an exhausted stack.
    for (int depth : {101, 5000, 200000}) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<r>";
        for (int i = 0; i < depth; ++i) text += "</r>";
        TXSDValidator validator;
        EXPECT_FALSE(validator.ParseXml(text)) << depth;
        EXPECT_FALSE(validator.Error().empty());
    }
    std::string ok;
    for (int i = 0; i < 100; ++i) ok += "<r>";
    for (int i = 0; i < 100; ++i) ok += "</r>";
    TXSDValidator validator;
    EXPECT_TRUE(validator.ParseXml(ok)) << validator.Error();
}

// A document loaded to its document element only is checked whole by Valid:
// every verdict and message equals that of a full load, also for documents
// malformed or too deep after a schema error.
TEST(TXSDValidator, HeadLoadGivesTheVerdictsOfAFullLoad) {
    std::string deep = "<r>";
    // With <r> this makes 151 open levels, past the limit of 100. The second <i> already breaks
    // the schema, because an integer element may hold no child, so the depth limit is met after a
    // schema error.
    for (int i = 0; i < 150; ++i) deep += "<i>";
    const std::string cases[] = {
        "<r v='x'><i>1</i><i>2</i></r>",
        "<r><i>x</i><i>y</i></r>",
        "<r><i>x</i>\n<i>1</i></s>",
        "<r><i>x</i><i>1</i>",
        "<r><i>x</i><p:i/></r>",
        "<r><i>x</i>&undefined;</r>",
        "<r><i>x</i></r><r/>",
        deep,
        "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>",
        "<a xmlns='urn:quill:none'><b></a>",
        "<a xmlns='urn:quill:none'/>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r v=\"\xc0\"><i>\x98</i></r>",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // Two validators with the same schema, so that neither verdict nor error text carries over
        // from one way of loading to the other.
        TXSDValidator full, head;
        ASSERT_TRUE(full.AddXsd(kSmallSchema));
        ASSERT_TRUE(head.AddXsd(kSmallSchema));
        // A document malformed after its document element still shows that
        // element's attributes after a head load.
        const bool loaded = full.ParseXml(text);
        // The result is left unchecked because it may differ from the full load: a fault behind
        // the document element's start is not met until Valid reads on.
        head.ParseXmlHead(text);
        if (loaded) {
            EXPECT_EQ(head.DocumentElementAttribute("v"), full.DocumentElementAttribute("v"));
        }
        // Valid must come before Error is compared: after a head load it is the call that reads
        // the rest of the document and finds its faults.
        EXPECT_EQ(head.Valid(), full.Valid());
        EXPECT_EQ(head.Error(), full.Error());
    }
}

TEST(TXSDValidator, DocumentsAboveTheSizeLimitAreRefused) {
    TXSDValidator validator;
    validator.SetMaxDocumentSize(64);
    // The text is 6 + 100 + 3 = 109 characters long, over the limit of 64.
    EXPECT_FALSE(validator.ParseXml("<r v='" + std::string(100, 'x') + "'/>"));
    EXPECT_THAT(validator.Error(), HasSubstr("64"));
    EXPECT_FALSE(validator.ParseXmlFile(ValidationData("book_504_valid.xml")));
    // The limit holds for files as for text in memory, and the message names it.
    EXPECT_THAT(validator.Error(), HasSubstr("64"));
    // A refusal does not spoil the validator: four characters fit, and the same object loads them.
    EXPECT_TRUE(validator.ParseXml("<r/>"));
}

TEST(TXSDValidator, MissingFileFailsToLoad) {
    TXSDValidator validator;
    EXPECT_FALSE(validator.ParseXmlFile(ValidationData("no-such-file.xml")));
    EXPECT_THAT(validator.Error(), HasSubstr("no-such-file.xml"));
    EXPECT_FALSE(validator.AddXsdFile(ValidationData("no-such-file.xsd")));
    // /dev/zero opens but has no end, so the loader must give up on it instead of reading until
    // the data stops.
    EXPECT_FALSE(validator.ParseXmlFile("/dev/zero"));
    EXPECT_THAT(validator.Error(), HasSubstr("/dev/zero"));
}

TEST(TXSDValidator, ErrorsBeyondTheLimitAreCountedNotListed) {
    std::string text = "<r>";
    for (int i = 0; i < 150; ++i) text += "\n<i>x</i>";
    text += "\n</r>";
    TXSDValidator validator;
    ASSERT_TRUE(validator.AddXsd(kSmallSchema));
    ASSERT_TRUE(validator.ParseXml(text));
    ASSERT_FALSE(validator.Valid());
    const auto lines = Lines(validator.Error());
    ASSERT_EQ(lines.size(), TXSDValidator::kMaxReportedErrors + 1);
    EXPECT_THAT(lines[0], HasSubstr("Строка 2: "));
    EXPECT_THAT(lines[99], HasSubstr("Строка 101: "));
    EXPECT_THAT(lines[100], HasSubstr("50"));
}

// The document is fed to the parser in chunks: line numbers must run on
// across chunk boundaries.
TEST(TXSDValidator, LineNumbersHoldInLargeDocuments) {
    std::string text = "<r>";
    const int lines = 80000;
    for (int i = 0; i < lines; ++i) text += i == lines - 2 ? "\n<i>bad</i>" : "\n<i>12345678901234567890</i>";
    text += "\n</r>";
    // A good line takes 28 bytes, so the text comes to about 2.24 million, above the 2,097,152
    // asked for here. Lowering the line count could leave too little text to cross the chunk
    // boundaries.
    ASSERT_GT(text.size(), std::size_t{2} << 20);
    TXSDValidator validator;
    ASSERT_TRUE(validator.AddXsd(kSmallSchema));
    ASSERT_TRUE(validator.ParseXml(text));
    ASSERT_FALSE(validator.Valid());
    EXPECT_THAT(validator.Error(), HasSubstr("Строка " + std::to_string(lines) + ": "));  // "<r>" is line 1
}

TEST(TXSDValidator, SchemasAreGroupedByTargetNamespace) {
    TXSDValidator validator;
    ASSERT_TRUE(validator.AddXsd(kSmallSchema));
    // This schema joins the first instead of replacing it, because the namespaces differ. Valid
    // then picks by the namespace of the document element.
    ASSERT_TRUE(validator.AddXsd(kNamespaceSchema));
    ASSERT_TRUE(validator.ParseXml("<a xmlns='urn:quill:a'>text</a>"));
    EXPECT_TRUE(validator.Valid()) << validator.Error();
    ASSERT_TRUE(validator.ParseXml("<r><i>7</i></r>"));
    EXPECT_TRUE(validator.Valid()) << validator.Error();
    ASSERT_TRUE(validator.ParseXml("<a/>"));  // no namespace: the small schema has no <a>
    EXPECT_FALSE(validator.Valid());
    // Unlike <a/>, which has a schema for its namespace but is not declared there, this element's
    // namespace has no schema at all, and the message must name it.
    ASSERT_TRUE(validator.ParseXml("<b xmlns='urn:quill:b'/>"));
    EXPECT_FALSE(validator.Valid());
    EXPECT_THAT(validator.Error(), HasSubstr("urn:quill:b"));
}

TEST(TXSDValidator, ASchemaReplacesTheOneOfItsNamespace) {
    TXSDValidator validator;
    ASSERT_TRUE(validator.AddXsd(CarriedSchemaByName(kBookSchema504).text));
    // The order matters: book_508_valid.xml fails the 5.04 schema, so the verdict below shows that
    // the schema added later is in force.
    ASSERT_TRUE(validator.AddXsd(CarriedSchemaByName(kBookSchema508).text));
    ASSERT_TRUE(validator.ParseXmlFile(ValidationData("book_508_valid.xml")));
    EXPECT_TRUE(validator.Valid()) << validator.Error();
}

TEST(TXSDValidator, SchemaThatIsNotWellFormedLeavesTheCollectionEmpty) {
    TXSDValidator validator;
    EXPECT_FALSE(validator.AddXsd("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"));
    EXPECT_FALSE(validator.Error().empty());
    EXPECT_FALSE(validator.AddXsdFile(ValidationData("malformed.xml")));
    EXPECT_THAT(validator.Error(), HasSubstr("Строка 4: "));
    // Loading needs no schema, so the empty collection does not show until Valid is asked.
    ASSERT_TRUE(validator.ParseXml("<r/>"));
    EXPECT_FALSE(validator.Valid());
    EXPECT_THAT(validator.Error(), HasSubstr("Нет XSD-схемы"));
}

// AddXsd fails in two ways: text that does not parse returns false and sets Error, while text that
// parses but does not compile as a schema throws. A caller has to handle both.
TEST(TXSDValidator, WellFormedTextThatIsNoSchemaIsRefusedWithAnException) {
    TXSDValidator validator;
    EXPECT_THROW(validator.AddXsd("<r/>"), EXSDError);
    EXPECT_THROW(validator.AddXsd("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                                  "<xs:element name='a' type='xs:noSuchType'/></xs:schema>"),
                 EXSDError);
}

TEST(TXSDValidator, AddXsdFileReadsASchemaFromDisk) {
    TXSDValidator validator;
    const std::string path =
        std::string(QUILLBOOK_TEST_DATA) + "/../../src/validation/schemas/" + std::string(kAdditionalSchema504);
    // The file is windows-1251, so this way in must honour the schema's declared encoding as
    // AddXsd does for the embedded text.
    ASSERT_TRUE(validator.AddXsdFile(path)) << validator.Error();
    ASSERT_TRUE(validator.ParseXmlFile(ValidationData("additional_504_valid.xml")));
    EXPECT_TRUE(validator.Valid()) << validator.Error();
}

// An escaped "&" counts as one character in the values that are validated.
TEST(TXSDValidator, EscapedCharactersAreValidatedAsTheyRead) {
    TXSDValidator validator;
    // After the schema itself is parsed the pattern reads a&b<, four characters, and the type
    // applies to the attribute and to the element's text alike.
    ASSERT_TRUE(validator.AddXsd(R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
      <xs:element name="r"><xs:complexType><xs:simpleContent><xs:extension base="t">
        <xs:attribute name="v" type="t"/></xs:extension></xs:simpleContent></xs:complexType></xs:element>
      <xs:simpleType name="t"><xs:restriction base="xs:string"><xs:pattern value="a&amp;b&lt;"/></xs:restriction></xs:simpleType>
    </xs:schema>)"));
    ASSERT_TRUE(validator.ParseXml("<r v='a&amp;b&lt;'>a&amp;b&#60;</r>"));
    EXPECT_TRUE(validator.Valid()) << validator.Error();
    // One round of unescaping turns a&amp;amp;b into a&amp;b, which does not match. The element's
    // text is unchanged from the valid document, so the attribute alone decides.
    ASSERT_TRUE(validator.ParseXml("<r v='a&amp;amp;b&lt;'>a&amp;b&#60;</r>"));
    EXPECT_FALSE(validator.Valid());
}

TEST(TXSDValidator, DocumentElementAttributes) {
    TXSDValidator validator;
    // No schema is added in this test: the attributes can be read after a load alone, without
    // asking Valid.
    ASSERT_TRUE(validator.ParseXmlFile(ValidationData("book_508_valid.xml")));
    EXPECT_EQ(validator.DocumentElementAttribute("ВерсФорм"), "5.08");
    EXPECT_EQ(validator.DocumentElementAttribute("ВерсПрог"), "Quillbook, версия 3.1.0.0");
    // An attribute the document element lacks gives an empty optional, which a caller can tell
    // from an empty value.
    EXPECT_FALSE(validator.DocumentElementAttribute("Индекс").has_value());
    // p:v stands first, so a lookup by local name alone would find "ns". The expected a&b shows
    // that the attribute in a namespace is passed over and that references are already resolved.
    ASSERT_TRUE(validator.ParseXml("<r xmlns:p='urn:p' p:v='ns' v='a&amp;b'/>"));
    EXPECT_EQ(validator.DocumentElementAttribute("v"), "a&b");
}

}  // namespace
}  // namespace quill
