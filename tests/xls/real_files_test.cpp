// Real workbooks (written by Excel, LibreOffice, Gnumeric, xlwt and others;
// see tests/data/xls/README.md): first through the compound file and record
// layers, then through the whole reader into the workbook model.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <tuple>

#include "common/code_page.h"
#include "common/text.h"
#include "xls/biff_test_util.h"
#include "xls/cfile.h"
#include "xls/xls_error.h"
#include "xls/xls_file.h"
#include "xls/xls_strings.h"

namespace quill {
namespace {

using test::RecordLoop;

// Wraps the macro in std::string first, because two string literals cannot be joined with +.
std::string DataPath(const std::string& name) { return std::string(QUILLBOOK_TEST_DATA) + "/xls/" + name; }

// Gives null both when the root has no such entry and when the entry is a storage, which makes the
// cast to a stream valid for the rest. The callers keep the TCFile alive while they walk the
// stream. Files with the name in capitals are expected to open through this lookup, so it must not
// depend on letter case.
TCFileStream* WorkbookOf(TCFile& file) {
    TCFileItem* item = file.Root().FindItem("Workbook");
    return item && !item->IsStorage() ? static_cast<TCFileStream*>(item) : nullptr;
}

// What a walk over the records of a workbook stream found.
struct Walk {
    int topSubstreams = 0;  // globals + one per sheet
    // Opened minus closed substreams; 0 when they balance, and also when the walk returns early.
    int depthAtEnd = 0;
    std::vector<std::string> sheetNames;
    std::vector<bool> hidden;
    std::vector<TSSTString> sst;
    bool filepass = false;
    // -1 means that no FILEPASS was met, since 0 is a type of its own.
    int filepassType = -1;
    // Stays false in a file without a FILEPASS, so it says something just together with filepass.
    bool passwordOk = false;
};

// Walks every record, decrypting with the password (or the default one) when
// a FILEPASS asks for it, and reads the sheet names and the shared strings.
Walk WalkRecords(TCFileStream* stream, const std::u16string& password = u"") {
    Walk w;
    RecordLoop loop(stream);
    int depth = 0;
    // Lets ReadSSTString pull in the next CONTINUE record when a string runs over the end of the
    // current one.
    auto fetch = [&loop] { return loop.FetchContinue(); };
    while (loop.Fetch()) {
        TBIFFRecord& r = loop.Record();
        loop.consumed = true;
        switch (r.RecNum) {
        case 0x0809:
            // Tests the depth before raising it, so a substream nested in another, such as a chart
            // inside a sheet, is not counted: globals and one sheet with such a chart give 2, not
            // 3.
            if (depth++ == 0) ++w.topSubstreams;
            break;
        // A surplus closing record drives the depth below zero, which depthAtEnd then shows.
        case 0x000A: --depth; break;
        case 0x0085: {
            uint32_t offset;
            uint8_t visibility, type;
            // The fields must be read in stored order: offset and type are not used but bring the
            // position to the name.
            r.Data.ReadDWord(offset);
            r.Data.ReadByte(visibility);
            r.Data.ReadByte(type);
            w.sheetNames.push_back(ReadShortXLUnicodeString(r.Data).DecodedUtf8(kDefaultCodePage));
            // Takes the lowest bit alone: 1 (hidden) gives true, 2 (very hidden) gives false, in
            // line with what the sheet tests expect of the reader.
            w.hidden.push_back(visibility & 1);
            break;
        }
        case 0x002F: {
            // Set before the type is looked at, so that the early returns below still report the
            // FILEPASS.
            w.filepass = true;
            uint16_t type = 0, major = 0, minor = 0;
            r.Data.ReadWord(type);
            w.filepassType = type;
            // The records behind this one are encrypted in a way the walk cannot undo, so it stops
            // with what it has.
            if (type != 1) return w;
            r.Data.ReadWord(major);
            r.Data.ReadWord(minor);
            // Type 1 covers more than one scheme, and minor tells them apart; major is read just
            // to get there. Returning here leaves passwordOk false without a password having been
            // tried.
            if (minor != 1) return w;
            uint8_t salt[16], verifier[16], hash[16];
            r.Data.ReadBytes(salt, 16);
            r.Data.ReadBytes(verifier, 16);
            r.Data.ReadBytes(hash, 16);
            TMD5Digest digest;
            // The given password goes first. When it fits, the short circuit skips the default
            // one, so digest is still that of the password that matched when the key is set below.
            w.passwordOk = VerifyRC4Password(password, salt, verifier, hash, digest) ||
                           VerifyRC4Password(kDefaultFilePassword, salt, verifier, hash, digest);
            if (!w.passwordOk) return w;
            // Has to happen before the next Fetch, as the records that follow are encrypted.
            loop.biff.SetBIFF8Encryption(digest);
            break;
        }
        case 0x00FC: {
            // Passes over the two counts at the start of the table; the strings are read until
            // none is left, which is why a file with a wrong count still yields all its strings.
            r.Data.SkipBytes(8);
            TSSTString s;
            bool failed = false;
            // Asks the loop for its record on each round, because fetch may have moved it on to a
            // CONTINUE during the last string.
            while (ReadSSTString(loop.Record(), fetch, s, failed)) {
                // Stored before failed is tested, so a string that breaks off is kept as the last
                // one.
                w.sst.push_back(s);
                if (failed) break;
            }
            break;
        }
        }
    }
    w.depthAtEnd = depth;
    return w;
}

// Expected result of a walk over a file that opens. sstCount is the number of strings actually
// read, not the count stated in the file: sst_count_wrong.xls expects 1209 like xlwt_book.xls.
struct SoundFile {
    const char* name;
    std::vector<std::string> sheets;
    size_t sstCount;
};

class RealFileRecordsTest : public ::testing::TestWithParam<SoundFile> {};

TEST_P(RealFileRecordsTest, EveryRecordIsReadAndSubstreamsBalance) {
    TCFile file(cfCreateFromFile, DataPath(GetParam().name));
    TCFileStream* stream = WorkbookOf(file);
    ASSERT_NE(stream, nullptr);
    Walk w = WalkRecords(stream);
    EXPECT_EQ(w.depthAtEnd, 0);
    EXPECT_EQ(w.sheetNames, GetParam().sheets);
    // The globals add one: three sheets make four top-level substreams.
    EXPECT_EQ(w.topSubstreams, int(GetParam().sheets.size()) + 1);
    EXPECT_EQ(w.sst.size(), GetParam().sstCount);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealFileRecordsTest,
    ::testing::Values(SoundFile{"xlwt_book.xls", {"Книга продаж", "Скрытый", "Sheet3"}, 1209},
                      SoundFile{"sst_count_wrong.xls", {"Книга продаж", "Скрытый", "Sheet3"}, 1209},
                      SoundFile{"stream_in_capitals.xls", {"Книга продаж", "Скрытый", "Sheet3"}, 1209},
                      SoundFile{"lo_book.xls", {"Лист1", "Скрытый", "Диаграмма"}, 400},
                      SoundFile{"gnumeric_book.xls", {"Лист1", "Скрытый", "Диаграмма"}, 400},
                      SoundFile{"biff8_cyrillic_sheetnames_russian_pricelist_maldives.xls",
                                {"СОДЕРЖАНИЕ", "DELUXE 01.08-31.10.11", "Международный авиаперелет"},
                                160},
                      SoundFile{"biff8_cyrillic_kazakh_sst_split_flip_styles-3563.xls", {"районы "}, 192},
                      SoundFile{"biff8_sst_wrong_unique_count_gh548.xls",
                                {"System Level Data", "System Mapping", "Provider Level Data", "Non-Booked Data",
                                 "Booked Appointments Data", "Acute Trust Footprint Data", "Acute Trust Mapping"},
                                892},
                      SoundFile{"biff8_hidden_veryhidden_chartsheet_vba_any_sheets.xls",
                                {"Visible", "Hidden", "VeryHidden", "Chart"},
                                1},
                      SoundFile{"biff8_stream_named_WORKBOOK_in_capitals.xls", {"Sheet1"}, 432},
                      // The root's chain runs on into the Workbook stream's sectors (a known
                      // writer fault); only the sectors a stream's size needs are taken, so
                      // no sector is read twice and the files open.
                      SoundFile{"biff8_writer_phpexcel_bad_cfb_directory_phpexcel_bad_cfb_dir.xls", {"Sayfa1"}, 42},
                      SoundFile{"corrupt_cfb_cyrillic_pricelist_corrupted_error.xls",
                                {"Трубы ВГП", "Трубы эл.св", "Трубы профильные", "УГОЛОК", "ШВЕЛЛЕР", "ЛИСТ", "КВАДРАТ",
                                 "КРУГ,АРМАТУРА", "ПОЛОСА"},
                                179}),
    [](const auto& info) {
        // googletest accepts letters, digits and underscores in a parameter's name and wants each
        // name once: "xlwt_book.xls" becomes "xlwt_book_xls". Two files that differ just in
        // punctuation would clash.
        std::string n = info.param.name;
        // The cast keeps bytes above 127 from reaching isalnum as negative values, which would be
        // undefined.
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(RealFileRecordsTest, LongSharedStringsComeWholeAcrossContinueRecords) {
    // Written by xlwt, LibreOffice and Gnumeric: a 16-bit string of 9001
    // characters and an 8-bit one of 9010, each longer than one record;
    // LibreOffice's strings longer than Excel allows.
    struct Case {
        const char* file;
        // Serves as the search key as well, counted in characters and not bytes.
        size_t length;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"xlwt_book.xls", 9001, "Жабвгдежзий", "абвгдежзий"},
        {"xlwt_book.xls", 9010, "Start-0123", "456789-end"},
        {"lo_book.xls", 9001, "Жабвгдежзий", "абвгдежзий"},
        {"lo_book.xls", 9010, "Start-0123", "456789-end"},
        {"gnumeric_book.xls", 9001, "Жабвгдежзий", "абвгдежзий"},
        {"gnumeric_book.xls", 9010, "Start-0123", "456789-end"},
        {"biff8_writer_libreoffice_32770char_string_46368.xls", 32770, "", ""},
    };
    for (const Case& c : cases) {
        TCFile file(cfCreateFromFile, DataPath(c.file));
        Walk w = WalkRecords(WorkbookOf(file));
        const TSSTString* found = nullptr;
        // Keeps the last string of that length; the start and end compared below confirm that it
        // is the right one. The pointer stays valid because w.sst is not changed any more.
        for (const auto& s : w.sst)
            if (s.Text.Length() == c.length) found = &s;
        ASSERT_NE(found, nullptr) << c.file << " " << c.length;
        std::string text = found->Text.DecodedUtf8(kDefaultCodePage);
        // Sizes here are UTF-8 bytes: the 11 Cyrillic letters of the start take 22 bytes.
        // Comparing both ends shows that the join across records neither lost nor shifted the text
        // there.
        EXPECT_EQ(text.substr(0, std::string(c.start).size()), c.start) << c.file;
        EXPECT_EQ(text.substr(text.size() - std::string(c.end).size()), c.end) << c.file;
    }

    TCFile boundary(cfCreateFromFile, DataPath("biff8_sst_continue_boundary_sst_continue.xls"));
    Walk w = WalkRecords(WorkbookOf(boundary));
    // Ends the test on a mismatch, because the next line reads index 135, the last of 136.
    ASSERT_EQ(w.sst.size(), 136u);
    EXPECT_EQ(w.sst[135].Text.DecodedUtf8(kDefaultCodePage), "New CONTINUE block");

    // Excel's split strings switch from 16-bit to 8-bit at the CONTINUE; the
    // text stays whole and readable (Cyrillic before, Latin-1 after).
    TCFile flip(cfCreateFromFile, DataPath("biff8_cyrillic_kazakh_sst_split_flip_styles-3563.xls"));
    w = WalkRecords(WorkbookOf(flip));
    for (const auto& s : w.sst) {
        // A string cut short at the change of width would hold fewer characters than Cch.
        EXPECT_EQ(int(s.Text.Length()), s.Cch);
        EXPECT_EQ(s.Text.DecodedUtf8(kDefaultCodePage).find("\xEF\xBF\xBD"), std::string::npos);  // no U+FFFD
    }
}

TEST(RealFileRecordsTest, Rc4WorkbooksDecryptWithTheirPasswordOrTheDefaultOne) {
    struct Case {
        const char* file;
        std::u16string password;
        bool opens;
        std::vector<std::string> sheets;
    };
    const Case cases[] = {
        {"enc_rc4_pw-password_cyrillic_sheets_password.xls", u"password", true, {"Лист1", "Лист2", "Лист3"}},
        {"enc_rc4_pw-password_cyrillic_sheets_password.xls", u"", false, {}},
        {"enc_rc4_default-VelvetSweatshop_50833.xls", u"", true, {"Sheet1", "Sheet2", "Sheet3"}},
        {"enc_rc4_default-VelvetSweatshop_mac_issue_385.xls", u"", true, {"Sheet1"}},
        {"enc_rc4_pw-password_trailing_bytes_password_2002_40_972000.xls",
         u"password",
         true,
         {"Sheet1", "Sheet2", "Sheet3"}},
        {"enc_rc4_unknown_password_51832.xls", u"password", false, {}},
    };
    for (const Case& c : cases) {
        TCFile file(cfCreateFromFile, DataPath(c.file));
        Walk w = WalkRecords(WorkbookOf(file), c.password);
        EXPECT_TRUE(w.filepass) << c.file;
        EXPECT_EQ(w.passwordOk, c.opens) << c.file;
        // The walk stopped at the FILEPASS, before the sheet names, so nothing more can be
        // compared.
        if (!c.opens) continue;
        // The names lie behind the FILEPASS, so they come out right when the decryption works.
        EXPECT_EQ(w.sheetNames, c.sheets) << c.file;
        EXPECT_EQ(w.depthAtEnd, 0) << c.file;
        EXPECT_EQ(w.topSubstreams, int(c.sheets.size()) + 1) << c.file;
    }
}

TEST(RealFileRecordsTest, OtherEncryptionsAreRecognisedByTheirFilepass) {
    TCFile xorFile(cfCreateFromFile, DataPath("enc_xor_pw-abc_xor-encryption-abc.xls"));
    EXPECT_EQ(WalkRecords(WorkbookOf(xorFile)).filepassType, 0);
    TCFile cryptoApi(cfCreateFromFile, DataPath("enc_cryptoapi128_pw-freedom_35897-type4.xls"));
    Walk w = WalkRecords(WorkbookOf(cryptoApi));
    EXPECT_EQ(w.filepassType, 1);
    // The same type as the RC4 files; the walk turns back at minor, which leaves this false.
    EXPECT_FALSE(w.passwordOk);
}

TEST(RealFileRecordsTest, CompoundFilesWithoutAWorkbookStreamOpenButHaveNone) {
    for (const char* name : {"biff5_excel95_testEXCEL_95.xls", "gnumeric_biff7.xls",
                             "biff8_in_stream_named_BOOK_capitalized_wbook_stream.xls"}) {
        TCFile file(cfCreateFromFile, DataPath(name));
        EXPECT_EQ(WorkbookOf(file), nullptr) << name;
        // Shows that the directory was read, so the missing stream is not the effect of an empty
        // tree.
        EXPECT_GT(file.Root().Count(), 0) << name;
    }
}

TEST(RealFileRecordsTest, BrokenAndForeignFilesEndInTheCompoundFileError) {
    const std::pair<const char*, TCFileErrorCode> cases[] = {
        {"xlsx_renamed.xls", ECFILE_OPEN_DOCFILE},
        {"notxls_xlsx_renamed_type_excelx.xls", ECFILE_OPEN_DOCFILE},
        {"notxls_text_68_bytes_too_small.xls", ECFILE_OPEN_DOCFILE},
        {"broken_byte_order.xls", ECFILE_OPEN_DOCFILE},
        {"corrupt_cfb_bad_byte_order_mark_pr.4687.excel.badendian.xls", ECFILE_OPEN_DOCFILE},
        {"broken_truncated.xls", ECFILE_OPEN_DOCFILE},
        {"corrupt_truncated_at_100000_bytes_maldives.xls", ECFILE_OPEN_DOCFILE},
        {"corrupt_cfb_fat_loop_oleloop.xls", ECFILE_OPEN_DOCFILE},
        {"corrupt_cfb_without_workbook_xls2csv_ole_ole2_fread_327.xls", ECFILE_OPEN_DOCFILE},
        {"broken_fat_loop.xls", ECFILE_OPEN_STREAM},
        {"broken_sector_twice.xls", ECFILE_OPEN_STREAM},
        {"corrupt_workbook_stream_61300.xls", ECFILE_OPEN_STREAM},
        {"corrupt_fuzz_first_record_not_bof_clusterfuzz-6537773940867072.xls", ECFILE_OPEN_STREAM},
    };
    for (const auto& [name, code] : cases) {
        try {
            // Just the constructor runs inside the try, so damage to a stream's sector chain, too,
            // must come up while the file is opened and not at a later read.
            TCFile file(cfCreateFromFile, DataPath(name));
            // Records the failure and goes on to the next file, where a FAIL would leave the test.
            ADD_FAILURE() << name << " opened";
        } catch (const ECFileError& e) {
            EXPECT_EQ(e.ErrorCode(), code) << name;
        }
    }
}

// ---- The same files through the whole reader into the workbook model ----

struct Opened {
    TXLSFile xls;
    // Opens plain files as well: with no password given the empty one is passed on. A failed open
    // throws out of the constructor, so a test that has an Opened also has a loaded workbook.
    explicit Opened(const char* name, std::string_view password = {}) {
        xls.OpenProtectedFile(DataPath(name), password);
    }
    TSheet& Sheet(int i) { return xls.Workbook().Sheets()[i]; }
};

// Kind and value of a cell as one text, for compact expectations:
// "empty", "bool:1", "number:12.5", "datetime:45351", "text:..." (missing: "none").
std::string Show(TSheet& sheet, uint32_t row, uint32_t col) {
    TCell cell;
    // A cell that is not stored gives "none", which keeps it apart from a stored cell without a
    // value, "empty".
    if (!sheet.Cells().FindCell(row, col, cell)) return "none";
    TCellValueView v = cell.Value();
    // A double needs at most 24 characters in this format, as in -1.7976931348623157e+308, and 17
    // digits tell any two doubles apart.
    char num[64];
    switch (v.kind) {
    case TCellValueKind::Boolean: return v.boolean ? "bool:1" : "bool:0";
    case TCellValueKind::Number: std::snprintf(num, sizeof num, "%.17g", v.number); return std::string("number:") + num;
    case TCellValueKind::DateTime:
        // A date-time is shown as its serial: days before the point, the part of a day behind it,
        // so .5 is noon.
        std::snprintf(num, sizeof num, "%.17g", v.number);
        return std::string("datetime:") + num;
    case TCellValueKind::WideText: return "text:" + std::string(v.text);
    // Bytes in the cell's own code page are decoded first, so that both kinds of text compare with
    // the same UTF-8 literals.
    case TCellValueKind::AnsiText: return "text:" + DecodeAnsi(v.text, v.codePage);
    default: return "empty";
    }
}

struct SheetList {
    const char* file;
    std::vector<std::pair<std::string, bool>> sheets;  // name, visible
};

class RealFileSheetsTest : public ::testing::TestWithParam<SheetList> {};

TEST_P(RealFileSheetsTest, SheetsInFileOrderWithNamesAndVisibility) {
    Opened book(GetParam().file);
    EXPECT_TRUE(book.xls.DataFromFile());
    const TSheets& sheets = book.xls.Workbook().Sheets();
    std::vector<std::pair<std::string, bool>> got;
    // Copied into pairs so that one comparison covers count, order, names and visibility, and a
    // failure prints both lists.
    for (int i = 0; i < sheets.Count(); ++i) got.emplace_back(sheets[i].Name(), sheets[i].Visible());
    EXPECT_EQ(got, GetParam().sheets);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealFileSheetsTest,
    ::testing::Values(
        SheetList{"xlwt_book.xls", {{"Книга продаж", true}, {"Скрытый", false}, {"Sheet3", true}}},
        SheetList{"xlwt_hidden_first.xls", {{"Скрытый лист", false}, {"Видимый", true}}},
        SheetList{"lo_book.xls", {{"Лист1", true}, {"Скрытый", false}, {"Диаграмма", true}}},
        SheetList{"gnumeric_book.xls", {{"Лист1", true}, {"Скрытый", false}, {"Диаграмма", true}}},
        // A very hidden sheet stays visible; a chart sheet is a sheet of its own.
        SheetList{"biff8_hidden_veryhidden_chartsheet_vba_any_sheets.xls",
                  {{"Visible", true}, {"Hidden", false}, {"VeryHidden", true}, {"Chart", true}}},
        SheetList{"biff8_sheet_types_chart_macro_dialog_BlankSheetTypes.xls",
                  {{"Sheet1", true}, {"Chart1", true}, {"Macro1", true}, {"Dialog1", true}}},
        SheetList{"biff8_cyrillic_sheetnames_russian_pricelist_maldives.xls",
                  {{"СОДЕРЖАНИЕ", true}, {"DELUXE 01.08-31.10.11", true}, {"Международный авиаперелет", true}}},
        SheetList{"biff8_cyrillic_kazakh_sst_split_flip_styles-3563.xls", {{"районы ", true}}},
        SheetList{"stream_in_capitals.xls", {{"Книга продаж", true}, {"Скрытый", false}, {"Sheet3", true}}},
        SheetList{"biff8_writer_libreoffice_cyrillic_sheet_issue343.xls", {{"Лист1", true}}},
        SheetList{"corrupt_cfb_cyrillic_pricelist_corrupted_error.xls",
                  {{"Трубы ВГП", true},
                   {"Трубы эл.св", true},
                   {"Трубы профильные", true},
                   {"УГОЛОК", true},
                   {"ШВЕЛЛЕР", true},
                   {"ЛИСТ", true},
                   {"КВАДРАТ", true},
                   {"КРУГ,АРМАТУРА", true},
                   {"ПОЛОСА", true}}}),
    [](const auto& info) {
        std::string n = info.param.file;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(RealFileCellsTest, FormulaResultsDatesAndMergedAreasOfLibreOfficeAndGnumeric) {
    for (const char* file : {"lo_book.xls", "gnumeric_book.xls"}) {
        Opened book(file);
        TSheet& s = book.Sheet(0);
        // Built anew for each file, since the entry for {0, 6} depends on which program wrote it.
        const std::vector<std::pair<std::pair<int, int>, std::string>> cells = {
            {{0, 0}, "text:Текст"},
            {{0, 1}, "number:5"},
            {{0, 2}, "text:Текст и ещё"},  // string result (STRING record)
            {{0, 3}, "bool:1"},            // Boolean result
            {{0, 4}, "empty"},             // error result
            {{0, 5}, "number:12.5"},
            // An empty-string result: LibreOffice writes no STRING record (no
            // value), Gnumeric an empty one (empty text).
            {{0, 6}, std::string(file) == "lo_book.xls" ? "empty" : "text:"},
            {{1, 0}, "datetime:45351"},  // DD.MM.YYYY
            {{1, 1}, "datetime:45351.770833333343"},
            {{1, 2}, "datetime:45291"},  // built-in format
            {{4, 0}, "text:Значение 5"},
        };
        for (const auto& [at, expected] : cells)
            EXPECT_EQ(Show(s, at.first, at.second), expected) << file << " " << at.first << "," << at.second;
        TCell longText;
        ASSERT_TRUE(s.Cells().FindCell(2, 0, longText)) << file;
        // Counts characters: Cyrillic letters take two bytes each in UTF-8, so the byte size would
        // be larger than 9001.
        EXPECT_EQ(CodePointLength(longText.Value().text), 9001u) << file;
        // Two opposite corners of the merged area, rows 2 to 3 and columns 3 to 5; the next line
        // takes the neighbours one column to the right and one row above.
        EXPECT_TRUE(s.IsMergedCell(2, 3) && s.IsMergedCell(3, 5)) << file;
        EXPECT_FALSE(s.IsMergedCell(3, 6) || s.IsMergedCell(1, 3)) << file;
        // Hiding a sheet does not keep its cells from being read.
        EXPECT_EQ(Show(book.Sheet(1), 0, 0), "text:hidden") << file;
    }
}

TEST(RealFileCellsTest, XlwtBookAndItsTwinWithAWrongStringCount) {
    // Both files must give the same cells, so a wrong string count may change nothing.
    for (const char* file : {"xlwt_book.xls", "sst_count_wrong.xls"}) {
        Opened book(file);
        TSheet& s = book.Sheet(0);
        EXPECT_EQ(Show(s, 0, 0), "text:Номер") << file;
        EXPECT_EQ(Show(s, 1, 0), "text:Строка 1: счёт-фактура № 00001") << file;
        EXPECT_EQ(Show(s, 1, 1), "datetime:45293") << file;
        EXPECT_EQ(Show(s, 1, 2), "number:1.25") << file;
        EXPECT_EQ(Show(s, 1, 3), "bool:0") << file;
        EXPECT_EQ(Show(s, 1200, 0), "text:Строка 1200: счёт-фактура № 01200") << file;
        // 0.572916... of a day is 13.75 hours, so the time is 13:45.
        EXPECT_EQ(Show(s, 1201, 1), "datetime:45356.572916666664") << file;
        EXPECT_EQ(Show(s, 1204, 0), "number:123456789") << file;
        EXPECT_EQ(Show(s, 1205, 0), "number:-0.5") << file;
        EXPECT_EQ(Show(s, 1206, 0), "text:Объединено") << file;
        EXPECT_TRUE(s.IsMergedCell(1207, 2)) << file;
        EXPECT_FALSE(s.IsMergedCell(1207, 3)) << file;
    }
}

TEST(RealFileCellsTest, CorpusFilesGiveTheValuesTheirSourcesState) {
    struct Case {
        const char* file;
        int sheet, row, col;
        std::string expected;
    };
    const Case cases[] = {
        {"biff8_sst_continue_boundary_sst_continue.xls", 0, 135, 0, "text:New CONTINUE block"},
        {"biff8_sst_wrong_unique_count_gh548.xls", 0, 9, 2, "text:11th May 2023"},
        {"biff8_cyrillic_formula_string_results_formula_test_sjmachin.xls", 0, 1, 1, "text:МОСКВА Москва"},
        {"biff8_cyrillic_formula_string_results_formula_test_sjmachin.xls", 0, 2, 1, "number:0.14285714285714285"},
        {"biff8_cyrillic_formula_string_results_formula_test_sjmachin.xls", 0, 4, 1, "empty"},  // ="" result
        {"biff8_cyrillic_formula_string_results_formula_test_sjmachin.xls", 0, 5, 1, "bool:1"},
        {"biff8_empty_string_cell_empty-string.xls", 0, 0, 0, "text:"},
        {"biff8_rk_all_variants_RkNumber.xls", 0, 1, 2, "number:10000000"},
        {"biff8_rk_all_variants_RkNumber.xls", 0, 2, 2, "number:1200455"},
        {"biff8_rk_all_variants_RkNumber.xls", 0, 3, 2, "number:0.01"},
        {"biff8_rk_all_variants_RkNumber.xls", 0, 4, 2, "number:12004.549999999999"},
        {"biff8_date1900_1900DateWindowing.xls", 0, 0, 0, "datetime:36526"},
        // 1904 date system: the same day, 2000-01-01
        {"biff8_date1904_1904DateWindowing.xls", 0, 0, 0, "datetime:36526"},
        {"lo_date1904.xls", 0, 1, 0, "datetime:45351"},
        {"enc_rc4_default-VelvetSweatshop_50833.xls", 0, 0, 0, "text:test cell value"},
        // FILEPASS blanked out as a record with id 0: the records behind it still count
        {"enc_cryptoapi128_DECRYPTED_rc4cryptoapi_password_plain.xls", 0, 0, 0, "text:lorem ipsum"},
        {"enc_cryptoapi128_DECRYPTED_rc4cryptoapi_password_plain.xls", 0, 0, 1, "number:3"},
    };
    for (const Case& c : cases) {
        Opened book(c.file);
        // Dates from a file with the 1904 system are expected as serials of the 1900 count:
        // 2000-01-01 is day 35064 when counted from 1904, and adding 1462 makes 36526.
        EXPECT_EQ(Show(book.Sheet(c.sheet), uint32_t(c.row), uint32_t(c.col)), c.expected) << c.file;
    }
    Opened merged("biff8_merged_cells_merge_cells.xls");
    TSheet& s = merged.Sheet(0);
    // The first element names std::pair, and the bare braces after it take that type.
    for (auto [row, col] : {std::pair{0, 1}, {3, 0}, {1, 1}, {3, 3}}) EXPECT_TRUE(s.IsMergedCell(row, col));
    EXPECT_FALSE(s.IsMergedCell(0, 2));
}

TEST(RealFileErrorsTest, EncryptedWorkbooks) {
    Opened user("enc_rc4_pw-password_trailing_bytes_password_2002_40_972000.xls", "password");
    for (int row = 0; row < 4; ++row) EXPECT_EQ(Show(user.Sheet(0), row, 0), "number:" + std::to_string(row + 1));
    EXPECT_EQ(Show(user.Sheet(0), 1, 1), "number:10");
    Opened cyrillic("enc_rc4_pw-password_cyrillic_sheets_password.xls", "password");
    EXPECT_EQ(cyrillic.Sheet(2).Name(), "Лист3");

    // File, password and expected message. The 16-character password is refused for its length,
    // one over the limit of 15, even though the file itself opens with another.
    const std::tuple<const char*, const char*, const char*> failures[] = {
        {"enc_rc4_pw-password_cyrillic_sheets_password.xls", "", "Error: file is protected, and password is invalid!"},
        {"enc_rc4_unknown_password_51832.xls", "", "Error: file is protected, and password is invalid!"},
        {"enc_rc4_pw-password_cyrillic_sheets_password.xls", "1234567890123456",
         "File protection password must have 0-15 characters."},
        {"enc_xor_pw-abc_xor-encryption-abc.xls", "abc",
         "Error: data is protected, and this encryption type not supported."},
        {"enc_cryptoapi128_pw-freedom_35897-type4.xls", "freedom", "Error: strong encryption not supported."},
    };
    for (const auto& [file, password, message] : failures) {
        TXLSFile xls;
        try {
            xls.OpenProtectedFile(DataPath(file), password);
            ADD_FAILURE() << file << " opened";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), message) << file;
            // The pointer form of dynamic_cast gives null for another type instead of throwing, so
            // this holds when the exception is not an EXLSError.
            EXPECT_EQ(dynamic_cast<const EXLSError*>(&e), nullptr) << file;  // plain exceptions
        }
        // A failed open must not leave the object claiming that its data came from a file.
        EXPECT_FALSE(xls.DataFromFile()) << file;
    }
}

TEST(RealFileErrorsTest, FilesThatAreNoBiff8WorkbookEndInTheDocumentedError) {
    const char* kNoStream = "Stream not found: Workbook. File format is not Excel 97 or higher.";
    // A missing file and a damaged container share this text, so it does not tell which of the two
    // happened.
    const char* kNoFile = "Can not open a file (probably it is already opened or does not exist)";
    const std::pair<const char*, const char*> cases[] = {
        {"biff5_excel95_testEXCEL_95.xls", kNoStream},
        {"gnumeric_biff7.xls", kNoStream},
        {"biff8_in_stream_named_BOOK_capitalized_wbook_stream.xls", kNoStream},
        {"xlsx_renamed.xls", kNoFile},
        {"notxls_text_68_bytes_too_small.xls", kNoFile},
        {"broken_byte_order.xls", kNoFile},
        {"broken_truncated.xls", kNoFile},
        {"corrupt_cfb_fat_loop_oleloop.xls", kNoFile},
        {"broken_fat_loop.xls", "Can not open a stream"},
        {"broken_sector_twice.xls", "Can not open a stream"},
        {"no such file.xls", kNoFile},
    };
    for (const auto& [file, message] : cases) {
        TXLSFile xls;
        try {
            xls.OpenFile(DataPath(file));
            ADD_FAILURE() << file << " opened";
        } catch (const EXLSError& e) {
            // A missing Workbook stream is the one failure that may arrive as EXLSError; those of
            // the compound file pass through the reader as ECFileError with their own text.
            EXPECT_EQ(e.ErrorCode(), EXLS_STREAMNOTFOUND) << file;
            EXPECT_STREQ(e.what(), message) << file;
        } catch (const ECFileError& e) {
            EXPECT_STREQ(e.what(), message) << file;
        }
        EXPECT_FALSE(xls.DataFromFile()) << file;
    }
}

}  // namespace
}  // namespace quill
