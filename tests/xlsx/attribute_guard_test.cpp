// The attribute count of a part's start tags: the limit, what does not count,
// UTF-16, chunks cut anywhere, and the loader refusing a part over the limit
// (libxml2 would spend minutes on it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/stored_zip.h"
#include "workbook/workbook.h"
#include "xlsx/attribute_guard.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_reader.h"

namespace quill {
namespace {

std::string Tag(size_t attributes, const std::string& name = "c") {
    std::string tag = "<" + name;
    for (size_t i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + "=\"1\"";
    return tag + "/>";
}

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out;
    for (char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

// The guard's verdict on the bytes fed in chunks of `chunk` (0: at once).
std::string Verdict(const std::string& bytes, size_t chunk = 0) {
    TAttributeGuard guard;
    if (chunk == 0) chunk = bytes.size() + 1;
    for (size_t i = 0; i < bytes.size(); i += chunk)
        if (!guard.Feed(std::string_view(bytes).substr(i, chunk))) return guard.Refusal();
    return "ok";
}

const std::string kTooMany = "has an element with more than 256 attributes";
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet>";

TEST(AttributeGuard, CountsTheAttributesOfStartTags) {
    const size_t limit = TAttributeGuard::kMaxAttributes;
    const std::string many(400, '=');
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        {"at the limit", kHead + Tag(limit) + "</worksheet>", "ok"},
        {"one over", kHead + Tag(limit + 1) + "</worksheet>", kTooMany},
        {"over in a later tag", kHead + Tag(limit) + Tag(3) + Tag(limit + 1) + "</worksheet>", kTooMany},
        {"each tag counted anew", kHead + Tag(200) + Tag(200) + Tag(200) + "</worksheet>", "ok"},
        {"= in quoted values", kHead + "<c a=\"" + many + "\" b='" + many + "'/></worksheet>", "ok"},
        {"quotes of the other kind in a value", kHead + "<c a=\"'\" b='\"'/>" + Tag(limit + 1), kTooMany},
        {"= in text", kHead + "<v>" + many + "</v></worksheet>", "ok"},
        {"= in a comment", kHead + "<!--" + many + "--></worksheet>", "ok"},
        {"= in a processing instruction", "<?pi " + many + "?>" + kHead + "</worksheet>", "ok"},
        {"UTF-16LE over", Utf16(kHead + Tag(limit + 1), false), kTooMany},
        {"UTF-16BE over", Utf16(kHead + Tag(limit + 1), true), kTooMany},
        {"UTF-16LE with a BOM at the limit", "\xFF\xFE" + Utf16(kHead + Tag(limit), false), "ok"},
        {"EBCDIC", std::string("\x4C\x6F\xA7\x94", 4) + std::string(100, '\x40'), "is in an encoding that is not supported"},
        {"shorter than four bytes", "<a>", "ok"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Verdict(c.Bytes), c.Expected);
        // Chunks that cut the first bytes, a code unit, a tag or a value.
        for (size_t chunk : {1, 3, 7, 64}) EXPECT_EQ(Verdict(c.Bytes, chunk), c.Expected) << "chunks of " << chunk;
    }
}

// A tag with too many attributes in the sheet, in the styles (read by the
// pull reader) or in the workbook part ends in the loader's error, at once.
TEST(AttributeGuard, LoaderRefusesAPartOverTheLimit) {
    const std::string sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    const std::string styles = "<styleSheet><cellXfs><xf numFmtId=\"0\"/></cellXfs></styleSheet>";
    const std::string hostile = Tag(100000, "x");
    const auto load = [](const std::string& zip) {
        TWorkbook wb(0);
        try {
            LoadXlsxWorkbookFromMemory(zip.data(), zip.size(), "book.xlsx", wb, {});
        } catch (const EXLSXError& e) {
            return std::string(e.what());
        }
        return std::string("loaded ") + std::to_string(wb.Sheets()[0].Cells().Count()) + " cells";
    };
    EXPECT_EQ(load(fuzz::OneSheetPackage(sheet, styles)), "loaded 1 cells");
    const std::string hostileSheet = "<worksheet><sheetData><row r=\"1\">" + hostile + "</row></sheetData></worksheet>";
    const std::string inSheet = load(fuzz::OneSheetPackage(hostileSheet, styles));
    EXPECT_NE(inSheet.find("\"xl/worksheets/sheet1.xml\" " + kTooMany), std::string::npos) << inSheet;
    const std::string inStyles = load(fuzz::OneSheetPackage(sheet, "<styleSheet>" + hostile + "</styleSheet>"));
    EXPECT_NE(inStyles.find("\"xl/styles.xml\" " + kTooMany), std::string::npos) << inStyles;
}

}  // namespace
}  // namespace quill
