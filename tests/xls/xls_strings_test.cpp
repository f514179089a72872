// BIFF8 strings: continued character arrays, the shared string table, 8-bit text.
#include "xls/xls_strings.h"

#include <gtest/gtest.h>

#include "common/code_page.h"
#include "common/text.h"
#include "xls/biff_test_util.h"

namespace quill {
namespace {

using test::Rec;
using test::RecordLoop;
using test::U16;
using test::U32;
using test::Wide;
using test::WorkbookStream;

constexpr int kContinue = 0x003C;

// Runs fn on the first record of the stream, with FetchContinue at hand.
struct Strings {
    WorkbookStream wb;
    RecordLoop loop;
    explicit Strings(const std::string& bytes) : wb(bytes), loop(wb.stream) { EXPECT_TRUE(loop.Fetch()); }
    TFetchContinue Fetch() {
        return [this] { return loop.FetchContinue(); };
    }
};

TEST(XLSStringsTest, SplitCharsChangeWidthAtTheContinue) {
    struct Case {
        const char* what;
        std::string first, cont;
        bool wide;
        std::u16string expected;
    };
    const Case cases[] = {
        {"8-bit then 16-bit", "abcd", std::string(1, '\x01') + Wide(u"ЁжЗ xy"), false, u"abcdЁжЗ xy"},
        {"16-bit then 8-bit", Wide(u"Жж"), std::string(1, '\x00') + "\xE9z", true, u"Жж\u00E9z"},
        {"8-bit both", "ab", std::string(1, '\x00') + "cd", false, u"abcd"},
    };
    for (const Case& c : cases) {
        int cch = int(c.expected.size());
        Strings s(Rec(0x0207, c.first) + Rec(kContinue, c.cont) + Rec(0x0203, "x"));
        bool failed = false;
        TXLSString t = ReadSplitChars(s.loop.Record(), cch, c.wide, s.Fetch(), &failed);
        EXPECT_FALSE(failed) << c.what;
        ASSERT_TRUE(t.IsWide || c.expected == WidenLatin1(t.Bytes)) << c.what;
        EXPECT_EQ(t.IsWide ? t.Wide : WidenLatin1(t.Bytes), c.expected) << c.what;
        EXPECT_EQ(t.IsWide, c.cont[0] == '\x01' || c.wide) << c.what;
        // The record after the string is the next one for the loop.
        EXPECT_TRUE(s.loop.FetchContinue() == false && s.loop.Record().RecNum == 0x0203) << c.what;
    }
}

TEST(XLSStringsTest, SplitCharsStopWithoutStallingOrReadingBeyondTheRecords) {
    // Wide characters with one byte left in the record: the half character is
    // dropped and the rest comes from the CONTINUE.
    {
        Strings s(Rec(0x0207, Wide(u"ab") + "\x63") + Rec(kContinue, "\x01" + Wide(u"cd")));
        TXLSString t = ReadSplitChars(s.loop.Record(), 4, true, s.Fetch());
        EXPECT_EQ(t.Wide, u"abcd");
    }
    // No CONTINUE follows: what was read is kept, the next record is left for the loop.
    {
        Strings s(Rec(0x0207, "abc") + Rec(0x0204, "zz"));
        bool failed = false;
        TXLSString t = ReadSplitChars(s.loop.Record(), 10, false, s.Fetch(), &failed);
        EXPECT_EQ(t.Bytes, "abc");
        EXPECT_TRUE(failed);
        EXPECT_EQ(s.loop.Record().RecNum, 0x0204);
        EXPECT_EQ(s.loop.Record().Data.Position(), 0);
    }
    // An empty CONTINUE is passed over to the next one.
    {
        Strings s(Rec(0x0207, "ab") + Rec(kContinue, "") +
                  Rec(kContinue, std::string("\x00"
                                             "cd",
                                             3)));
        EXPECT_EQ(ReadSplitChars(s.loop.Record(), 4, false, s.Fetch()).Bytes, "abcd");
    }
    // A huge declared count ends with the stream.
    {
        Strings s(Rec(0x0207, "ab") + Rec(kContinue, "\x01"));
        EXPECT_EQ(ReadSplitChars(s.loop.Record(), 65535, false, s.Fetch()).Wide, u"ab");
    }
}

std::string SstString(const std::string& chars, int cch, bool wide, std::string runs = "", std::string ext = "") {
    uint8_t flags = (wide ? 1 : 0) | (ext.empty() ? 0 : 4) | (runs.empty() ? 0 : 8);
    std::string s = U16(uint16_t(cch)) + char(flags);
    if (!runs.empty()) s += U16(uint16_t(runs.size() / 4));
    if (!ext.empty()) s += U32(uint32_t(ext.size()));
    return s + chars + runs + ext;
}

std::vector<TSSTString> ReadTable(Strings& s, bool& failed) {
    std::vector<TSSTString> out;
    s.loop.Record().Data.SkipBytes(8);
    TSSTString str;
    while (ReadSSTString(s.loop.Record(), s.Fetch(), str, failed)) {
        out.push_back(str);
        if (failed) break;
    }
    return out;
}

TEST(XLSStringsTest, SharedStringTableAcrossContinueRecords) {
    const std::string runs = U16(0) + U16(5) + U16(2) + U16(6);
    const std::string ext = std::string(10, '\x7F');
    // String 1 ends exactly at the record end, so its runs begin the CONTINUE
    // with no option byte; string 2's phonetic block is split over two
    // records; string 3 begins a CONTINUE with its header; string 4 changes
    // width inside its characters.
    std::string s1 = SstString("Hello", 5, false, runs);
    std::string s2 = SstString(Wide(u"Привет"), 6, true, "", ext);
    std::string sst = U32(4) + U32(4) + s1.substr(0, s1.size() - runs.size());
    std::string c1 = runs + s2.substr(0, s2.size() - 4);
    std::string c2 = s2.substr(s2.size() - 4) + SstString("xyz", 3, false) + SstString("ab", 5, false);
    std::string c3 = "\x01" + Wide(u"вгд");
    Strings s(Rec(0x00FC, sst) + Rec(kContinue, c1) + Rec(kContinue, c2) + Rec(kContinue, c3) + Rec(0x00FF, "ext"));

    bool failed = false;
    auto table = ReadTable(s, failed);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_TRUE(!table[0].Text.IsWide && table[0].Text.Bytes == "Hello");
    ASSERT_EQ(table[0].Runs.size(), 2u);
    EXPECT_EQ(table[0].Runs[1].CharIndex, 2);
    EXPECT_EQ(table[0].Runs[1].FontIndex, 6);
    EXPECT_EQ(table[1].Text.DecodedUtf8(kDefaultCodePage), "Привет");
    EXPECT_EQ(table[2].Text.Bytes, "xyz");
    EXPECT_EQ(table[3].Text.Latin1Utf8(), "abвгд");
    EXPECT_EQ(table[3].Cch, 5);
    // The table ended at the next record, which stays for the loop.
    EXPECT_TRUE(failed);
    EXPECT_EQ(s.loop.Record().RecNum, 0x00FF);
    EXPECT_EQ(s.loop.Record().Data.Position(), 0);
}

TEST(XLSStringsTest, SharedStringCutShortByTheNextRecordTakesNothingFromIt) {
    // The runs of the last string are missing: the record behind the table
    // must not be read as run data.
    std::string sst = U32(1) + U32(1) + SstString("abc", 3, false, U16(0) + U16(5)).substr(0, 3 + 2 + 3);
    Strings s(Rec(0x00FC, sst) + Rec(0x00FF, "12345678"));
    bool failed = false;
    auto table = ReadTable(s, failed);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].Text.Bytes, "abc");
    EXPECT_TRUE(table[0].Runs.empty());
    EXPECT_TRUE(failed);
    EXPECT_EQ(s.loop.Record().Data.Position(), 0);
}

