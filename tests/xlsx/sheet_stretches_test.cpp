// A worksheet read in stretches on two threads against the same sheet read
// on one: the same cells, formats, merged areas and errors, for the real
// writers' files and for sheets that leave the stretches (a comment between
// rows, rows without their numbers, a fault in a late row).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../fuzz/stored_zip.h"
#include "../../fuzz/workbook_snapshot.h"
#include "workbook/workbook.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_reader.h"

namespace quill {
namespace {

// Every stored cell of every sheet, in storage order, with its format and
// merge mark; or the error's message.
std::string Loaded(const std::function<void(TWorkbook&, const TXLSXReadOptions&)>& load, uint64_t twoThreadsFrom,
                   size_t stretchBytes, uint64_t maxCells = uint64_t(1) << 26) {
    TXLSXReadOptions options;
    // Without this the cells of later sheets would stay out of the comparison.
    options.AllSheetCells = true;
    // The callers pass 0 for the reading on one thread and 1 to have even a tiny sheet read in
    // stretches.
    options.TwoThreadsFrom = twoThreadsFrom;
    options.SheetStretchBytes = stretchBytes;
    options.MaxCells = maxCells;
    // Each reading gets a new workbook, so nothing of the previous one can leak into its snapshot.
    TWorkbook wb;
    try {
        load(wb, options);
    } catch (const std::exception& e) {
        // The message becomes the result, so a sheet that fails must fail with the same words on
        // both ways. What was loaded before the error is not compared.
        return std::string("error: ") + e.what();
    }
    return fuzz::WorkbookSnapshot(wb);
}

// Small stretches make many of them out of a small sheet.
constexpr size_t kStretchSizes[] = {1, 97, 4096};

TEST(SheetStretches, FilesOfRealWritersReadAsOnOneThread) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUILLBOOK_TEST_DATA) + "/xlsx")) {
        if (entry.path().extension() != ".xlsx") continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const auto load = [&](TWorkbook& wb, const TXLSXReadOptions& options) { LoadXlsxWorkbook(path, wb, options); };
        // Files that do not load are kept in the test: their error text is the expected result.
        const std::string one = Loaded(load, 0, 0);
        for (const size_t bytes : kStretchSizes) EXPECT_EQ(Loaded(load, 1, bytes), one) << "stretches of " << bytes;
        ++files;
    }
    EXPECT_GT(files, 20);
}

std::string Sheet(const std::string& rows, const std::string& after = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"http://s/main\"><sheetData>" + rows +
           "</sheetData>" + after + "</worksheet>";
}

// Each row has four cells: a number, an inline string, a boolean and an ISO date. The numbering
// starts at 1 on every call, so Rows(100) followed by Rows(2) gives rows 1 and 2 twice. The
// default faultyRow of -1 matches no row.
std::string Rows(int count, int faultyRow = -1) {
    std::string rows;
    for (int r = 1; r <= count; ++r) {
        // The fault is "1,5", a comma where a number needs a point. The day is 10 + r % 19, from
        // 10 to 28, so each date exists in February.
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                (r == faultyRow ? std::string("1,5") : std::to_string(r * 3)) + "</v></c><c r=\"B" +
                std::to_string(r) + "\" t=\"inlineStr\"><is><t>стр " + std::to_string(r) + "</t></is></c><c r=\"C" +
                std::to_string(r) + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c><c r=\"D" +
                std::to_string(r) + "\" t=\"d\"><v>2024-02-" + std::to_string(10 + r % 19) + "</v></c></row>\n";
    }
    return rows;
}

TEST(SheetStretches, SheetsThatLeaveTheStretchesReadAsOnOneThread) {
    // A cell with s="1" takes the second xf and with it format 164, dd.mm.yyyy, so 45000 there is
    // a date and not a plain number.
    const std::string styles =
        "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    struct TCase {
        const char* Name;
        std::string Xml;
        // Only the cap case changes this: 300 rows of four cells are 1200, and 250 rows use up its
        // cap of 1000, so the reading fails at row 251, long after the first stretches.
        uint64_t MaxCells = uint64_t(1) << 26;
    };
    const TCase cases[] = {
        {"plain rows", Sheet(Rows(300))},
        {"merged areas after the rows", Sheet(Rows(300), "<mergeCells><mergeCell ref=\"E1:F2\"/></mergeCells>")},
        {"a merged area before the rows",
         "<worksheet><mergeCells><mergeCell ref=\"E1:F2\"/></mergeCells><sheetData>" + Rows(50) + "</sheetData></worksheet>"},
        {"rows without numbers",
         Sheet(Rows(40) + "<row><c><v>1</v></c><c s=\"1\"><v>45000</v></c></row><row><c t=\"inlineStr\"><is><t>x</t></is>"
               "</c></row>" + Rows(3))},
        {"a row without its number last", Sheet(Rows(300) + "<row><c><v>7</v></c></row>")},
        {"a comment between rows", Sheet(Rows(100) + "<!-- <row r=\"7\"> -->" + Rows(2))},
        {"a fault in a late row", Sheet(Rows(300, 280))},
        {"a shared string out of range late", Sheet(Rows(200) + "<row r=\"999\"><c r=\"A999\" t=\"s\"><v>5</v></c></row>")},
        {"rows out of order", Sheet(Rows(100) + "<row r=\"3\"><c r=\"E3\"><v>9</v></c></row>" + Rows(2))},
        {"the cell cap reached late", Sheet(Rows(300)), 1000},
        {"not closed", "<worksheet><sheetData>" + Rows(200)},
        {"dates in a date format", Sheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000.5</v></c></row>" + Rows(60))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string zip = fuzz::OneSheetPackage(c.Xml, styles);
        // The lambda refers to zip, which must outlive every load made from it.
        const auto load = [&](TWorkbook& wb, const TXLSXReadOptions& options) {
            LoadXlsxWorkbookFromMemory(zip.data(), zip.size(), "book.xlsx", wb, options);
        };
        const std::string one = Loaded(load, 0, 0, c.MaxCells);
        // Two empty results would compare equal, so the expected one must have some content first,
        // be it cells or an error message.
        EXPECT_GT(one.size(), 40u);
        for (const size_t bytes : kStretchSizes)
            EXPECT_EQ(Loaded(load, 1, bytes, c.MaxCells), one) << "stretches of " << bytes;
    }
}

}  // namespace
}  // namespace quill
