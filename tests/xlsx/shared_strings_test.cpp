// The shared strings part read as events (quick scanner, libxml2 where it
// gives up) against a reading with libxml2's pull reader, node by node: the
// same strings for the real writers' files and for items of every shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/stored_zip.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_parts.h"
#include "xlsx/xml_part_reader.h"

namespace quill {
namespace {

// The text of a string item: the <t> elements, directly or in rich runs
// <r>; any other element passed over whole.
void PlainItem(TXmlPartReader& reader, std::string& out) {
    // An empty <si/> brings no end event. Without this return the loop would run on and take the
    // text of the following items as its own.
    if (reader.IsEmptyElement()) return;
    // Names are compared below as pointers, not by their characters, so the names looked for must
    // come from the same reader's Intern().
    const xmlChar* kT = reader.Intern("t");
    const xmlChar* kR = reader.Intern("r");
    const int depth = reader.Depth();
    while (reader.Read()) {
        // An end tag at the item's own depth closes the item; the ends of runs and other inner
        // elements lie deeper and are passed by.
        if (reader.IsEnd() && reader.Depth() == depth) return;
        if (!reader.IsStart()) continue;
        // A run <r> is neither read nor skipped: the loop walks into it and meets its <t> next, at
        // any depth of nested runs. A phonetic <rPh> is skipped whole, its <t> included.
        if (reader.Name() == kT)
            reader.ReadElementText(out);
        else if (reader.Name() != kR)
            reader.SkipElement();
    }
    // Reached only when the input runs out before the item's end tag.
    reader.Fail("ends inside a string item");
}

// Every <si> of the part, wherever it stands, or "error".
std::vector<std::string> PlainStrings(const TZipPackage& package, const std::string& part) {
    std::vector<std::string> strings;
    try {
        auto stream = package.OpenPart(part, uint64_t(1) << 30);
        TXmlPartReader reader(*stream);
        const xmlChar* kSi = reader.Intern("si");
        while (reader.Read()) {
            // The parent is not looked at, so an <si> inside <x> counts. One inside another <si>
            // does not, since PlainItem has already skipped it as an unknown element.
            if (!reader.IsStart() || reader.Name() != kSi) continue;
            std::string text;
            PlainItem(reader, text);
            // Escapes such as _x0041_ are decoded once the runs are joined.
            DecodeXString(text);
            strings.push_back(text);
        }
    } catch (const EXLSXError&) {
        // The strings read before the fault are dropped, so the two readings agree on a broken
        // part even if they notice the fault at different items.
        return {"error"};
    }
    return strings;
}

std::vector<std::string> Strings(const TZipPackage& package, const std::string& part) {
    TSharedStrings table;
    try {
        table.Read(package, part);
    } catch (const EXLSXError&) {
        return {"error"};
    }
    std::vector<std::string> strings;
    // Each string is copied, as the table ends with this function.
    for (size_t i = 0; i < table.Count(); ++i) strings.emplace_back(table.Get(i));
    return strings;
}

TEST(SharedStrings, FilesOfRealWritersReadAsByThePullReader) {
    int parts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUILLBOOK_TEST_DATA) + "/xlsx")) {
        if (entry.path().extension() != ".xlsx") continue;
        std::unique_ptr<TZipPackage> package;
        try {
            package = TZipPackage::OpenFile(entry.path().string());
        } catch (const EXLSXError&) {
            continue;  // not a package
        }
        if (!package->HasPart("xl/sharedStrings.xml")) continue;
        SCOPED_TRACE(entry.path().filename().string());
        const auto plain = PlainStrings(*package, "xl/sharedStrings.xml");
        EXPECT_EQ(Strings(*package, "xl/sharedStrings.xml"), plain);
        ++parts;
    }
    // Keeps the test from passing when the folder holds hardly any shared strings to compare.
    EXPECT_GE(parts, 5);
}

TEST(SharedStrings, ItemsOfEveryShapeReadAsByThePullReader) {
    const char* const head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::vector<std::string> parts = {
        "<sst><si><t>Книга</t></si><si><t xml:space=\"preserve\"> a  b </t></si><si/><si><t/></si></sst>",
        "<sst><si><r><rPr><b/></rPr><t>bold</t></r><r><t>plain</t></r><rPh sb=\"0\" eb=\"1\"><t>ふ</t></rPh>"
        "<phoneticPr fontId=\"1\"/></si></sst>",
        "<sst><si><r><r><t>deep</t></r></r><t>a<b>b</b>c</t></si><x><si><t>inside x</t></si></x></sst>",
        "<sst><si><foo><t>skipped</t></foo><t>kept</t><si><t>nested</t></si></si></sst>",
        "<sst>\n  <si>\n    <t>x_x000D_y_x0041__xD83D__xDE00_</t>\n  </si>\n</sst>",
        "<sst><si><t><![CDATA[<cdata>]]></t></si><!-- a comment --><si><t>&amp;&lt;&#1050;</t></si></sst>",
        "<x:sst xmlns:x=\"http://s/main\"><x:si><x:t>prefixed</x:t></x:si></x:sst>",
        "<sst><si><t>not closed</t></sst>",
    };
    for (const std::string& xml : parts) {
        SCOPED_TRACE(xml);
        const std::string zip = fuzz::StoredZip({{"sst.xml", head + xml}});
        const auto package = TZipPackage::OpenMemory(zip.data(), zip.size(), "test.xlsx");
        const auto plain = PlainStrings(*package, "sst.xml");
        // The unclosed part passes this too, as its result is the single string "error".
        EXPECT_FALSE(plain.empty());
        EXPECT_EQ(Strings(*package, "sst.xml"), plain);
    }
}

}  // namespace
}  // namespace quill
