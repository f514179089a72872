// The workbook file facade.
#include "xls/xls_file.h"

#include <sstream>

#include "common/code_page.h"
#include "common/text.h"

namespace quill {

// The Russian ANSI code page and list separator are the system's here.
TXLSFile::TXLSFile() { SetCodePage(kDefaultCodePage); }

std::string TXLSFile::DefaultPassword() const { return Utf16ToUtf8(FOptions.DefaultPassword); }
void TXLSFile::SetDefaultPassword(std::string_view password) { FOptions.DefaultPassword = Utf8ToUtf16(password); }

// The reader calls this at the start of a read, so DataFromFile is already false if the read then
// fails.
void TXLSFile::Clear() {
    FWorkbook.Clear();
    FDataFromFile = false;
}

// The steps shared by the three ways of opening. A new reader serves each call, so its counters
// and string table do not carry over from an earlier workbook; the options come from FOptions
// inside the callback.
template <class ReadStep>
void TXLSFile::Open(ReadStep read) {
    TXLSReader reader(*this);
    if (OnProgress) reader.SetOnProgress(OnProgress);
    read(reader);
    // Reached only when the read did not throw.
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
