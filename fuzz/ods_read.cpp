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
#include "workbook/workbook.h"

namespace {

uint32_t Crc32(std::string_view data) {
    static uint32_t table[256];
    if (table[1] == 0)
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A zip archive of stored entries.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& parts) {
    std::string out, directory;
    for (const auto& [name, data] : parts) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = Crc32(data);
        Put32(out, 0x04034b50);
        Put16(out, 20), Put16(out, 0), Put16(out, 0), Put16(out, 0), Put16(out, 0);
        Put32(out, crc), Put32(out, static_cast<uint32_t>(data.size())), Put32(out, static_cast<uint32_t>(data.size()));
        Put16(out, static_cast<uint32_t>(name.size())), Put16(out, 0);
        out += name;
        out += data;
        Put32(directory, 0x02014b50);
        Put16(directory, 20), Put16(directory, 20), Put16(directory, 0), Put16(directory, 0), Put16(directory, 0),
            Put16(directory, 0);
        Put32(directory, crc), Put32(directory, static_cast<uint32_t>(data.size())),
            Put32(directory, static_cast<uint32_t>(data.size()));
        Put16(directory, static_cast<uint32_t>(name.size())), Put16(directory, 0), Put16(directory, 0),
            Put16(directory, 0), Put16(directory, 0);
        Put32(directory, 0), Put32(directory, offset);
        directory += name;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    const uint32_t count = static_cast<uint32_t>(parts.size());
    Put32(out, 0x06054b50);
    Put16(out, 0), Put16(out, 0), Put16(out, count), Put16(out, count);
    Put32(out, static_cast<uint32_t>(directory.size())), Put32(out, directoryOffset), Put16(out, 0);
    return out;
}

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string package;
    if (input.substr(0, 2) == "PK" || input.empty()) {
        package = std::string(input);
    } else {
        std::vector<std::pair<std::string, std::string>> parts = {
            {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"styles.xml", kStyles},
            {"content.xml", kContent},
        };
        parts[static_cast<unsigned char>(input[0]) % 4 == 0 ? 1 : 2].second = std::string(input.substr(1));
        package = StoredZip(parts);
    }
    TWorkbook wb(0);
    TODSReadOptions options;
    options.AllSheetCells = true;
    options.MaxCells = 100000;
    try {
        LoadOdsWorkbookFromMemory(package.data(), package.size(), "fuzz.ods", wb, options);
        for (int s = 0; s < wb.Sheets().Count(); ++s) {
            TCells& cells = wb.Sheets()[s].Cells();
            for (int i = 0; i < cells.Count() && i < 200; ++i) {
                TCell cell = cells.GetItem(i);
                (void)cell.Merged();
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
