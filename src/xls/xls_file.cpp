// The workbook file facade.
#include "xls/xls_file.h"

#include <sstream>

#include "common/text.h"
#include "common/code_page.h"

namespace quill {

namespace {
char gListSeparator = ';';
}

char ReaderListSeparator() { return gListSeparator; }

TXLSFile::TXLSFile() {
    // The Russian ANSI code page and list separator are the system's here.
    SetCodePage(1251);
    SetListSeparator(';');
}

void TXLSFile::SetCodePage(int codePage) {
    FCodePage = codePage;
    SetWorkbookCodePage(codePage);
}

void TXLSFile::SetListSeparator(char separator) {
    FListSeparator = separator;
    gListSeparator = separator;
}

void TXLSFile::Clear() {
    FWorkbook.Clear();
    FDataFromFile = false;
}

template <class ReadStep>
void TXLSFile::Open(ReadStep read) {
    TXLSReader reader(*this);
    if (OnProgress) reader.SetOnProgress(OnProgress);
    read(reader);
    FDataFromFile = true;
}

void TXLSFile::OpenProtectedFile(const std::string& fileName, std::string_view password) {
    const std::u16string pw = Utf8ToUtf16(password);
    Open([&](TXLSReader& r) { r.ReadFromFile(fileName, pw, FOptions); });
}

void TXLSFile::OpenProtectedStream(std::istream& stream, std::string_view password) {
    const std::u16string pw = Utf8ToUtf16(password);
    Open([&](TXLSReader& r) { r.ReadFromStream(&stream, pw, FOptions); });
}

void TXLSFile::OpenProtectedBytes(std::string_view bytes, std::string_view password) {
    const std::u16string pw = Utf8ToUtf16(password);
    Open([&](TXLSReader& r) { r.ReadFromBytes(bytes, pw, FOptions); });
}

}  // namespace quill
