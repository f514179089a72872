// Cell references of the sheet part ("B12"): the fast reading against a
// plain one, on a table of edge cases and on random texts.
#include <gtest/gtest.h>

#include <string>

#include "tools/xorshift.h"
#include "xlsx/xlsx_parts.h"
#include "xlsx/xlsx_reader.h"

namespace quill {
namespace {

// Letters A..XFD then digits 1..1048576, nothing else: read one character at a time.
bool PlainCellRef(std::string_view ref, uint32_t& row, uint32_t& col) {
    // The row and column are written only when the whole text is accepted, so a refused text
    // leaves the caller's values as they were.
    size_t i = 0;
    // Letters count in base 26 with A as 1, not 0: XFD is 24*676 + 6*26 + 4 = 16384, which becomes
    // column 16383. The sums are 64-bit, so even ten letters or digits in a row do not overflow
    // before the lengths are checked.
    uint64_t c = 0, r = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') c = c * 26 + static_cast<uint64_t>(ref[i++] - 'A' + 1);
    const size_t letters = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') r = r * 10 + static_cast<uint64_t>(ref[i++] - '0');
    const size_t digits = i - letters;
    // Leading zeros count towards the seven digits: "A0000001" is row 0, "A00000001" is refused.
    if (i != ref.size() || letters == 0 || letters > 3 || digits == 0 || digits > 7) return false;
    // The order matters: r is tested for 0 before r - 1, which would wrap around.
    if (c - 1 > kXlsxMaxColumn || r == 0 || r - 1 > kXlsxMaxRow) return false;
    row = static_cast<uint32_t>(r - 1);
    col = static_cast<uint32_t>(c - 1);
    return true;
}

TEST(CellRef, ReadsAsThePlainReading) {
    const char* const table[] = {"A1",       "B12",      "XFD1048576", "XFE1",   "XFD1048577", "AAAA1", "A0",   "A",
                                 "1",        "",         "A01",        "A0000001", "A00000001", "a1",    "A1 ", " A1",
                                 "ZZ9999999", "Z1234567", "AB$3",      "A-1",    "AZ1048576", "A\xC3\xA9"};
    for (const char* ref : table) {
        // The 7s show whether a refused text left both outputs untouched.
        uint32_t r1 = 7, c1 = 7, r2 = 7, c2 = 7;
        EXPECT_EQ(ParseCellRef(ref, r1, c1), PlainCellRef(ref, r2, c2)) << ref;
        EXPECT_EQ(r1, r2) << ref;
        EXPECT_EQ(c1, c2) << ref;
    }
    uint32_t row = 0, col = 0;
    ASSERT_TRUE(ParseCellRef("XFD1048576", row, col));
    EXPECT_EQ(row, 1048575u);
    EXPECT_EQ(col, 16383u);

    test::XorShift random(0x9E3779B97F4A7C15u);
    const std::string alphabet = "ABXZ0159a$ ";
    for (int n = 0; n < 50000; ++n) {
        std::string ref;
        for (size_t k = random() % 11; k > 0; --k) ref += alphabet[random() % alphabet.size()];
        uint32_t r1 = 7, c1 = 7, r2 = 7, c2 = 7;
        ASSERT_EQ(ParseCellRef(ref, r1, c1), PlainCellRef(ref, r2, c2)) << ref;
        ASSERT_EQ(r1, r2) << ref;
        ASSERT_EQ(c1, c2) << ref;
    }
}

}  // namespace
}  // namespace quill
