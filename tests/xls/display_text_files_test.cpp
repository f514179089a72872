// Display texts of cells read from real files written by xlwt and by
// LibreOffice (tests/data/xls/make_display_fixtures.py). Expected texts follow
// our display rules under the Russian settings ("~" stands for the no-break
// space of the thousands separator), not what a spreadsheet program shows.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "common/locale_settings.h"
#include "workbook/cells.h"
#include "workbook/workbook.h"
#include "xls/xls_file.h"

namespace quill {
namespace {

using Texts = std::array<const char*, 4>;

// Ties a row of the sheet to its four display texts. CheckFile finds the row by its label and not
// by its position, so rows may move in the fixture, but a label must be unique within a table: a
// repeated one would overwrite the earlier entry in the map.
struct Expected {
    // Must equal the text of column A exactly, spaces included.
    const char* label;
    Texts texts;  // columns B..E
};

// The xlwt file: built-in formats take the reader's built-in texts.
const Expected kXlwt[] = {
    {"b0", {"1234,5", "-1234,5", "0", "0,125"}},
    {"b1", {"1235", "-1235", "0", "0"}},
    {"b2", {"1234,50", "-1234,50", "0,00", "0,13"}},
    {"b3", {"1~235", "-1~235", "0", "0"}},
    {"b4", {"1~234,50", "-1~234,50", "0,00", "0,13"}},
    {"b5", {"$1~235", "($1~235)", "$0", "$0"}},
    {"b6", {"$1~235", "($1~235)", "$0", "$0"}},
    {"b7", {"$1~234,50", "($1~234,50)", "$0,00", "$0,13"}},
    {"b8", {"$1~234,50", "($1~234,50)", "$0,00", "$0,13"}},
    {"b9", {"123450%", "-123450%", "0%", "13%"}},
    {"b10", {"123450,00%", "-123450,00%", "0,00%", "12,50%"}},
    {"b11", {"1,23E+03", "-1,23E+03", "0,00E+00", "1,25E-01"}},
    {"b12", {"1 1/4", "-2 -2/2", " ", " 1/3"}},  // 1.25, -1.75, 0, 0.3333
    {"b13", {"1 1/4", "-2 -2/2", " ", " 1/3"}},
    // dates: serials 45000, 45000.5, 60, 1.5 -> date-times 45000, 45000.5, 61, 2.5
    {"b14", {"03.15.23", "03.15.23", "03.01.00", "01.01.00"}},
    {"b15", {"15-мар-23", "15-мар-23", "01-мар-00", "01-янв-00"}},
    {"b16", {"15-мар", "15-мар", "01-мар", "01-янв"}},
    {"b17", {"мар-23", "мар-23", "мар-00", "янв-00"}},
    {"b18", {"12:00 AM", "12:00 PM", "12:00 AM", "12:00 PM"}},
    {"b19", {"12:00:00 AM", "12:00:00 PM", "12:00:00 AM", "12:00:00 PM"}},
    {"b20", {"0:00", "12:00", "0:00", "12:00"}},
    {"b21", {"0:00:00", "12:00:00", "0:00:00", "12:00:00"}},
    {"b22", {"03.15.23 0:00", "03.15.23 12:00", "03.01.00 0:00", "01.01.00 12:00"}},
    {"b30", {"1234,5", "-1234,5", "0", "0,125"}},  // no built-in text: General
    {"b37", {"1~235", "(1~235)", "0", "0"}},
    {"b38", {"1~235", "(1~235)", "0", "0"}},
    {"b39", {"1~234,50", "(1~234,50)", "0,00", "0,13"}},
    {"b40", {"1~234,50", "(1~234,50)", "0,00", "0,13"}},
    {"b41", {" 1~235", " (1~235)", " 0", " 0"}},
    {"b42", {"$ 1~235", "$ (1~235)", "$ 0", "$ 0"}},
    {"b43", {" 1~234,50", " (1~234,50)", " 0,00", " 0,13"}},
    {"b44", {"$ 1~234,50", "$ (1~234,50)", "$ 0,00", "$ 0,13"}},
    {"b45", {"03:00", "03:00", "03:00", "01:00"}},  // "mm" not after "h": the month
    {"b46", {"1080000:00:00", "1080012:00:00", "1464:00:00", "60:00:00"}},
    {"b47", {"03:00.0", "03:00.0", "03:00.0", "01:00.0"}},
    {"b48", {"123,5E+1", "-123,5E+1", "000,0E+0", "125,0E-3"}},
    {"b49", {"1234,5", "-1234,5", "0", "0,125"}},
    {"date dmy", {"15.03.2023", "15.03.2023", "01.03.1900", "01.01.1900"}},
    {"date DMY", {"15.03.2023", "15.03.2023", "01.03.1900", "01.01.1900"}},
    {"date slash", {"15.03.2023", "15.03.2023", "01.03.1900", "01.01.1900"}},
    {"date long", {"15 Март 2023", "15 Март 2023", "1 Март 1900", "1 Январь 1900"}},
    {"date tagged", {"15 мар 2023", "15 мар 2023", "1 мар 1900", "1 янв 1900"}},
    {"date time", {"15.03.2023 00:00:00", "15.03.2023 12:00:00", "01.03.1900 00:00:00", "01.01.1900 12:00:00"}},
    {"percent", {"123450,0%", "-123450,0%", "0,0%", "12,5%"}},
    {"fraction 8", {"1 2/8", "3 4/8", " ", " "}},         // 1.3, 2.5, 0, 0.0625
    {"fraction 3", {"1 100/813", "3 1/2", " ", " 1/3"}},  // 1.123, 2.5, 0, 0.3333
    {"currency rub", {"1~234,50р.", "--1~234,50р.", "0,00р.", "0,13р."}},
    {"currency tag", {"1~234,50 [$₽-419]", "-1~234,50 [$₽-419]", "0,00 [$₽-419]", "0,13 [$₽-419]"}},
    {"accounting rub", {" 1~234,50 ₽", "- 1~234,50 ₽", " 0,00 ₽", " 0,13 ₽"}},
    // serials 1.5, 0.25, 2.75, 0.0001 -> date-times 2.5, 1.25, 3.75, 1.0001
    {"elapsed h", {"60:00:00", "30:00:00", "90:00:00", "24:00:08"}},
    {"elapsed mm", {"3600:00", "1800:00", "5400:00", "1440:08"}},
    {"elapsed ss", {"216000", "108000", "324000", "86408"}},
    {"kinds", {"Счёт-фактура №", "TRUE", "FALSE", ""}},
};

// Where LibreOffice's FORMAT texts change the display.
const Expected kLibreOfficeDiffers[] = {
    {"b5", {"1234,5", "-1234,5", "0", "0,125"}},  // written as "General"
    {"b6", {"1234,5", "-1234,5", "0", "0,125"}},
    {"b7", {"1234,5", "-1234,5", "0", "0,125"}},
    {"b8", {"1234,5", "-1234,5", "0", "0,125"}},
    {"b14", {"3.15.2023", "3.15.2023", "3.1.1900", "1.1.1900"}},  // [$-409]m/d/yyyy
    {"b15", {"15-мар-23", "15-мар-23", "1-мар-00", "1-янв-00"}},  // [$-409]d\-mmm\-yy
    {"b16", {"15-мар", "15-мар", "1-мар", "1-янв"}},
    {"b22", {"3.15.2023 0:00", "3.15.2023 12:00", "3.1.1900 0:00", "1.1.1900 12:00"}},
    // format 30 saved as [$-409]m/d/yyyy: the numbers 1234.5, -1234.5, 0, 0.125 become dates
    {"b30", {"5.18.1903", "8.14.1896", "12.31.1899", "12.31.1899"}},
    {"b41", {"1234,5", "-1234,5", "0", "0,125"}},
    {"b42", {"1234,5", "-1234,5", "0", "0,125"}},
    {"b43", {"1234,5", "-1234,5", "0", "0,125"}},
    {"b44", {"1234,5", "-1234,5", "0", "0,125"}},
};

// Replaces each "~" by the no-break space and copies the other bytes unchanged. Going byte by byte
// does not harm the Cyrillic texts, since no byte of a multi-byte UTF-8 character equals the ASCII
// "~". In UTF-8 the space takes two bytes, so "1~235" grows from 5 bytes to 6.
std::string WithNbsp(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '~')
            out += "\u00A0";
        else
            out += *p;
    }
    return out;
}

