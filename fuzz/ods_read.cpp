// Fuzz target: loading an OpenDocument spreadsheet from bytes. Any input must
// end in a loaded workbook or in EODSError, never in a crash, a hang, a leak
// or an unbounded allocation.
//
// Bytes that start with "PK" are the package itself. Otherwise the first byte
// chooses content.xml or styles.xml of a small valid package and the rest
// replaces that part, so that mutations reach the XML readers instead of
// dying in the zip checksums.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numfmt/display_text.h"
#include "ods/ods_error.h"
#include "ods/ods_reader.h"
#include "stored_zip.h"
#include "workbook/workbook.h"

namespace {

using quill::fuzz::StoredZip;

// The leading space lets the text follow an element name directly, and adjacent string literals
// are joined, so both parts below get the same declarations. Input that replaces a part has to
// bring its own.
#define NS                                                               \
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"" \
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""   \
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""     \
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""   \
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""

const char* kStyles =
    "<office:document-styles" NS
    "><office:styles><number:date-style style:name=\"D\"><number:day "
    "number:style=\"long\"/><number:text>.</number:text><number:month/><number:text>.</number:text><number:year "
    "number:style=\"long\"/></number:date-style><number:number-style style:name=\"P\"><number:number "
    "number:decimal-places=\"2\" number:grouping=\"true\"/></number:number-style><number:number-style "
    "style:name=\"N\"><style:text-properties/><number:text>-</number:text><number:number "
    "number:decimal-places=\"2\"/><style:map style:condition=\"value()&gt;=0\" style:apply-style-name=\"P\"/>"
    "</number:number-style><style:style style:name=\"cD\" style:family=\"table-cell\" style:data-style-name=\"D\"/>"
    "<style:style style:name=\"cN\" style:family=\"table-cell\" style:parent-style-name=\"cP\"/><style:style "
    "style:name=\"cP\" style:family=\"table-cell\" style:data-style-name=\"N\"/></office:styles>"
    "</office:document-styles>";
// The first cell names no style, so the column's default cD applies to it. The second spans two
// columns and is followed by its covered cell. The last row is repeated 3 times with a cell
// repeated 2 times, which stands for 6 time cells. Sheet B takes style h, whose display is false.
const char* kContent =
    "<office:document-content" NS
    "><office:automatic-styles><style:style style:name=\"h\" style:family=\"table\">"
    "<style:table-properties table:display=\"false\"/></style:style></office:automatic-styles><office:body>"
    "<office:spreadsheet><table:table table:name=\"A\"><table:table-column table:default-cell-style-name=\"cD\"/>"
    "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"45000\"/><table:table-cell "
    "table:style-name=\"cN\" office:value-type=\"float\" office:value=\"-3.5\" table:number-columns-spanned=\"2\"/>"
    "<table:covered-table-cell/><table:table-cell office:value-type=\"string\"><text:p>a<text:s text:c=\"2\"/>b"
    "</text:p></table:table-cell></table:table-row><table:table-row table:number-rows-repeated=\"3\">"
    "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"time\" office:time-value=\"PT1H\"/>"
    "</table:table-row></table:table><table:table table:name=\"B\" table:style-name=\"h\"/></office:spreadsheet>"
    "</office:body></office:document-content>";

}  // namespace

// Builds or takes a package, loads it, then renders cells of the sheets that were loaded. Only
// EODSError may end the load; another exception leaves the function and counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string package;
    // Empty input must take this branch, because the other one reads input[0].
    if (input.substr(0, 2) == "PK" || input.empty()) {
        package = std::string(input);
    } else {
        // The order matters twice: OpenDocument wants mimetype as the first entry, and the choice
        // below picks styles.xml and content.xml by their indexes 1 and 2.
        std::vector<std::pair<std::string, std::string>> parts = {
            {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"styles.xml", kStyles},
            {"content.xml", kContent},
        };
        // One first byte in four goes to styles.xml: 0x40 is 64, divisible by 4, and picks it,
        // while 0x41 picks content.xml. Input of a single byte leaves the chosen part empty.
        parts[static_cast<unsigned char>(input[0]) % 4 == 0 ? 1 : 2].second = std::string(input.substr(1));
        package = StoredZip(parts);
    }
    TWorkbook wb(0);
    TODSReadOptions options;
    options.AllSheetCells = true;
    // Repeat counts let a few bytes of XML stand for a huge number of cells, hence a limit on
    // them.
    options.MaxCells = 100000;
    try {
        LoadOdsWorkbookFromMemory(package.data(), package.size(), "fuzz.ods", wb, options);
        for (int s = 0; s < wb.Sheets().Count(); ++s) {
            TCells& cells = wb.Sheets()[s].Cells();
            // At most 200 cells of a sheet are rendered, which keeps the time for one input short.
            for (int i = 0; i < cells.Count() && i < 200; ++i) {
                TCell cell = cells.GetItem(i);
                (void)cell.Merged();
                // Caught for each cell, so that one number format that cannot be rendered does not
                // keep the following cells from being tried.
                try {
                    (void)cell.ValueAsString();  // the translated number formats render
                } catch (const EConvertError&) {
                }
            }
        }
    } catch (const EODSError&) {
    }
    return 0;
}
