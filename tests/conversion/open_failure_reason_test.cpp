// Why a workbook could not be opened: the reason line the conversion logs
// after its fixed message box, for each kind of file that is no readable
// workbook, and the file and place the readers' errors keep as data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/core_error.h"
#include "conversion/workbook_file.h"
#include "workbook/file_kind.h"
#include "xls/xls_file.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// The macro is a string literal that the compiler joins with the slash, so paths below are given
// relative to the test data.
const std::string kData = QUILLBOOK_TEST_DATA "/";

// ByContent opens through TWorkbookFile and XlsOnly goes straight to TXLSFile. Text, encrypted,
// cut and Excel 95 files appear in the table with both, and the reason has to be the same either
// way.
enum class Reader { ByContent, XlsOnly };

// The reason for a failed open, or "opened" when the file opens.
std::string Reason(const std::string& path, Reader reader = Reader::ByContent) {
    // The reason is worked out inside the handler, while the exception is still alive, from both
    // the path and the error. A file that opens after all gives "opened", which matches none of
    // the expected reasons.
    try {
        if (reader == Reader::ByContent) {
            TWorkbookFile file;
            file.Open(path);
        } else {
            TXLSFile file;
            file.OpenFile(path);
        }
    } catch (const std::exception& e) {
        return OpenFailureReason(path, &e);
    }
    return "opened";
}

// These are whole reason lines, compared for equality, so any change of wording in
// OpenFailureReason has to be made here too.
const std::string kEncrypted = "файл защищён паролем";
const std::string kCut = "файл обрезан";
const std::string kExcel95 = "формат Excel 5.0/95 не поддерживается; сохраните книгу в формате Excel 97–2003 или .xlsx";
const std::string kText = "файл не является книгой Excel (это текстовый файл, например CSV)";

TEST(OpenFailureReason, EachKindOfUnreadableFileGetsItsReason) {
    const struct {
        std::string file;
        Reader reader;
        std::string reason;
    } cases[] = {
        {"xls/enc_rc4_pw-password_cyrillic_sheets_password.xls", Reader::ByContent, kEncrypted},
        {"xls/enc_rc4_unknown_password_51832.xls", Reader::XlsOnly, kEncrypted},
        {"xls/enc_xor_pw-abc_xor-encryption-abc.xls", Reader::ByContent, kEncrypted},        // XOR: not supported
        {"xls/enc_cryptoapi128_pw-freedom_35897-type4.xls", Reader::ByContent, kEncrypted},  // CryptoAPI
        {"xlsx/corpus_xlsx_encrypted_agile_pw-Password1234__example_password.xlsx", Reader::ByContent, kEncrypted},
        {"xls/broken_truncated.xls", Reader::ByContent, kCut},
        {"xls/corrupt_truncated_at_100000_bytes_maldives.xls", Reader::XlsOnly, kCut},
        {"xls/notxls_ods_renamed_type_openoffice.xls", Reader::XlsOnly,
         "файл не является книгой Excel (это документ OpenDocument)"},
        {"xls/biff5_excel95_testEXCEL_95.xls", Reader::ByContent, kExcel95},
        {"xls/gnumeric_biff7.xls", Reader::XlsOnly, kExcel95},
        {"xls/biff2_worksheet_CRLFX5_2.XLS", Reader::ByContent,
         "формат Excel 2.x–4.0 не поддерживается; сохраните книгу в формате Excel 97–2003 или .xlsx"},
        {"conversion/book-1c-csv.xls", Reader::ByContent, kText},
        {"xls/notxls_text_68_bytes_too_small.xls", Reader::XlsOnly, kText},
        {"conversion/book-1c-html.xls", Reader::ByContent, "файл не является книгой Excel (это веб-страница HTML)"},
        {"conversion/xlsx-renamed.xls", Reader::XlsOnly,
         "это книга Excel 2007 и новее (.xlsx) с расширением .xls; переименуйте файл в .xlsx"},
        {"xls/corrupt_cfb_fat_loop_oleloop.xls", Reader::ByContent, "файл повреждён"},
        {"xls", Reader::ByContent, "указана папка, а не файл"},
        {"xls/no such book.xls", Reader::ByContent, "файл не найден"},
    };
    // A mismatch does not stop the loop, and the printed file name tells which entry failed.
    for (const auto& c : cases) EXPECT_EQ(Reason(kData + c.file, c.reader), c.reason) << c.file;
}

// A library the reader needs and cannot load (opened when first needed) is
// the reason itself, though the file is sound.
TEST(OpenFailureReason, AMissingLibraryIsTheReason) {
    // The error is made by hand, so the test needs no system that lacks the library. The workbook
    // it is paired with is readable, so the expected text can come only from the error, and it has
    // to be passed on unchanged.
    const ECoreError missing("не удалось загрузить библиотеку libzip.so.4: libzip.so.4: cannot open shared object file",
                             TFileFault::MissingLibrary);
    EXPECT_EQ(OpenFailureReason(kData + "xlsx/openpyxl_values.xlsx", &missing), missing.what());
}

TEST(OpenFailureReason, EmptyAndCutPackagesMadeFromRealOnes) {
    const fs::path dir = fs::temp_directory_path() / ("quill_reason_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string empty = (dir / "empty.xls").string();
    // Opening for writing and closing at once leaves a file of zero bytes.
    std::ofstream(empty).close();
    EXPECT_EQ(Reason(empty), "файл пуст");

    // The first half of a real .xlsx: its central directory is gone.
    std::ifstream in(kData + "xlsx/openpyxl_values.xlsx", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = (dir / "cut.xlsx").string();
    // A ZIP archive has its central directory at the end, so the first half still starts like a
    // package but lacks the list of its parts. The stream closes with the statement, so the file
    // is complete when Reason opens it.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
    EXPECT_EQ(Reason(cut), kCut);
    fs::remove_all(dir);
}

TEST(OpenFailureReason, ErrorsKeepTheFileAndWhereTheReadStopped) {
    const std::string encrypted = kData + "xls/enc_rc4_pw-password_cyrillic_sheets_password.xls";
    try {
        TXLSFile file;
        file.OpenFile(encrypted);
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "opened";
    } catch (const ECoreError& e) {
        // The message stays a fixed text; the cause and the place are read from Fault and Place,
        // so no caller has to take the text apart.
        EXPECT_STREQ(e.what(), "Error: file is protected, and password is invalid!");
        EXPECT_EQ(e.Fault(), TFileFault::Encrypted);
        EXPECT_EQ(e.Place().File, encrypted);
        EXPECT_EQ(e.Place().Stream, "Workbook");
        EXPECT_GT(e.Place().RecordOffset, 0);  // FILEPASS follows the BOF record
    }

    // In a package the place is a part and a cell, where an .xls file has a stream and a record
    // offset.
    const std::string badNumber = kData + "xlsx/bad_number.xlsx";
    try {
        LoadWorkbookFile(badNumber);
        FAIL() << "opened";
    } catch (const ECoreError& e) {
        EXPECT_EQ(e.Place().File, badNumber);
        EXPECT_EQ(e.Place().Part, "xl/worksheets/sheet1.xml");
        // An empty cell has to be ruled out by itself: the search below would then look only for
        // "in cell " and could succeed without any address.
        EXPECT_FALSE(e.Place().Cell.empty());
        EXPECT_NE(std::string(e.what()).find("in cell " + e.Place().Cell), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace quill
