// A declaration file read back as a table: the round trip (book -> XML ->
// table -> XML gives the same file) on the example books and a generated
// book of 10,000 lines, the .xlsx and .csv the table is written as, sections
// 9.1 and format 5.04, and the refusals of hostile XML.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/encoding.h"
#include "conversion/conversion_run.h"
#include "declaration/declaration_table.h"
#include "declaration/table_writers.h"
#include "validation/validation_command.h"
#include "workbook/workbook.h"
#include "xlsx/xlsx_reader.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Drives a declaration through both directions and compares the results. Convert turns a book into
// an XML file, Show reads such a file and writes it as a table file, and the round-trip tests
// chain the two so that the second XML must equal the first byte for byte. This works because the
// entries, the day and the GUID are the same in each conversion. Other tests read the XML straight
// into a TDeclarationTable in memory and use it as the expected content or inspect its rows.
const std::string kData = QUILLBOOK_TEST_DATA "/";
const std::string kExamples = QUILLBOOK_TEST_DATA "/../../examples/";
const std::string kGuid = "6F9619FF-8B86-D011-B42D-00CF4FC964FF";
// The name the conversion gives its file: the codes 7701 and 7702, the seller's ИНН and КПП
// joined, the day and the GUID. Convert passes these same values, so a change there has to be
// repeated here, or it would look for the result under the wrong name.
const std::string kName = "NO_NDS.9_7701_7702_7701234567770101001_20240401_" + kGuid + ".xml";

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps line ends as
// they lie, which the byte comparisons rely on.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class DeclarationTableTest : public testing::Test {
protected:
    // The process id keeps test processes that run side by side apart, and remove_all clears what
    // an earlier process with the same id may have left. Two subfolders are needed because both
    // conversions of a round trip save under the same name, kName.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quill-show-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Converts a book with the example's entries (1С layout, ";") into the
    // folder; returns the saved file's bytes.
    std::string Convert(const std::string& book, const fs::path& out) {
        ConversionEntries entries;
        entries.sellerInn = "7701234567";
        entries.sellerKpp = "770101001";
        entries.mriCode = "7701";
        entries.ifnsCode = "7702";
        entries.numDateDivider = ";";
        entries.targetFolder = out.string();
        entries.sourcePath = book;
        TXMLFields fields;
        RecordingLog log;
        RecordingProgress progress;
        RecordingPrompts prompts;
        // The two callbacks pin the day and the GUID, both parts of the file name. With the real
        // clock or a new GUID, two conversions of one book could not be compared byte for byte.
        RunContext context{log, progress, prompts, {}, [] { return std::string("20240401"); }, [] { return kGuid; }};
        const ConversionResult r = RunConversion(entries, fields, context);
        // The fifth log line is shown as a hint when the run fails; the size check keeps the index
        // valid for a shorter log.
        EXPECT_EQ(r.outcome, ConversionOutcome::Saved) << (log.lines.size() > 4 ? log.lines[4] : "");
        return ReadFile(out / kName);
    }

    // The table of an XML file written as a book.
    TDeclarationSummary Show(const fs::path& xml, const fs::path& book) {
        // Finish is reached only when the whole file was read. If reading throws, the writer is
        // destroyed unfinished, and the test of hostile files expects no table to remain then.
        const auto writer = MakeTableWriter(book.string());
        const TDeclarationSummary summary = ReadDeclarationTable(xml.string(), *writer);
        writer->Finish();
        return summary;
    }

    fs::path dir;
};

TEST_F(DeclarationTableTest, ExampleBooksComeBackAsTheSameFile) {
    for (const char* example : {"sales-book.xlsx", "sales-book.xls"}) {
        SCOPED_TRACE(example);
        // Both examples are saved under the same name, so the files of the previous pass are
        // removed first; otherwise a conversion that wrote nothing could be taken for a success.
        fs::remove(dir / "a" / kName);
        fs::remove(dir / "b" / kName);
        const std::string first = Convert(kExamples + example, dir / "a");
        const TDeclarationSummary summary = Show(dir / "a" / kName, dir / "shown.xlsx");
        EXPECT_EQ(summary.Section, 9);
        EXPECT_EQ(summary.Lines, 20u);
        EXPECT_EQ(Convert((dir / "shown.xlsx").string(), dir / "b"), first);
    }
}

