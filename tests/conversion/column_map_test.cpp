// Column map: the 27 names and the header name matching of both cell sources.
#include "conversion/column_map.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(ColumnMap, InitGivesTheFormNamesAndEmptiesEveryEntry) {
    TXMLFields fields;
    InitXMLFields(fields);
    ASSERT_EQ(fields.size(), kXMLFieldCount);
    EXPECT_EQ(fields[xfNo].FieldName, "1");
    EXPECT_EQ(fields[xfCodeTov].FieldName, "3\u0430");  // Cyrillic а
    EXPECT_EQ(fields[xfSumSFV].FieldName, "13\u0430");
    EXPECT_EQ(fields[xfSumSF].FieldName, "13\u0431");  // Cyrillic б
    EXPECT_EQ(fields[xfSumSF18].FieldName, "14\u0430");
    EXPECT_EQ(fields[xfSumNDSSF18].FieldName, "17\u0430");
    EXPECT_EQ(fields[xfSumTaxFree].FieldName, "19");
    EXPECT_EQ(fields[xfStoimTov].FieldName, "23");

    // A second call after a run wipes what the run left.
    fields[xfSumSF20].Columns = {4, 5};
    fields[xfSumSF20].StrValues = {"1", "2"};
    fields.resize(30);
    InitXMLFields(fields);
    ASSERT_EQ(fields.size(), kXMLFieldCount);
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].FieldName, XMLFieldNames()[i]);
        EXPECT_TRUE(fields[i].Columns.empty()) << i;
        EXPECT_TRUE(fields[i].StrValues.empty()) << i;
    }
}

struct MatchCase {
    const char* cell;
    size_t field;
    bool automation;
    bool workbook;
};

TEST(ColumnMap, HeaderMatchingByCellSource) {
    const MatchCase cases[] = {
        {"1", xfNo, true, true},
        {" 1 ", xfNo, true, true},
        {"1.", xfNo, false, false},          // the first entry is never reduced to digits
        {"3A", xfCodeTov, true, false},      // Latin A
        {"3\u0430", xfCodeTov, true, true},  // Cyrillic а
        {"3\u0410", xfCodeTov, true, true},  // Cyrillic А, upper case
        {"3", xfCodeTov, true, false},       // automation decides by order
        {"\t14\u0430  ", xfSumSF18, true, true},
        {"Графа 15", xfSumSF10, true, false},
        {"13\u0431", xfSumSFV, true, false},   // "13а" vs "13б": same digits
        {"\u00A014", xfSumSF20, true, false},  // a no-break space is not trimmed
        {"", xfOperCode, false, false},
        {"2", 99, false, false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(HeaderMatches(c.cell, c.field, CellSourceKind::Automation), c.automation) << c.cell;
        EXPECT_EQ(HeaderMatches(c.cell, c.field, CellSourceKind::Workbook), c.workbook) << c.cell;
    }
}

}  // namespace
}  // namespace quill
