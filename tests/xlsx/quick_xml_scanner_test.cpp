// The quick XML scanner against libxml2: the same events for every part it
// reads, a restart with libxml2 for every part it leaves, at any chunk
// boundary, and over the worksheets of real writers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/sax_events.h"
#include "workbook/workbook.h"
#include "xlsx/quick_xml_scanner.h"
#include "xlsx/xlsx_reader.h"

namespace quill {
namespace {

using fuzz::ReadPart;
using fuzz::TEventRecorder;
using fuzz::TWay;

struct TCase {
    const char* Name;
    std::string Xml;
    bool Quick;  // the quick scanner reads it to its end
};

std::string ManyAttributes(size_t count) {
    std::string xml = "<a";
    for (size_t i = 0; i < count; ++i) xml += " b" + std::to_string(i) + "=\"1\"";
    return xml + "/>";
}

std::string Nested(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
}

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        // What the scanner reads: libxml2 must give the same events.
        {"empty element", "<a/>", true},
        {"worksheet",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"http://s/main\" "
         "xmlns:r=\"http://s/r\"><sheetData><row r=\"1\" spans=\"1:2\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
         "s=\"2\"><f>A1</f><v>1.5</v></c></row></sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/>"
         "</mergeCells></worksheet>",
         true},
        {"references in text", "<a>x&amp;y&lt;&gt;&quot;&apos;&#65;&#x42;&#x10FFFF;&#1044;&#0065;</a>", true},
        {"references in attributes", "<a v=\"1&amp;2&#38;3&lt;&#x41;&amp;#38;\" w='\"q\"' u=\"a'b\" z=\"]]>\"/>", true},
        {"references to white space", "<a b=\"&#9;&#10;&#13;\">&#13;&#10;</a>", true},
        {"UTF-8", "<a t=\"Текст\">Книга продаж €\xF0\x9D\x84\x9E\xC2\x80\xEF\xBF\xBD</a>", true},
        {"prefixes", "<x:a xmlns:x=\"http://e/x\"><x:b x:r=\"1\" xml:space=\"preserve\"> t </x:b><b xmlns:x=\"u:y\"/></x:a>",
         true},
        {"spaces in tags", "  <a  b = \"1\"\r\n\tc='2' >\t1\n2</a >\n\n", true},
        {"brackets in text", "<a>]] ]]]x]</a>", true},
        {"declaration in single quotes", "<?xml version='1.0' encoding='utf-8'?><a/>", true},
        {"default namespace undone", "<a xmlns=\"http://e\"><b xmlns=\"\"/></a>", true},
        {"namespace with an ampersand", "<x:a xmlns:x=\"http://e/a&amp;b\"/>", true},
        {"attribute and prefix of one name", "<a xmlns:r=\"http://r\" r=\"1\"/>", true},
        {"nesting too deep", Nested(102), true},
        {"nesting at the limit", Nested(101), true},
        {"attributes at the limit", ManyAttributes(256), true},
        // What it leaves to libxml2, which reads or refuses it.
        {"not closed", "<a>", false},
        {"closed by another", "<a></b>", false},
        {"two document elements", "<a/><b/>", false},
        {"nothing", "", false},
        {"only text", "text", false},
        {"text after the end", "<a/>x", false},
        {"unknown entity", "<a>&nbsp;</a>", false},
        {"reference to NUL", "<a>&#0;</a>", false},
        {"reference to a surrogate", "<a>&#xD800;</a>", false},
        {"upper-case X", "<a>&#X41;</a>", false},
        {"unfinished reference", "<a>&amp</a>", false},
        {"CDATA end in text", "<a>]]></a>", false},
        {"CR in text", "<a>1\r\n2</a>", false},
        {"tab in an attribute", "<a b=\"1\t2\"/>", false},
        {"comment", "<!-- c --><a/>", false},
        {"CDATA", "<a><![CDATA[x<y]]></a>", false},
        {"processing instruction", "<?pi x?><a/>", false},
        {"document type", "<!DOCTYPE a><a/>", false},
        {"byte order mark", "\xEF\xBB\xBF<a/>", false},
        {"declaration late", " <?xml version=\"1.0\"?><a/>", false},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xC0</a>", false},
        {"duplicate attribute", "<a b=\"1\" b=\"2\"/>", false},
        {"one local name twice", "<a xmlns:x=\"http://x\" b=\"1\" x:b=\"2\"/>", false},
        {"undeclared prefix of an attribute", "<a x:b=\"1\"/>", false},
        {"undeclared prefix of an element", "<x:a/>", false},
        {"prefix out of scope", "<a><b xmlns:x=\"http://x\"/><x:c/></a>", false},
        {"empty prefixed namespace", "<a xmlns:x=\"\"/>", false},
        {"xml namespace rebound", "<a xmlns:x=\"http://www.w3.org/XML/1998/namespace\"/>", false},
        // libxml2 reads a namespace's "&" as "&#38;": a second one is a second "#".
        {"namespace with two ampersands", "<x:a xmlns:x=\"a&amp;b&#38;c\"/>", false},
        {"invalid byte", "<a>\xFF</a>", false},
        {"overlong UTF-8", "<a>\xC0\x80</a>", false},
        {"surrogate in UTF-8", "<a>\xED\xA0\x80</a>", false},
        {"U+FFFE", "<a>\xEF\xBF\xBE</a>", false},
        {"truncated UTF-8", "<a>\xD0</a>", false},
        {"control character", "<a>\x01</a>", false},
        {"attributes not apart", "<a b=\"1\"c=\"2\"/>", false},
        {"value without quotes", "<a b=1/>", false},
        {"< in a value", "<a b=\"<\"/>", false},
        {"name starting with a digit", "<1a/>", false},
        {"two colons", "<a:b:c/>", false},
        {"Cyrillic name", "<тег/>", false},
        {"attributes over the limit", ManyAttributes(257), false},
    };
    return cases;
}