// A section 9 file of n lines with every kind of line the conversion writes:
// individuals, intermediaries, several payment documents, foreign currency,
// corrections, tax-free sales, goods subject to traceability.
std::string GeneratedFile(int n) {
    // Writes an amount in hundredths without needless zeros: 1200 gives "12", 1250 first gives
    // "12.50" and then "12.5", and 1205 gets its padding zero and stays "12.05".
    const auto money = [](long cents) {
        std::string s = std::to_string(cents / 100);
        if (cents % 100) {
            s += '.' + std::string(cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
            if (s.back() == '0') s.pop_back();
        }
        return s;
    };
    // The day stays within 1 to 28, so it exists in whatever month comes with it. For i = 30 the
    // result is 03.07.2024.
    const auto date = [](int i) {
        char b[16];
        std::snprintf(b, sizeof b, "%02d.%02d.2024", 1 + i % 28, 1 + i % 12);
        return std::string(b);
    };
    std::string lines;
    for (int i = 1; i <= n; ++i) {
        const long base = 10000 + (i * 7919L) % 9000000;
        const long tax = i % 3 == 0 ? base / 10 : base / 5;
        std::string line = "<КнПродСтр НомерПор=\"" + std::to_string(i) + "\" НомСчФПрод=\"С-" + std::to_string(i) +
                           "\" ДатаСчФПрод=\"" + date(i) + "\"";
        if (i % 17 == 0) line += " НомИспрСчФ=\"1\" ДатаИспрСчФ=\"" + date(i + 1) + "\"";
        if (i % 13 == 0) line += " ОКВ=\"840\" СтоимПродСФВ=\"" + money(base / 90) + "\"";
        // Either branch closes the start tag with ">", so further attributes must be added above
        // this point and child elements below it. A tax-free line repeats its whole total as the
        // exempt amount and carries no rate, even where i is also divisible by 3.
        if (i % 19 == 0) {
            line += " СтоимПродСФ=\"" + money(base) + "\" СтоимПродОсв=\"" + money(base) + "\">";
        } else {
            const std::string rate = i % 3 == 0 ? "10" : "20";
            line += " СтоимПродСФ=\"" + money(base + tax) + "\" СтоимПродСФ" + rate + "=\"" + money(base) +
                    "\" СумНДССФ" + rate + "=\"" + money(tax) + "\">";
        }
        line += "<КодВидОпер>01</КодВидОпер>";
        // Adding i to 1000000 keeps the last part of the registration number at seven digits for
        // the 10,000 lines used here.
        if (i % 23 == 0)
            line += "<СвРегНом РегНомПросл=\"10702070/150124/" + std::to_string(1000000 + i) +
                    "\" ОКЕИ=\"796\" КолТовПросл=\"" + std::to_string(i % 50 + 1) + "\" СтоимТовПросл=\"" +
                    std::to_string(base / 100) + "\"/><КодВидТовар>8471300000</КодВидТовар>";
        // One payment document is written for each line and a second for every seventh. Their
        // numbers start from 500 and from 90000, so in a book of 10,000 lines the two ranges do
        // not meet.
        line += "<ДокПдтвОпл НомДокПдтвОпл=\"" + std::to_string(500 + i) + "\" ДатаДокПдтвОпл=\"" + date(i) + "\"/>";
        if (i % 7 == 0)
            line += "<ДокПдтвОпл НомДокПдтвОпл=\"" + std::to_string(90000 + i) + "\" ДатаДокПдтвОпл=\"" + date(i + 2) +
                    "\"/>";
        line += i % 5 == 0 ? "<СвПокуп><СведИП ИННФЛ=\"500100732259\"/></СвПокуп>"
                           : "<СвПокуп><СведЮЛ ИННЮЛ=\"7705123456\" КПП=\"770501001\"/></СвПокуп>";
        if (i % 11 == 0) line += "<СвПос><СведЮЛ ИННЮЛ=\"7703456789\" КПП=\"770301001\"/></СвПос>";
        lines += line + "</КнПродСтр>\n";
    }
    // The XML header declares windows-1251, so the joined text is encoded as a whole at the end.
    // The ИдФайл here differs from the one a conversion gives.
    return EncodeWindows1251(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Файл ИдФайл=\"NO_NDS.9_7701_7702_7701234567770101001_"
        "20240401_00000000-0000-4000-8000-000000000000\" ВерсПрог=\"test\" ВерсФорм=\"5.08\"><Документ "
        "Индекс=\"0000090\" НомКорр=\"0\"><КнигаПрод СтПродБезНДС20=\"0\">\n" +
        lines + "</КнигаПрод></Документ></Файл>\n");
}

TEST_F(DeclarationTableTest, GeneratedBookOfTenThousandLinesComesBackAsTheSameFile) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before Show opens it.
    std::ofstream(dir / "generated.xml", std::ios::binary) << GeneratedFile(10000);
    EXPECT_EQ(Show(dir / "generated.xml", dir / "generated.xlsx").Lines, 10000u);
    // The book converts without an error, and its file comes back as itself.
    const std::string first = Convert((dir / "generated.xlsx").string(), dir / "a");
    RecordingLog validation;
    // The round trip alone would also hold for a file that is wrong in the same way twice, so the
    // converted file has to pass validation as well.
    EXPECT_EQ(ValidateXmlFile((dir / "a" / kName).string(), 0, validation), ValidationResult::Valid)
        << testing::PrintToString(validation.lines);
    Show(dir / "a" / kName, dir / "again.xlsx");
    EXPECT_EQ(Convert((dir / "again.xlsx").string(), dir / "b"), first);
    // Every line of the generated file survived: the two tables agree but
    // for the file's own attributes and the totals it did not hold.
    TDeclarationTable generated, converted;
    ReadDeclarationTable((dir / "generated.xml").string(), generated);
    ReadDeclarationTable((dir / "a" / kName).string(), converted);
    // Stops the test when the row counts differ, since the loop below uses one index for both
    // tables.
    ASSERT_EQ(generated.Rows.size(), converted.Rows.size());
    // The bound leaves out the last row, which holds the totals. It is written as r + 1 because
    // size() - 1 would wrap round to a huge value for an empty table.
    for (size_t r = 0; r + 1 < generated.Rows.size(); ++r) {
        if (r < 2) continue;  // ИдФайл, ВерсФорм
        for (size_t c = 0; c < generated.Rows[r].size(); ++c)
            ASSERT_EQ(generated.Rows[r][c].Text, converted.Rows[r][c].Text) << "row " << r << " column " << c;
    }
}

