// The table of entry limits and the check of entries against it.
#include <gtest/gtest.h>

#include "conversion/entry_limits.h"

namespace quill {
namespace {

// Checks the limits on what a user may type before a run starts. The first test applies one small
// change at a time to acceptable entries and compares the field that FirstEntryBeyondLimit names,
// or nullopt when all fit. Most cases come in pairs around a limit: 12 characters of ИНН pass and
// 13 do not, 30 of the divider pass and 31 do not. The second test covers the lookup that links a
// field to its text.
TEST(EntryLimits, FirstEntryBeyondItsLimit) {
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(ConversionEntries&);
        std::optional<EntryField> expected;
    };
    const std::vector<Case> cases = {
        {[](ConversionEntries&) {}, std::nullopt},
        {[](ConversionEntries& e) { e.sellerInn = "1234567890123"; }, EntryField::SellerInn},
        {[](ConversionEntries& e) { e.sellerInn = "123456789012"; }, std::nullopt},
        {[](ConversionEntries& e) { e.sellerKpp = "1234567890"; }, EntryField::SellerKpp},
        {[](ConversionEntries& e) { e.mriCode = "77011"; }, EntryField::MriCode},
        {[](ConversionEntries& e) { e.ifnsCode = "77021"; }, EntryField::IfnsCode},
        // Characters, not bytes: 30 Cyrillic letters are 60 bytes and fit.
        {[](ConversionEntries& e) { e.numDateDivider = std::string(30, 'x'); }, std::nullopt},
        {[](ConversionEntries& e) {
             // Built in a loop because "ж" takes two bytes in UTF-8 and does not fit the single
             // char that std::string(30, c) repeats.
             e.numDateDivider.clear();
             for (int i = 0; i < 30; ++i) e.numDateDivider += "ж";
         },
         std::nullopt},
        {[](ConversionEntries& e) { e.numDateDivider = std::string(31, ' '); }, EntryField::NumDateDivider},
        {[](ConversionEntries& e) { e.corrNumber = "999"; }, std::nullopt},
        {[](ConversionEntries& e) { e.corrNumber = "1000"; }, EntryField::CorrNumber},
        {[](ConversionEntries& e) { e.corrNumber = "-1"; }, EntryField::CorrNumber},
        {[](ConversionEntries& e) { e.corrNumber = " 1"; }, EntryField::CorrNumber},
        {[](ConversionEntries& e) { e.corrNumber = ""; }, std::nullopt},  // left to the run's own check
        {[](ConversionEntries& e) { e.additionalTotals[7] = "1234567890.12"; }, EntryField::AdditionalTotal8},
        {[](ConversionEntries& e) { e.additionalTotals[0] = "123456789.12"; }, std::nullopt},
        {[](ConversionEntries& e) { e.sourcePath = std::string(4000, 'a'); }, std::nullopt},
        // The first in the order of the fields wins.
        {[](ConversionEntries& e) {
             // Set in the opposite order to the fields, so the expected SellerKpp shows that the
             // order of checking decides, not the order of the changes.
             e.corrNumber = "x";
             e.sellerKpp = "1234567890";
         },
         EntryField::SellerKpp},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // New entries for each case, so a change cannot leak into the next one.
        ConversionEntries e;
        e.sellerInn = "7701234567";
        e.sellerKpp = "770101001";
        cases[i].change(e);
        EXPECT_EQ(FirstEntryBeyondLimit(e), cases[i].expected) << "case " << i;
    }
}

TEST(EntryLimits, EveryTextEntryHasItsText) {
    ConversionEntries e;
    e.additionalTotals[3] = "four";
    // ASSERT, as the next line dereferences the pointer.
    ASSERT_NE(EntryText(e, AdditionalTotalField(3)), nullptr);
    EXPECT_EQ(*EntryText(e, AdditionalTotalField(3)), "four");
    // The index counts from 0 and the field names from 1, so index 7 is AdditionalTotal8.
    EXPECT_EQ(AdditionalTotalField(7), EntryField::AdditionalTotal8);
    // Force is not a text entry, so there is no string to point to. Callers have to check for
    // null.
    EXPECT_EQ(EntryText(e, EntryField::Force), nullptr);
    // Compares addresses: the result points into the entries themselves, not to a copy, and is
    // valid only as long as they are.
    EXPECT_EQ(EntryText(e, EntryField::CorrNumber), &e.corrNumber);
}

}  // namespace
}  // namespace quill
