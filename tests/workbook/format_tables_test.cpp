// Format tables: built-in number formats, format numbers, deduplicating XF
// and font tables.
#include <gtest/gtest.h>

#include "workbook/format_tables.h"

namespace quill {
namespace {

// A format's place in the list and its format number are separate: number 14 sits at place 13 and
// number 4 at place 26.
TEST(FormatStrings, StartsWithTheBuiltInFormats) {
    TFormatStrings f;
    EXPECT_EQ(f.FormatsCount(), 36);
    EXPECT_EQ(f.GetIndexByIfmt(14), 13);
    EXPECT_EQ(f.GetFormat(13).FormatString, "mm/dd/yy");
    // No entry has the number 30, so lookups by number answer -1 or an empty string, while
    // GetFormat takes a place and throws outside 0 to 35.
    EXPECT_EQ(f.GetIndexByIfmt(30), -1);
    EXPECT_EQ(f.GetFormatByIfmt(30), "");
    EXPECT_EQ(f.GetFormatByIfmt(44), "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)");
    EXPECT_EQ(f.GetFormatByIfmt(13), "# ?\?/??");
    EXPECT_EQ(f.GetIndexByIfmt(4), 26);
    EXPECT_THROW(f.GetFormat(36), EListError);
    EXPECT_THROW(f.GetFormat(-1), EListError);
}

TEST(FormatStrings, AddFormatAndIfmtReplacesOrAppends) {
    TFormatStrings f;
    EXPECT_EQ(f.AddFormatAndIfmt("dd.mm.yyyy", 164), 36);
    // Number 164 is already at place 36, so its string is replaced there. The same happens to
    // built-in 14 below, which leaves one new entry: 37 in all.
    EXPECT_EQ(f.AddFormatAndIfmt("0.000", 164), 36);
    EXPECT_EQ(f.GetFormatByIfmt(164), "0.000");
    EXPECT_EQ(f.AddFormatAndIfmt("dd.mm.yy", 14), 13);
    EXPECT_EQ(f.GetFormat(13).FormatString, "dd.mm.yy");
    EXPECT_EQ(f.FormatsCount(), 37);
}

TEST(FormatStrings, AddFormatNumbersFrom164OrAboveTheHighest) {
    TFormatStrings f;
    // The built-in numbers all lie below 164, so the first added format gets 164; with 170 present
    // the next gets 171.
    EXPECT_EQ(f.GetFormat(f.AddFormat("0.0")).ifmt, 164);
    TFormatStrings g;
    g.AddFormatAndIfmt("x", 170);
    EXPECT_EQ(g.GetFormat(g.AddFormat("y")).ifmt, 171);
    EXPECT_EQ(g.AddOrFindFormat("x"), g.GetIndexByIfmt(170));
    EXPECT_EQ(g.AddOrFindFormat("0.00"), 2);
}

TEST(XFTable, EditingThroughTheBufferDeduplicates) {
    TVirtualXFTable t;
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.DefaultIndex(), 0);

    t.LoadXFToBuffer(0).Wrap = true;
    const int wrapped = t.SaveChangedBuffer();
    EXPECT_EQ(wrapped, 1);
    t.LoadXFToBuffer(0).Wrap = true;
    EXPECT_EQ(t.SaveChangedBuffer(), wrapped);  // same value again: same record
    // Editing works on a copy: record 0 still holds its old value and is found again, and the
    // wrapped record stays in the table.
    t.LoadXFToBuffer(wrapped).Wrap = false;
    EXPECT_EQ(t.SaveChangedBuffer(), 0);  // back to the old value: the first equal record
    EXPECT_EQ(t.Count(), 2);
}

TEST(XFTable, ReadingKeepsDuplicatesAndFindsTheDefaultAfterwards) {
    TVirtualXFTable t;
    t.Clear();
    t.ClearBuffer().Locked = false;
    t.SaveChangedBufferWithDuplicates();
    t.SaveChangedBufferWithDuplicates();
    EXPECT_EQ(t.Count(), 2);
    // Both records are unlocked and so differ from the default, which therefore lands behind them
    // at 2.
    t.UpdateDefaultIndex();  // no default record among them: one is appended
    EXPECT_EQ(t.DefaultIndex(), 2);

    t.Clear();
    t.ClearBuffer().Locked = false;
    t.SaveChangedBufferWithDuplicates();
    t.ClearBuffer();
    t.SaveChangedBufferWithDuplicates();
    // A cleared buffer holds the default record, so it is found at 1 and nothing is appended.
    t.UpdateDefaultIndex();
    EXPECT_EQ(t.DefaultIndex(), 1);
    EXPECT_EQ(t.Count(), 2);
}

TEST(FontTable, FontsCompareByEveryField) {
    TVirtualFontTable t;
    t.LoadFontToBuffer(0).Name = "Arial";
    const int arial = t.SaveChangedBuffer();
    t.LoadFontToBuffer(arial).Bold = true;
    const int bold = t.SaveChangedBuffer();
    EXPECT_NE(arial, bold);
    t.LoadFontToBuffer(0).Name = "Arial";
    EXPECT_EQ(t.SaveChangedBuffer(), arial);
}

TEST(Colors, FileColorNumbersMapToIndexes) {
    // From 8 up the index is the file number less 7, as in 64 - 7 = 57; the numbers 7 and 0x7FFF
    // both fall back to 1.
    EXPECT_EQ(ColorIndexFromFile(8), 1);
    EXPECT_EQ(ColorIndexFromFile(64), 57);
    EXPECT_EQ(ColorIndexFromFile(65), 58);
    EXPECT_EQ(ColorIndexFromFile(7), 1);
    EXPECT_EQ(ColorIndexFromFile(0x7FFF), 1);
}

}  // namespace
}  // namespace quill