TEST(XLSStringsTest, StringsInsideOneRecord) {
    TEasyStream d;
    std::string bytes = std::string("\x03\x00", 2) + "abc" + std::string("\x02\x01", 2) + Wide(u"Лс") + U16(4) +
                        '\x00' + "ab";  // the last one is cut short
    d.WriteBytes(bytes.data(), int64_t(bytes.size()));
    d.SetPosition(0);
    EXPECT_EQ(ReadShortXLUnicodeString(d).Bytes, "abc");
    TXLSString w = ReadShortXLUnicodeString(d);
    EXPECT_TRUE(w.IsWide);
    EXPECT_EQ(w.DecodedUtf8(1251), "Лс");
    TXLSString cut = ReadXLUnicodeString(d);
    EXPECT_EQ(cut.Length(), 0u);
}

TEST(XLSStringsTest, EightBitTextBecomesUnicodeByCodePageOrByteValue) {
    TXLSString sheet{false, {}, std::string("\xCB\xE8\xF1\xF2\x31\x00\xFF", 7)};
    EXPECT_EQ(sheet.DecodedUtf8(1251), "Лист1");  // bytes after a zero byte are dropped
    EXPECT_EQ(sheet.DecodedUtf8(1252),
              "\u00CB\u00E8\u00F1\u00F2"
              "1");
    EXPECT_EQ(Utf16ToUtf8(WidenLatin1("\xCB\xE8")), "\u00CB\u00E8");
    EXPECT_EQ(DecodeAnsi(std::string(1, '\0'), 1251), "");
}

}  // namespace
}  // namespace quill
