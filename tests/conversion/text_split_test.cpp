// Cutting combined cells: number/date pairs, payment-document lists and
// ИНН/КПП pairs, with the separator chosen per source and layout.
#include <gtest/gtest.h>

#include "conversion/text_split.h"

namespace quill {
namespace {

TEST(Divider, DependsOnSourceAndLayout) {
    ConversionOptions o;
    o.NumDateDivider = " от ";
    o.Layout1C = true;
    EXPECT_EQ(divider(true, o), " от ");  // as typed, spaces included
    o.Layout1C = false;
    EXPECT_EQ(divider(true, o), ";");
    EXPECT_EQ(divider(false, o), "от");
    o.NumDateDivider = "   ";
    EXPECT_EQ(divider(false, o), " ");
}

TEST(TextBeforeAfter, CaseInsensitiveUnderLocaleAndTrimmed) {
    EXPECT_EQ(TextBefore("123 ОТ 01.02.2021", "от", false), "123");
    EXPECT_EQ(TextAfter("123 ОТ 01.02.2021", "от"), "01.02.2021");
    EXPECT_EQ(TextBefore(" 123 от\t01.02.2021 ", "от", false), "123");
    EXPECT_EQ(TextAfter(" 123 от\t01.02.2021 ", "от"), "01.02.2021");
    // Missing marker: whole text unchanged (untrimmed) or empty.
    EXPECT_EQ(TextBefore(" 123 ", "от", true), " 123 ");
    EXPECT_EQ(TextBefore(" 123 ", "от", false), "");
    EXPECT_EQ(TextAfter(" 123 ", "от"), "");
    // An empty marker is never found.
    EXPECT_EQ(TextBefore("abc", "", true), "abc");
    EXPECT_EQ(TextAfter("abc", ""), "");
    // The first occurrence counts.
    EXPECT_EQ(TextAfter("1/2/3", "/"), "2/3");
}

TEST(TextBeforeAfter, PositionsSurviveCaseMappingThatChangesByteLength) {
    // U+0131 (dotless i, 2 bytes) upper-cases to "I" (1 byte): the cut must
    // still fall at the marker in the original text.
    EXPECT_EQ(TextBefore("\xC4\xB1\xC4\xB1 x 5", "x", false), "\xC4\xB1\xC4\xB1");
    EXPECT_EQ(TextAfter("\xC4\xB1\xC4\xB1 x 5", "x"), "5");
    // The same with a marker of signs alone, and with Latin letters of
    // either case around and in the marker.
    EXPECT_EQ(TextBefore("\xC4\xB1\xC4\xB1/\xC4\xB1", "/", false), "\xC4\xB1\xC4\xB1");
    EXPECT_EQ(TextAfter("\xC4\xB1\xC4\xB1/\xC4\xB1", "/"), "\xC4\xB1");
    EXPECT_EQ(TextAfter("12 Of 3 OF 4", "oF"), "3 OF 4");
    EXPECT_EQ(TextBefore("AbC; 2", "; ", false), "AbC");
    // An ASCII text does not hold a Cyrillic marker in any case; a dotless i
    // matches "I" as its capital.
    EXPECT_EQ(TextBefore("123 OT 01.02.2021", "от", true), "123 OT 01.02.2021");
    EXPECT_EQ(TextAfter("123 ot 01.02.2021", "ОТ"), "");
    EXPECT_EQ(TextAfter("1 i 2", "\xC4\xB1"), "2");
}

struct NumDateCase {
    const char* value;
    const char* divider;
    bool keepUnsplit;
    const char* number;
    const char* date;
};

class SplitNumberDateTest : public testing::TestWithParam<NumDateCase> {};

TEST_P(SplitNumberDateTest, Splits) {
    const auto& p = GetParam();
    const NumberAndDate r = SplitNumberDate(p.value, p.divider, p.keepUnsplit);
    EXPECT_EQ(r.number, p.number);
    EXPECT_EQ(r.date, p.date);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitNumberDateTest,
                         testing::Values(NumDateCase{"123 от 01.02.2021", "от", false, "123", "01.02.2021"},
                                         NumDateCase{"123 ОТ 01.02.2021", "от", false, "123", "01.02.2021"},
                                         NumDateCase{"123", "от", false, "", ""},
                                         // The separator "от " of the 1С layout keeps its space.
                                         NumDateCase{"123 от01.02.2021", "от ", false, "", ""},
                                         NumDateCase{"123;01.02.2021", ";", false, "123", "01.02.2021"},
                                         // Correction columns: text without the separator stays whole,
                                         // so the pair rules see it.
                                         NumDateCase{" 1 от 25.01.2024 ", ";", true, "1 от 25.01.2024", ""},
                                         NumDateCase{"2", "от", true, "2", ""},
                                         // ... but blanks and the joining ";" of empty merged parts are nothing.
                                         NumDateCase{";", "от", true, "", ""}, NumDateCase{" ; ", "от", true, "", ""},
                                         NumDateCase{"", "от", true, "", ""},
                                         NumDateCase{"1 от 02.03.2024", "от", true, "1", "02.03.2024"}));

TEST(SplitPayDocs, ListsAndSeparators) {
    using V = std::vector<std::pair<std::string, std::string>>;
    auto docs = [](const char* value, const char* d) {
        V out;
        for (const auto& x : SplitPayDocs(value, d)) out.emplace_back(x.number, x.date);
        return out;
    };
    EXPECT_EQ(docs("1 от 01.01.2021, 2 от 02.01.2021", "от"), (V{{"1", "01.01.2021"}, {"2", "02.01.2021"}}));
    // Two lines without a comma stay one piece; the line feed is not a separator.
    EXPECT_EQ(docs("1 от 01.01.2021\r\n2 от 02.01.2021", "от"), (V{{"1", "01.01.2021\n2от02.01.2021"}}));
    EXPECT_EQ(docs("5;03.03.2021", ";"), (V{{"5", "03.03.2021"}}));
    EXPECT_EQ(docs("5;03.03.2021,6;04.03.2021", ";"), (V{{"5", "03.03.2021"}, {"6", "04.03.2021"}}));
    EXPECT_EQ(docs("7;8", "от"), (V{{"", ""}, {"", ""}}));
    // A separator typed with spaces still cuts once spaces are gone from the value.
    EXPECT_EQ(docs("1 от 01.01.2021", " от "), (V{{"1", "01.01.2021"}}));
    // With the space separator the spaces stay.
    EXPECT_EQ(docs("1 01.01.2021;2 02.01.2021", " "), (V{{"1", "01.01.2021"}, {"2", "02.01.2021"}}));
    EXPECT_TRUE(docs("  ", "от").empty());
    EXPECT_EQ(docs("3 от 01.01.2021,,", "от"), (V{{"3", "01.01.2021"}}));
    // Two empty merged cells joined on reading are no document; half a pair is.
    EXPECT_TRUE(docs(";", ";").empty());
    EXPECT_TRUE(docs(" ; ", ";").empty());
    EXPECT_EQ(docs("5;", ";"), (V{{"5", ""}}));
}

TEST(SplitParty, OrganisationsAndIndividuals) {
    struct Case {
        const char* value;
        bool present;
        const char* jurInn;
        const char* jurKpp;
        const char* fizInn;
    };
    const Case cases[] = {
        {"7701234567/770101001", true, "7701234567", "770101001", ""},
        {"770123456789", true, "", "", "770123456789"},
        {"770123456789/", true, "", "", "770123456789"},
        {"7701234567;770101001", true, "7701234567", "770101001", ""},
        {"7701234567", true, "7701234567", "", ""},
        {"7", false, "", "", ""},
        {" 7 ", false, "", "", ""},
        // A slash wins over the semicolon whatever the layout.
        {"7701234567/770101001;x", true, "7701234567", "770101001;x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const PartyIds p = SplitParty(c.value);
        EXPECT_EQ(p.present, c.present);
        EXPECT_EQ(p.jurInn, c.jurInn);
        EXPECT_EQ(p.jurKpp, c.jurKpp);
        EXPECT_EQ(p.fizInn, c.fizInn);
    }
}

}  // namespace
}  // namespace quill
