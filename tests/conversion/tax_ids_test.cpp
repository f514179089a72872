// ИНН forms and check digits over real published numbers, the КПП pattern and
// the tax-office codes.
#include <gtest/gtest.h>

#include "conversion/tax_ids.h"

namespace quill {
namespace {

TEST(TaxIds, InnCheckDigitsOfRealNumbers) {
    // Organisations whose ИНН is published (Sberbank, Yandex, Gazprom) and
    // individuals' numbers used in the tax service's examples.
    for (const char* inn : {"7707083893", "7736207543", "7736050003", "500100732259", "773173084809"})
        EXPECT_TRUE(InnCheckDigitsValid(inn)) << inn;
    // One digit changed: the last, or a digit the check digits cover.
    for (const char* inn : {"7707083894", "7707083883", "500100732258", "500100732249", "600100732259"})
        EXPECT_FALSE(InnCheckDigitsValid(inn)) << inn;
}

TEST(TaxIds, InnForm) {
    EXPECT_TRUE(IsInnForm("7707083893"));
    EXPECT_TRUE(IsInnForm("500100732259"));
    for (const char* inn : {"", "770708389", "77070838931", "77O1234567", "7707 83893", "+707083893", "7707083893 "})
        EXPECT_FALSE(IsInnForm(inn)) << inn;
    EXPECT_FALSE(InnCheckDigitsValid("77O1234567"));
}

TEST(TaxIds, KppPattern) {
    for (const char* kpp : {"770101001", "7701AB001", "77010Z001", "773601001"}) EXPECT_TRUE(IsKppForm(kpp)) << kpp;
    for (const char* kpp :
         {"", "77010100", "7701010011", "77010100X", "7701ab001", "77A101001", "7701АБ001", "7701 1001"})
        EXPECT_FALSE(IsKppForm(kpp)) << kpp;
}

TEST(TaxIds, TaxOfficeCode) {
    EXPECT_TRUE(IsTaxOfficeCode("7701"));
    for (const char* code : {"", "77", "77010", "ABCD", "77 1"}) EXPECT_FALSE(IsTaxOfficeCode(code)) << code;
}

}  // namespace
}  // namespace quill
