// Each workbook keeps its own settings: the palette its PALETTE record set,
// the code page of its 8-bit text, its default password. Two books read one
// after the other, or side by side in two threads, do not see each other's.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "xls/xls_error.h"
#include "xls/xls_file.h"

namespace quill {
namespace {

std::string DataPath(const std::string& name) { return std::string(QUILLBOOK_TEST_DATA) + "/xls/" + name; }

// xlwt_palette_latin1.xls: colour 8 (index 1) is #123456; the sheet name and
// A1 are 8-bit text.
const char* const kPaletteBook = "xlwt_palette_latin1.xls";

struct BookFacts {
    std::string sheetName;
    std::string a1Display;
    uint32_t color1;
    uint32_t a1FontColor;
};

BookFacts Facts(TXLSFile& file) {
    TSheet& sheet = file.Workbook().Sheets().GetSheet(0);
    TCell a1 = sheet.Cells().GetCell(0, 0);
    return {sheet.Name(), a1.ValueAsString(), file.Workbook().Palette().Color(1), a1.FontColorRGB()};
}

TEST(WorkbookIsolation, TwoBooksInSequenceKeepTheirPalettesAndCodePages) {
    TXLSFile western;
    western.SetCodePage(1252);
    western.OpenFile(DataPath(kPaletteBook));

    TXLSFile russian;  // the default code page, 1251
    russian.OpenFile(DataPath(kPaletteBook));
    TXLSFile plain;  // a book without a PALETTE record
    plain.OpenFile(DataPath("xlwt_book.xls"));

    const BookFacts w = Facts(western);
    EXPECT_EQ(w.sheetName, "\u00D1\u00F7\u00E5\u00F2");
    EXPECT_EQ(w.a1Display, "\u00D1\u00F7\u00E5\u00F2 \u00B9 1");  // rendered after the others were read
    EXPECT_EQ(w.color1, 0x123456u);
    EXPECT_EQ(w.a1FontColor, 0x123456u);

    const BookFacts r = Facts(russian);
    EXPECT_EQ(r.sheetName, "Счет");
    EXPECT_EQ(r.a1Display, "Счет № 1");
    EXPECT_EQ(western.CodePage(), 1252);
    EXPECT_EQ(russian.CodePage(), 1251);

    // The palette of one book does not leak into the next one read.
    EXPECT_EQ(plain.Workbook().Palette().Color(1), 0x000000u);
    TXLPalette standard;
    for (int i = 0; i < TXLPalette::kSize; ++i) EXPECT_EQ(plain.Workbook().Palette().Color(i), standard.Color(i)) << i;

    // Nor into the next file read by the same facade.
    western.OpenFile(DataPath("xlwt_book.xls"));
    EXPECT_EQ(western.Workbook().Palette().Color(1), 0x000000u);
    // Nearest colours are searched in the book's own palette.
    russian.OpenFile(DataPath(kPaletteBook));
    EXPECT_EQ(russian.Workbook().Palette().NearestColorIndex(0x123456), 1);
    EXPECT_EQ(plain.Workbook().Palette().NearestColorIndex(0x123456), standard.NearestColorIndex(0x123456));
}

TEST(WorkbookIsolation, DefaultPasswordIsTheReadersSetting) {
    const std::string file = DataPath("enc_rc4_default-VelvetSweatshop_50833.xls");
    TXLSFile other;
    other.SetDefaultPassword("something else");
    EXPECT_THROW(other.OpenFile(file), std::exception);
    TXLSFile standard;
    EXPECT_EQ(standard.DefaultPassword(), "VelvetSweatshop");
    EXPECT_NO_THROW(standard.OpenFile(file));
}

TEST(WorkbookIsolation, TwoThreadsReadWithTheirOwnSettings) {
    // Each thread reads and renders the same book many times under its own
    // code page while the other does the same under another.
    auto reader = [](int codePage, std::string expectedName, std::string expectedA1, int* failures) {
        for (int i = 0; i < 40; ++i) {
            TXLSFile file;
            file.SetCodePage(codePage);
            file.OpenFile(DataPath(i % 2 ? kPaletteBook : "xlwt_book.xls"));
            if (i % 2 == 0) {
                if (file.Workbook().Palette().Color(1) != 0x000000u) ++*failures;
                continue;
            }
            const BookFacts f = Facts(file);
            if (f.sheetName != expectedName || f.a1Display != expectedA1 || f.color1 != 0x123456u) ++*failures;
        }
    };
    int westernFailures = 0, russianFailures = 0;
    std::thread western(reader, 1252, "\u00D1\u00F7\u00E5\u00F2", "\u00D1\u00F7\u00E5\u00F2 \u00B9 1",
                        &westernFailures);
    std::thread russian(reader, 1251, "Счет", "Счет № 1", &russianFailures);
    western.join();
    russian.join();
    EXPECT_EQ(westernFailures, 0);
    EXPECT_EQ(russianFailures, 0);
}

}  // namespace
}  // namespace quill
