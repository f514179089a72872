// The report writers: exact CSV bytes for the awkward fields, and the three
// forms read back by Python's csv and json modules and by openpyxl.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "conversion/message_report.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// The severity of the first and third records is left at its default, which the reports write as
// "error". The texts hold what the formats must escape: quotation marks, semicolons, a line break,
// a tab and a backslash.
std::vector<MessageRecord> SampleRecords() {
    MessageRecord a;
    a.rowNumberText = "5";
    a.sheet = "Лист1";
    a.cell = "O11";
    a.column = "13б";
    a.field = "Стоимость продаж по СФ в рублях";
    a.attribute = "СтоимПродСФ";
    a.message = "№5: Строка \"1 234,56\" не может быть отформатирована как число; \"пробелы\"";
    MessageRecord b;
    b.severity = MessageSeverity::Warning;
    b.rowNumberText = "=1+1";  // a row number text from the book that looks like a formula
    b.sheet = "Книга; продаж";
    b.cell = "C12:D12";
    b.column = "3";
    b.message = "Предупреждение: две\nстроки\tи \\ обратная черта";
    MessageRecord c;  // a message about no row
    c.message = "В файле не содержится Книга продаж";
    return {a, b, c};
}

TEST(MessageReport, CsvQuotesAndGuardsFields) {
    std::ostringstream out;
    WriteCsvReport(out, SampleRecords());
    const std::string csv = out.str();
    // The file has to begin with the UTF-8 byte order mark. Its three bytes are cut off below so
    // that the first line can be compared as plain text.
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    std::istringstream lines(csv.substr(3));
    std::string line;
    std::getline(lines, line);
    // Reading up to the line feed leaves the "\r" in place, which proves the CR LF line ends. The
    // attribute has no column here; only the JSON form carries it.
    EXPECT_EQ(line, "Вид;№ строки;Лист;Ячейка;Графа;Поле;Сообщение\r");
    std::getline(lines, line);
    EXPECT_EQ(line,
              "error;5;Лист1;O11;13б;Стоимость продаж по СФ в рублях;\"№5: Строка \"\"1 234,56\"\" не может быть "
              "отформатирована как число; \"\"пробелы\"\"\"\r");
    std::getline(lines, line);
    // The apostrophe keeps a spreadsheet from taking the text for a formula. The message has a
    // bare line feed inside its quotation marks, so reading by lines stops in the middle of the
    // field and no "\r" follows.
    EXPECT_EQ(line, "warning;'=1+1;\"Книга; продаж\";C12:D12;3;;\"Предупреждение: две");
}

TEST(MessageReport, JsonLineEscapes) {
    // JSON gets "=1+1" without the apostrophe, and empty fields are written as "" and not left
    // out.
    EXPECT_EQ(JsonLine(SampleRecords()[1]),
              "{\"severity\":\"warning\",\"row\":\"=1+1\",\"sheet\":\"Книга; продаж\",\"cell\":\"C12:D12\","
              "\"column\":\"3\",\"field\":\"\",\"attribute\":\"\",\"message\":\"Предупреждение: "
              "две\\nстроки\\tи \\\\ обратная черта\"}");
    MessageRecord bad;
    bad.message = std::string("a\x01z\xFF");  // a control character and a byte that is not UTF-8
    // The control character turns into a space and the invalid byte into U+FFFD, whose UTF-8 bytes
    // are EF BF BD. Comparing from the message key onwards leaves the other fields out of it.
    EXPECT_EQ(JsonLine(bad).substr(JsonLine(bad).find("\"message\"")), "\"message\":\"a z\xEF\xBF\xBD\"}");
}

// The case of the extension does not matter and only the last one counts: "report.xlsx.txt" ends
// in .txt and falls to CSV.
TEST(MessageReport, FormatByExtension) {
    EXPECT_EQ(ReportFormatOf("out/report.XLSX"), ReportFormat::Xlsx);
    EXPECT_EQ(ReportFormatOf("report.csv"), ReportFormat::Csv);
    EXPECT_EQ(ReportFormatOf("report.xlsx.txt"), ReportFormat::Csv);
}

TEST(MessageReport, ReadBackByOtherReaders) {
    const fs::path dir = fs::temp_directory_path() / ("quill-report-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto records = SampleRecords();
    WriteReportFile((dir / "r.csv").string(), records);
    WriteReportFile((dir / "r.xlsx").string(), records);
    // The JSON lines are written through a stream, as WriteReportFile is used here for the other
    // two forms. The temporary file stream closes with the statement, before the files are
    // counted.
    std::ofstream((dir / "r.jsonl").string()) << [&] {
        std::ostringstream s;
        WriteJsonLinesReport(s, records);
        return s.str();
    }();
    // Only the three reports: nothing left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    // The system interpreter, which has the Debian python3-openpyxl.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string command = python + " " QUILLBOOK_TEST_DATA "/../tools/read_report.py " +
                                (dir / "r.csv").string() + " " + (dir / "r.xlsx").string() + " " +
                                (dir / "r.jsonl").string();
    const int status = std::system(command.c_str());
    // The folder goes before the status is looked at, because GTEST_SKIP leaves the test at once.
    // The script has ended by then, as std::system waits for it.
    fs::remove_all(dir);
    // Exit status 77 means a skipped test; any other status but 0, or an end by a signal, fails
    // it.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "python3-openpyxl missing";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(MessageReport, UnwritableTargetRaisesAndLeavesNothing) {
    EXPECT_THROW(WriteReportFile("/nonexistent-dir/r.csv", SampleRecords()), EReportError);
    EXPECT_THROW(WriteReportFile("/nonexistent-dir/r.xlsx", SampleRecords()), EReportError);
}

}  // namespace
}  // namespace quill
