// The document frame: construction of the header, saving and release.
#include "document/sales_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/text.h"
#include "common/version.h"
#include "document/format_versions.h"

namespace quill {

namespace {

std::string BookName(int aDataType) { return std::string(WrittenFormat().Section(aDataType).bookElement); }

}  // namespace

TXMLSalesBook::TXMLSalesBook(MessageLog& aLog, Prompts& aPrompts) : FLog(aLog), FPrompts(aPrompts) {}

TXMLSalesBook::~TXMLSalesBook() = default;

std::string FileNameWithoutExtension(std::string_view aPath) {
    size_t slash = aPath.find_last_of('/');
    std::string name = Trim(slash == std::string_view::npos ? aPath : aPath.substr(slash + 1));
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

void TXMLSalesBook::Create(const std::string& aFileName, int32_t aCorrNum, bool aLastActual, int aDataType) {
    FileName = aFileName;
    FFormWithErrors = false;
    FErrCount = 0;
    FDataType = aDataType;

    Document = std::make_unique<XmlElement>("Файл");
    // A file name is taken as it is; a control character in it cannot go
    // into the file, so it becomes a space.
    Document->SetAttribute("ИдФайл", ReplaceXmlIllegalChars(FileNameWithoutExtension(aFileName)));
    Document->SetAttribute("ВерсПрог", std::string("Quillbook, версия ") + ProgramVersionText());
    const FormatVersion& format = WrittenFormat();
    const SectionFormat& section = format.Section(aDataType);
    Document->SetAttribute("ВерсФорм", std::string(format.version));

    XmlElement& document = Document->Child("Документ");
    document.SetAttribute("Индекс", std::string(section.index));
    document.SetAttribute("НомКорр", std::to_string(aCorrNum));
    if (aCorrNum > 0) document.SetAttribute(std::string(section.currentDataFlag), aLastActual ? "1" : "0");
    if (!aLastActual) document.AppendChild(BookName(aDataType));

    FCurrentInvoice = nullptr;
    FCurNo = "0";
    FLastActual = aLastActual;
    FCorrNo = aCorrNum;
}

XmlElement& TXMLSalesBook::BookElement(int aDataType) {
    return Document->Child("Документ").Child(BookName(aDataType));
}

void TXMLSalesBook::FinishCurrentLine() {
    if (!FCurrentInvoice || !Document) return;
    // The line is the last tree child of its book element (the only one: the
    // ones before it were serialized when it was started).
    for (const SectionFormat* section : {&WrittenFormat().book, &WrittenFormat().additional}) {
        XmlElement* book = Document->Child("Документ").FindChild(section->bookElement);
        if (book && book->SerializeTreeChild(FCurrentInvoice, 3)) break;
    }
    FCurrentInvoice = nullptr;
}

std::string TXMLSalesBook::SaveToString() const {
    std::ostringstream out;
    Write(out);
    return out.str();
}

void TXMLSalesBook::Write(std::ostream& aOut) const {
    aOut << kXmlDeclaration << kXmlLineBreak;
    if (Document) Document->Write(aOut, 0);
    aOut << kXmlLineBreak;
}

void TXMLSalesBook::Save() {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& what, int err) {
        throw EXMLSaveError("Не удалось записать файл \"" + FileName + "\": " + what +
                            (err ? std::string(" (") + std::strerror(err) + ")" : std::string()));
    };
    if (!Document) fail("документ не создан", 0);

    // The file is written beside the target under a unique name and renamed
    // into place once complete, so the target is either the old file or the
    // whole new one.
    const fs::path target(FileName);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) fail("невозможно создать временный файл в папке \"" + dir.string() + "\"", errno);
    const std::string tmpPath = pattern;
    // mkstemp makes the file readable by its owner only; a new file gets the
    // usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);

    auto failRemoving = [&](const std::string& what, int err) {
        ::unlink(tmpPath.c_str());
        fail(what, err);
    };
    {
        std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
        if (out) Write(out);
        out.flush();
        if (!out) failRemoving("ошибка записи", errno);
    }
    fd = ::open(tmpPath.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        failRemoving("ошибка записи", err);
    }
    ::close(fd);
    if (::rename(tmpPath.c_str(), FileName.c_str()) != 0) failRemoving("не удалось заменить файл", errno);
}

void TXMLSalesBook::Destroy() {
    FCurrentInvoice = nullptr;
    Document.reset();
}

void TXMLSalesBook::SetFormatSettings(const LocaleFormatSettings& aSettings) {
    FSettings = std::make_unique<LocaleFormatSettings>(aSettings);
}

const LocaleFormatSettings& TXMLSalesBook::Settings() const {
    return FSettings ? *FSettings : DefaultFormatSettings();
}

}  // namespace quill
