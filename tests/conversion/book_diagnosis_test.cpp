// The line that says why no sales book was found, each with the book that
// shows its cause (written by xlwt), and books that get no such line.
#include <gtest/gtest.h>

#include "conversion/book_diagnosis.h"

namespace quill {
namespace {

const std::string kData = QUILLBOOK_TEST_DATA "/conversion/";

TEST(BookDiagnosis, EachCauseWithItsBook) {
    const struct {
        const char* book;
        CellSourceKind kind;
        const char* line;
    } cases[] = {
        {"diag-old-form.xls", CellSourceKind::Workbook,
         "Найдена строка с номерами граф 1–19 (строка 8): форма до 2021 года?"},
        {"diag-old-form.xls", CellSourceKind::Automation,
         "Найдена строка с номерами граф 1–19 (строка 8): форма до 2021 года?"},
        {"diag-second-sheet.xls", CellSourceKind::Workbook, "На листе «Лист2» найден заголовок книги продаж"},
        {"diag-second-sheet.xls", CellSourceKind::Automation, "На листе «Лист2» найден заголовок книги продаж"},
        {"diag-low-header.xls", CellSourceKind::Automation,
         "Заголовок книги продаж найден в ячейке A35, а при макете 1С он ищется в строках 1–30 и столбцах A–J"},
        {"diag-latin-letters.xls", CellSourceKind::Workbook,
         "Графы 3а, 13а, 14а, 17а не найдены: в заголовке латинская буква a?"},
        {"diag-dot-numbers.xls", CellSourceKind::Automation,
         "Под заголовком (строка 8) номер строки \"1.\" записан не только цифрами: строки книги не прочитаны"},
    };
    for (const auto& c : cases) {
        const auto line = DiagnoseMissingBook(kData + c.book, c.kind);
        ASSERT_TRUE(line.has_value()) << c.book;
        EXPECT_EQ(*line, c.line) << c.book;
    }
}

// With a sheet chosen the diagnosis looks at that sheet, and at the others
// for a header.
TEST(BookDiagnosis, LooksAtTheChosenSheet) {
    const std::string book = kData + "diag-second-sheet.xls";
    EXPECT_EQ(DiagnoseMissingBook(book, CellSourceKind::Automation, "Титул"),
              "На листе «Лист2» найден заголовок книги продаж");
    EXPECT_FALSE(DiagnoseMissingBook(book, CellSourceKind::Automation, "Лист2").has_value());
    EXPECT_FALSE(DiagnoseMissingBook(book, CellSourceKind::Automation, "1").has_value());
}

TEST(BookDiagnosis, NothingToSayAboutReadableOrUnrelatedBooks) {
    // A header the source finds with digits below; a header lacking only
    // "3а"; a file that is not a workbook; no file at all.
    for (const char* book : {"book-1c.xls", "no-header.xls", "duplicate.xls", "diag-low-header.xls"})
        EXPECT_FALSE(DiagnoseMissingBook(kData + book, CellSourceKind::Workbook).has_value()) << book;
    EXPECT_FALSE(DiagnoseMissingBook(kData + "README.md", CellSourceKind::Automation).has_value());
    EXPECT_FALSE(DiagnoseMissingBook(kData + "missing.xls", CellSourceKind::Automation).has_value());
}

}  // namespace
}  // namespace quill