TEST_F(DeclarationTableTest, XlsxHoldsNumbersDatesAndTextAsSuch) {
    Show(kData + "validation/book_508_valid.xml", dir / "book.xlsx");
    TWorkbook book(0);
    LoadXlsxWorkbook((dir / "book.xlsx").string(), book);
    TDeclarationTable table;
    // The same XML that went into the .xlsx is read again into memory; kind, number and text of
    // these cells are what the workbook must give back.
    const TDeclarationSummary summary = ReadDeclarationTable(kData + "validation/book_508_valid.xml", table);
    TCells& cells = book.Sheets()[0].Cells();
    size_t numbers = 0, dates = 0, texts = 0;
    for (size_t r = 0; r < table.Rows.size(); ++r)
        for (size_t c = 0; c < table.Rows[r].size(); ++c) {
            const TTableCell& want = table.Rows[r][c];
            // Passes over empty cells and over the row directly above HeaderRow: with HeaderRow 5
            // the row skipped is 4. The sums on both sides avoid a subtraction on unsigned values.
            if (want.Kind == TTableCell::TKind::Empty || r + 2 == summary.HeaderRow + 1) continue;
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            const TCell got = cells.GetCell(static_cast<uint32_t>(r), static_cast<uint32_t>(c));
            switch (want.Kind) {
            case TTableCell::TKind::Number:
            case TTableCell::TKind::Amount:
                ++numbers;
                EXPECT_EQ(got.Value().kind, TCellValueKind::Number);
                EXPECT_EQ(got.Value().number, want.Number);
                if (want.Kind == TTableCell::TKind::Amount) {
                    // Tests the cell's format as well as its number: an amount must show two
                    // decimals after the comma, so a text ending in "1200,50" passes and "1200,5"
                    // does not.
                    EXPECT_THAT(got.ValueAsString(), testing::MatchesRegex(".*,[0-9][0-9]"));
                }
                break;
            case TTableCell::TKind::Date:
                ++dates;
                EXPECT_EQ(got.Value().kind, TCellValueKind::DateTime);
                EXPECT_EQ(got.ValueAsString(), want.Text);
                break;
            default:
                ++texts;
                EXPECT_EQ(got.Value().kind, TCellValueKind::WideText);
                EXPECT_EQ(got.Value().text, want.Text);
            }
        }
    // Without these counts the loop would also pass on a table that holds no cell of some kind.
    EXPECT_GT(numbers, 0u);
    EXPECT_GT(dates, 0u);
    EXPECT_GT(texts, 0u);
    // The buyer's ИНН and КПП are text, the header numbers merged over two columns.
    EXPECT_TRUE(book.Sheets()[0].IsMergedCell(static_cast<uint32_t>(summary.HeaderRow), 2));
}

