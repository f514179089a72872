// Document frame: file identity, header elements, text form, saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/encoding.h"
#include "document/sales_book.h"

namespace quill {
namespace {

// Checks what surrounds the lines of a book: the file identity cut out of a path, and the header
// that Create builds from the correction number, the flag and the data type. Members are
// initialised in the order they are declared, so log and prompts must stay above the book built
// from them. Text decodes the saved windows-1251 bytes, which lets the tests compare plain
// strings.
class Frame : public ::testing::Test {
protected:
    RecordingLog log;
    RecordingPrompts prompts;
    TXMLSalesBook book{log, prompts};

    std::string Text() { return DecodeWindows1251(book.SaveToString()); }
};

TEST(FileNameWithoutExtensionTest, Cases) {
    // Only the last extension goes, so the dot in "NO_NDS.9" stays. A leading dot starts a name
    // and not an extension, a dot in a folder's name does not count, and blanks around the name
    // are trimmed.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/out/NO_NDS.9_7701_7701_7701234567770101001_20240101_ABC.xml",
         "NO_NDS.9_7701_7701_7701234567770101001_20240101_ABC"},
        {"NO_NDS.91_x.xml", "NO_NDS.91_x"},
        {"/a/b/noext", "noext"},
        {"/a/b/.xml", ".xml"},
        {"/a/b/  name.xml ", "name"},
        {"dir.d/file", "file"},
        {"", ""},
    };
    for (const auto& [path, id] : cases) EXPECT_EQ(FileNameWithoutExtension(path), id) << path;
}

TEST_F(Frame, HeaderOfEachCorrectionAndDataType) {
    struct Case {
        int32_t corr;
        bool lastActual;
        int dataType;
        const char* expected;
    };
    // The ПризнСвед attribute appears once the correction number is above 0, while the flag
    // removes the book element even for number 0. Data types 1 and 5 both give index 0000091.
    const Case cases[] = {
        {0, false, 0, "<Документ Индекс=\"0000090\" НомКорр=\"0\">\r\n    <КнигаПрод/>\r\n  </Документ>"},
        {2, false, 0,
         "<Документ Индекс=\"0000090\" НомКорр=\"2\" ПризнСвед9=\"0\">\r\n    <КнигаПрод/>\r\n  </Документ>"},
        {2, true, 0, "<Документ Индекс=\"0000090\" НомКорр=\"2\" ПризнСвед9=\"1\"/>"},
        {0, true, 0, "<Документ Индекс=\"0000090\" НомКорр=\"0\"/>"},
        {1, false, 1,
         "<Документ Индекс=\"0000091\" НомКорр=\"1\" ПризнСвед91=\"0\">\r\n    <КнигаПродДЛ/>\r\n  </Документ>"},
        {3, true, 5, "<Документ Индекс=\"0000091\" НомКорр=\"3\" ПризнСвед91=\"1\"/>"},
    };
    for (const Case& c : cases) {
        // One book object serves all the cases, so Create must also replace the document of the
        // case before.
        book.Create("/x/NO_NDS.9_1.xml", c.corr, c.lastActual, c.dataType);
        const std::string expected =
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
            "<Файл ИдФайл=\"NO_NDS.9_1\" ВерсПрог=\"Quillbook, версия 3.1.0.0\" ВерсФорм=\"5.08\">\r\n  " +
            std::string(c.expected) + "\r\n</Файл>\r\n";
        EXPECT_EQ(Text(), expected) << c.corr << c.lastActual << c.dataType;
    }
}

}  // namespace
}  // namespace quill
