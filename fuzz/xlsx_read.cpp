// Fuzz target: loading an .xlsx workbook from bytes. Any input must end in a
// loaded workbook or in EXLSXError, never in a crash, a hang, a leak or an
// unbounded allocation. The worksheet is read a second time in stretches of
// a few bytes on two threads (as a long sheet is): that reading must end
// exactly as the first, in the same cells or the same error.
//
// Two kinds of input. Bytes that start with "PK" are the package itself.
// Otherwise the first byte chooses one part of a small valid package (sheet,
// shared strings, styles, workbook, workbook relationships) and the rest
// replaces that part's XML, so that mutations reach the XML readers instead
// of dying in the zip checksums.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "stored_zip.h"
#include "workbook_snapshot.h"
#include "workbook/workbook.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_reader.h"

namespace {

using quill::fuzz::StoredZip;

const char* kTypes = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
const char* kRootRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
const char* kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"http://"
    "schemas.openxmlformats.org/officeDocument/2006/relationships\"><workbookPr date1904=\"1\"/><sheets><sheet "
    "name=\"S\" sheetId=\"1\" r:id=\"r1\"/><sheet name=\"T\" sheetId=\"2\" state=\"hidden\" r:id=\"r1\"/></sheets>"
    "</workbook>";
const char* kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"r2\" Type=\"http://schemas.openxmlformats.org/"
    "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"r3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";
const char* kStrings = "<sst><si><t>a</t></si><si><r><t>b</t></r><rPh><t>x</t></rPh></si></sst>";
const char* kStyles =
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/></numFmts><cellXfs><xf numFmtId=\"0\"/>"
    "<xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/></cellXfs></styleSheet>";
const char* kSheet =
    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>45000</v></c>"
    "<c t=\"inlineStr\"><is><t>x</t></is></c></row><row><c s=\"3\"><v>1.5</v></c></row></sheetData>"
    "<mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells></worksheet>";

// The workbook's cells as text, or the error.
std::string Loaded(const std::string& package, const quill::TXLSXReadOptions& options) {
    using namespace quill;
    TWorkbook wb(0);
    try {
        LoadXlsxWorkbookFromMemory(package.data(), package.size(), "fuzz.xlsx", wb, options);
    } catch (const EXLSXError& e) {
        return std::string("error ") + e.what();
    }
    return fuzz::WorkbookSnapshot(wb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string package;
    if (input.substr(0, 2) == "PK" || input.empty()) {
        package = std::string(input);
    } else {
        std::vector<std::pair<std::string, std::string>> parts = {
            {"[Content_Types].xml", kTypes},      {"_rels/.rels", kRootRels},
            {"xl/workbook.xml", kWorkbook},       {"xl/_rels/workbook.xml.rels", kWorkbookRels},
            {"xl/sharedStrings.xml", kStrings},   {"xl/styles.xml", kStyles},
            {"xl/worksheets/sheet1.xml", kSheet},
        };
        static const int kChoice[] = {6, 6, 6, 4, 5, 2, 3, 1};  // mostly the sheet
        parts[kChoice[static_cast<unsigned char>(input[0]) % 8]].second = std::string(input.substr(1));
        package = StoredZip(parts);
    }
    TXLSXReadOptions options;
    options.AllSheetCells = true;
    options.MaxCells = 100000;
    const std::string once = Loaded(package, options);
    options.TwoThreadsFrom = 1;
    options.SheetStretchBytes = 1 + size % 61;
    if (Loaded(package, options) != once) std::abort();  // the stretches read otherwise than one reading
    return 0;
}
