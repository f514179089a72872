// The byte buffer: reads past the end give zero and stay inside.
#include "xls/easy_stream.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

// Checks that reads past the end fail and zero what they cannot fill, while ReadString leaves both
// its target and the position alone.
TEST(EasyStreamTest, FieldsPastTheEndReadAsZeroWithoutLeavingTheBuffer) {
    TEasyStream s;
    const uint8_t bytes[] = {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x07};
    s.WriteBytes(bytes, sizeof bytes);
    s.SetPosition(0);
    uint16_t w = 0;
    int32_t i = 0;
    // Starts non-zero so that the later 0 must come from the failed read.
    uint32_t d = 99;
    EXPECT_TRUE(s.ReadWord(w) && w == 0x1234);
    EXPECT_TRUE(s.ReadInt(i) && i == -1);
    EXPECT_FALSE(s.ReadDWord(d));  // one byte left
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(s.ReadableSize(), 0);

    s.SetPosition(5);
    std::string text = "kept";
    EXPECT_FALSE(s.ReadString(text, 3));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(s.Position(), 5);
    EXPECT_TRUE(s.ReadString(text, 2) && text == std::string("\xFF\x07", 2));

    uint8_t buf[4] = {1, 1, 1, 1};
    s.SetPosition(5);
    // Copies the two bytes left, zeroes the rest and stops at the end, position 7.
    EXPECT_FALSE(s.ReadBytes(buf, 4));
    EXPECT_EQ(buf[1], 0x07);
    EXPECT_EQ(buf[2], 0);
    s.SkipBytes(10);
    // The position is now 17, and 7 - 17 is -10.
    EXPECT_EQ(s.ReadableSize(), -10);
    uint8_t b = 5;
    EXPECT_FALSE(s.ReadByte(b));
    EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace quill