TEST(QuickXmlScanner, ReadsAsLibxml2OrLeavesThePartToIt) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const fuzz::TReading quick = ReadPart(c.Xml, TWay::Quick);
        const fuzz::TReading full = ReadPart(c.Xml, TWay::Full);
        EXPECT_EQ(quick.Quick, c.Quick);
        if (quick.Quick) {
            EXPECT_EQ(quick.Outcome, full.Outcome);
        }
        // The parse as the loader runs it: the quick scanner, and libxml2
        // from the start when the scanner gave up, the events before
        // forgotten.
        EXPECT_EQ(ReadPart(c.Xml, TWay::Both).Outcome, full.Outcome);
    }
    // The events themselves, for one part, so that both cannot be wrong alike.
    EXPECT_EQ(ReadPart("<x:a xmlns:x=\"http://x\" b=\"1&amp;2\">t&lt;<c/>u</x:a>", TWay::Quick).Outcome,
              "ok\nS0 a b=[1&2]\nT[t<]\nS1 c\nE1 c\nT[u]\nE0 a\n");
    EXPECT_NE(ReadPart(Nested(102), TWay::Quick).Outcome.find("nests its XML more than 100 levels deep"),
              std::string::npos);
}

// The bytes arrive in chunks that may cut a tag, a name, a reference or a
// UTF-8 character anywhere.
TEST(QuickXmlScanner, ChunksCutAnywhere) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const auto scan = [&](size_t chunk, size_t cut) {
            TEventRecorder recorder;
            TQuickXmlScanner scanner(recorder, 1000, [] {});
            bool ok = true;
            const std::string_view xml(c.Xml);
            if (cut) {
                ok = scanner.Feed(xml.substr(0, cut)) && scanner.Feed(xml.substr(cut));
            } else {
                for (size_t i = 0; ok && i < xml.size(); i += chunk) ok = scanner.Feed(xml.substr(i, chunk));
            }
            ok = ok && scanner.Finish();
            return ok ? recorder.Events : std::string("unsure");
        };
        const std::string whole = scan(c.Xml.size() + 1, 0);
        if (c.Quick) {
            EXPECT_NE(whole, "unsure");
        }
        EXPECT_EQ(scan(1, 0), whole);
        for (size_t cut = 1; cut < c.Xml.size(); ++cut) EXPECT_EQ(scan(0, cut), whole) << "cut at " << cut;
    }
}