TEST_F(DeclarationTableTest, AdditionalSheetAndOlderFormat) {
    TDeclarationTable table;
    const TDeclarationSummary s = ReadDeclarationTable(kData + "validation/additional_504_valid.xml", table);
    EXPECT_EQ(s.Section, 91);
    EXPECT_EQ(s.Version, "5.04");
    // Finds the first row whose first cell is the given name. The pointer leads into table.Rows,
    // so the table must not change while it is used, and a null result has to be ruled out before
    // it is followed.
    const auto row = [&](const std::string& name) -> const std::vector<TTableCell>* {
        for (const auto& r : table.Rows)
            if (r[0].Text == name) return &r;
        return nullptr;
    };
    ASSERT_NE(row("ПризнСвед91"), nullptr);
    ASSERT_NE(row("ИтСтПродКПр18"), nullptr);  // the amended book's totals above the table
    EXPECT_EQ((*row("ИтСтПродКПр18"))[1].Text, "20000");
    EXPECT_EQ(table.Rows[s.HeaderRow][0].Text, "1");
    EXPECT_EQ(table.Rows[s.HeaderRow][4].Text, "3а");
    EXPECT_EQ(table.Rows.back()[11].Text, "Всего");
    // Rows up to and including HeaderRow, then the lines, then one totals row: with HeaderRow 10
    // and 2 lines that makes 11 + 2 + 1 = 14.
    EXPECT_EQ(table.Rows.size(), s.HeaderRow + 1 + s.Lines + 1);
}

TEST_F(DeclarationTableTest, CsvIsTheTableAsText) {
    Show(kData + "validation/book_504_valid.xml", dir / "book.csv");
    const std::string csv = ReadFile(dir / "book.csv");
    // The three bytes are the UTF-8 byte order mark, which must stand before the first field.
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    // CSV cannot merge cells, so a header number that spans two columns is followed by an empty
    // field, as in "3;;3а".
    EXPECT_THAT(
        csv, HasSubstr("\r\n1;2;3;;3а;4;;5;;6;;7;;8;;9;10;;11;;12;13а;13б;14;14а;15;16;17;17а;18;19;20;21;22;23\r\n"));
    EXPECT_THAT(csv, HasSubstr("\r\n2;\"02;28\";16;29.02.2016;"));  // two operation codes in one quoted field
}

TEST_F(DeclarationTableTest, HostileOrBrokenFilesAreRefusedAndLeaveNoTable) {
    std::string manyAttributes = "<Файл";
    // The names a0 to a299 differ because XML forbids repeating an attribute in one element; a
    // repeated name would make the file malformed and not test the limit of 256.
    for (int i = 0; i < 300; ++i) manyAttributes += " a" + std::to_string(i) + "=\"1\"";
    std::ofstream(dir / "attributes.xml", std::ios::binary) << manyAttributes + "/>";
    std::ofstream(dir / "other.xml", std::ios::binary) << "<?xml version=\"1.0\"?><root/>";
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {
        {kData + "validation/entity_expansion.xml", "объявление DTD (DOCTYPE)"},
        {kData + "validation/external_dtd.xml", "объявление DTD (DOCTYPE)"},
        {kData + "validation/malformed.xml", "XML-документ не разобран (строка "},
        {(dir / "attributes.xml").string(), "больше 256 атрибутов"},
        {(dir / "other.xml").string(), "корневой элемент <root>, а не <Файл>"},
        {(dir / "missing.xml").string(), "Невозможно открыть файл"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            Show(c.file, dir / "table.xlsx");
            // ADD_FAILURE lets the loop go on, so one file that is wrongly accepted does not hide
            // the result of the others.
            ADD_FAILURE() << "no error";
        } catch (const EDeclarationReadError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
        }
        EXPECT_FALSE(fs::exists(dir / "table.xlsx"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 4);  // a, b and the two files: no temporary left
    // An extension without a writer is refused when the writer is made, before any declaration is
    // read.
    EXPECT_THROW(MakeTableWriter((dir / "table.ods").string()), ETableWriteError);
}

}  // namespace
}  // namespace quill