// Walks the rows of the first sheet and compares those whose label is in the map, rather than
// looking up each expectation in the sheet. A wrong text is reported without ending the walk, so
// one run lists the mismatches of the whole file.
void CheckFile(const char* name, const std::map<std::string, Texts>& expected) {
    TXLSFile file;
    file.OpenFile(std::string(QUILLBOOK_TEST_DATA) + "/xls/" + name);
    // Reached through file, which therefore stays in scope for the whole walk.
    TCells& cells = file.Workbook().Sheets().GetSheet(0).Cells();
    size_t found = 0;
    // The bound has to cover the last labelled row: the table has 53 labels, and one placed at row
    // 100 or later would be missed and show up just in the count below.
    for (uint32_t r = 0; r < 100; ++r) {
        const std::string label = cells.GetCell(r, 0).ValueAsString();
        auto it = expected.find(label);
        // Blank rows and rows with other texts in column A are passed over.
        if (it == expected.end()) continue;
        ++found;
        // Column 0 holds the label, so column c takes text c - 1: column 4 (E) is compared with
        // texts[3].
        for (uint32_t c = 1; c <= 4; ++c)
            EXPECT_EQ(cells.GetCell(r, c).ValueAsString(), WithNbsp(it->second[c - 1]))
                << name << ": row \"" << label << "\" column " << c;
    }
    // Without this check a sheet with no known label would pass, as nothing would be compared. A
    // label that occurs twice in the sheet raises found as well.
    EXPECT_EQ(found, expected.size()) << name;
}

TEST(DisplayTextFilesTest, WrittenByXlwt) {
    std::map<std::string, Texts> expected;
    // Copies four pointers to string literals, which live as long as the program.
    for (const auto& e : kXlwt) expected[e.label] = e.texts;
    CheckFile("display_formats_xlwt.xls", expected);
}

TEST(DisplayTextFilesTest, SavedByLibreOffice) {
    std::map<std::string, Texts> expected;
    for (const auto& e : kXlwt) expected[e.label] = e.texts;
    // Has to run second, because the assignment replaces the whole row of four: "b14" changes from
    // "03.15.23" to "3.15.2023", while "b1" keeps the first table's texts. The labels here are all
    // in the first table too, so the map stays at 53 entries and the count in CheckFile still
    // fits.
    for (const auto& e : kLibreOfficeDiffers) expected[e.label] = e.texts;
    CheckFile("display_formats_lo.xls", expected);
}

}  // namespace
}  // namespace quill