// A tag longer than the chunks grows the piece kept between them; the
// bytes after it are scanned in place.
TEST(QuickXmlScanner, LongPiecesAcrossManyChunks) {
    const std::string xml = "<a b=\"" + std::string(20000, 'x') + "&amp;\">" + std::string(20000, 'y') + "<c d=\"" +
                            std::string(9000, 'z') + "\"/>end</a>";
    const auto scan = [&](size_t chunk) {
        TEventRecorder recorder;
        TQuickXmlScanner scanner(recorder, 1000, [] {});
        for (size_t i = 0; i < xml.size(); i += chunk)
            if (!scanner.Feed(std::string_view(xml).substr(i, chunk))) return std::string("unsure");
        return scanner.Finish() ? recorder.Events : std::string("unsure");
    };
    const std::string expected = ReadPart(xml, TWay::Full).Outcome;
    ASSERT_EQ(expected.substr(0, 3), "ok\n");
    for (const size_t chunk : {xml.size(), size_t(1000), size_t(4096), size_t(7001)})
        EXPECT_EQ("ok\n" + scan(chunk), expected) << "chunks of " << chunk;
}

// The worksheets of real writers take the quick way and read as libxml2
// reads them.
TEST(QuickXmlScanner, WorksheetsOfRealWriters) {
    const char* const books[] = {
        "openpyxl_values.xlsx",
        "libreoffice_formulas.xlsx",
        "gnumeric_formulas.xlsx",
        "corpus_xlsx_cyrillic_date1904_hyperlinks_50154.xlsx",
        "corpus_xlsx_inline_strings_InlineStrings.xlsx",
        "corpus_xlsx_merged_cells_merge_cells.xlsx",
        "corpus_xlsx_rich_phonetic_phonetic_text.xlsx",
        "corpus_xlsx_writer_libreoffice_cyrillic_date.xlsx",
    };
    for (const char* book : books) {
        SCOPED_TRACE(book);
        const auto package = TZipPackage::OpenFile(std::string(QUILLBOOK_TEST_DATA) + "/xlsx/" + book);
        for (const char* part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"}) {
            if (!package->HasPart(part)) continue;
            SCOPED_TRACE(part);
            TEventRecorder quick, full;
            ASSERT_TRUE(TSaxPartParser(*package, part, 1 << 26).ParseQuick(quick));
            TSaxPartParser(*package, part, 1 << 26).ParseFull(full);
            EXPECT_EQ(quick.Events, full.Events);
            EXPECT_GT(quick.Events.size(), 100u);
        }
    }
}

// A worksheet the scanner gives up on halfway, after it has stored cells and
// a merged area: libxml2 reads it again into a sheet that holds them once.
TEST(QuickXmlScanner, SheetStartsOverWhenTheScannerGivesUp) {
    const std::string sheet =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>x</t></is></c>"
        "</row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData><mergeCells><mergeCell ref=\"A1:B1\"/>"
        "</mergeCells><!-- the writer's comment --></worksheet>";
    const std::string zip = fuzz::OneSheetPackage(sheet);
    ASSERT_FALSE(ReadPart(sheet, TWay::Quick).Quick);
    TWorkbook wb(0);
    LoadXlsxWorkbookFromMemory(zip.data(), zip.size(), "book.xlsx", wb, {});
    TSheet& s = wb.Sheets()[0];
    ASSERT_EQ(s.Cells().Count(), 3);
    EXPECT_EQ(s.Cells().GetCell(0, 0).Value().number, 1);
    EXPECT_EQ(s.Cells().GetCell(0, 1).Value().text, "x");
    EXPECT_EQ(s.Cells().GetCell(1, 0).Value().number, 2);
    EXPECT_EQ(s.Ranges().RangesCount(), 1);
    EXPECT_TRUE(s.Cells().GetCell(0, 1).Merged());
}

}  // namespace
}  // namespace quill
