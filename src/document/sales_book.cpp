// The document frame: construction of the header, saving and release.
#include "document/sales_book.h"

#include <cstring>
#include <filesystem>
#include <sstream>

#include "common/platform.h"
#include "common/run_context.h"
#include "common/text.h"
#include "common/version.h"
#include "document/format_versions.h"

namespace quill {

namespace {

// Builds one declaration document in memory, takes finished line elements into its book element
// and writes the result as a file. Create sets up the header and must come first, since the book
// element is reached through Document. Lines then arrive either from this document's own writer or
// as blocks taken from another document, and both end up in the book element. Save writes
// everything at the end, unless BeginSave has already opened the output and let the lines flow
// into it; FSaving marks that state, and Save then adds only the remainder.
std::string_view BookName(int aDataType) { return WrittenFormat().Section(aDataType).bookElement; }

}  // namespace

struct TXMLSalesBook::Saving {
    std::unique_ptr<platform::AtomicFile> file;
    XmlElement* book = nullptr;  // whose lines go to the file as they come
    // Kept so that FinishSaving can compare it with the head as it stands after the lines; bytes
    // already in the file cannot be revised.
    std::string head;            // the bytes before them, as written
};

TXMLSalesBook::TXMLSalesBook(MessageLog& aLog, Prompts& aPrompts) : FLog(aLog), FPrompts(aPrompts) {}

// Defaulted here rather than in the header because the unique_ptr to Saving needs the complete
// type to delete it.
TXMLSalesBook::~TXMLSalesBook() = default;

// Only the last extension goes, so "/out/NO_NDS.9_1.xml" gives "NO_NDS.9_1". A name whose only dot
// comes first, such as ".xml", is kept whole.
std::string FileNameWithoutExtension(std::string_view aPath) {
    size_t slash = aPath.find_last_of('/');
    std::string name = Trim(slash == std::string_view::npos ? aPath : aPath.substr(slash + 1));
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

void TXMLSalesBook::Create(const std::string& aFileName, int32_t aCorrNum, bool aLastActual, int aDataType) {
    FSaving.reset();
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
    // A first declaration (number 0) carries no flag. With number 1 and aLastActual on, the flag
    // is "1" and no book element is added below.
    if (aCorrNum > 0) document.SetAttribute(std::string(section.currentDataFlag), aLastActual ? "1" : "0");
    if (!aLastActual) document.AppendChild(BookName(aDataType));

    FLine = {};
    FLineBook = nullptr;
    FCurNo = "0";
    // While this is off, the "0" above is only a placeholder, and TakeWrittenRows does not pass it
    // on as a row number.
    FRowNumberSet = false;
    FLastActual = aLastActual;
    FCorrNo = aCorrNum;
}

// Child makes the book element when Create left it out. The spill threshold is handed over only
// the first time, so changing it later has no effect on this element.
XmlElement& TXMLSalesBook::BookElement(int aDataType) {
    XmlElement& book = Document->Child("Документ").Child(BookName(aDataType));
    // The lines wait on the output's file system, which must hold them anyway.
    if (!book.SpillsSerializedChildren()) {
        const std::string folder = std::filesystem::path(FileName).parent_path().string();
        book.SpillSerializedChildren(folder.empty() ? "." : folder, FSpillThreshold);
    }
    return book;
}

void TXMLSalesBook::FinishCurrentLine() {
    if (!FLine.Started() || !FLineBook) return;
    FLineBook->AppendSerializedChild(FLine.Finish(), kLineDepth);
}

TXMLSalesBook::WrittenRows TXMLSalesBook::TakeWrittenRows() {
    WrittenRows rows;
    FinishCurrentLine();
    if (Document) {
        if (XmlElement* book = Document->Child("Документ").FindChild(BookName(FDataType))) {
            // Read before the next line takes the blocks away from the element.
            rows.lineCount = book->SerializedChildCount();
            rows.lines = book->TakeSerializedChildren();
        }
    }
    rows.errors = FErrCount;
    if (FRowNumberSet) rows.curNo = FCurNo;
    // Copied into a string of its own, because FField may be a view into this document's
    // FFieldText.
    rows.field = FField;
    return rows;
}

// Errors, row number and field are merged even when the rows produced no line, so findings about
// rejected rows still count. Calls must follow row order, as the blocks are appended as they come.
void TXMLSalesBook::AppendWrittenRows(WrittenRows aRows) {
    FErrCount += aRows.errors;
    if (!aRows.curNo.empty()) {
        FCurNo = aRows.curNo;
        FRowNumberSet = true;
    }
    if (!aRows.field.empty()) SetFieldText(aRows.field);
    if (aRows.lineCount == 0 || !Document) return;
    // This document's own open line precedes the appended rows, so it has to reach the book
    // element first.
    FinishCurrentLine();
    BookElement(FDataType).AppendSerializedChildren(std::move(aRows.lines), aRows.lineCount);
}

std::string TXMLSalesBook::SaveToString() {
    std::ostringstream out;
    Write(out);
    return out.str();
}

void TXMLSalesBook::Write(std::ostream& aOut) {
    // Lines already streamed to the begun file are no longer held, so the document could not be
    // written whole. SaveToString raises the same way.
    if (FSaving) throw std::logic_error("TXMLSalesBook::Write: the save has begun");
    FinishCurrentLine();
    aOut << kXmlDeclaration << kXmlLineBreak;
    if (Document) Document->Write(aOut, 0);
    aOut << kXmlLineBreak;
}

void TXMLSalesBook::Save(const std::stop_token& stop) {
    const auto fail = [&](const std::string& what, int err) {
        EXMLSaveError error("Не удалось записать файл \"" + FileName + "\": " + what +
                            (err ? std::string(" (") + std::strerror(err) + ")" : std::string()));
        error.SetFileIfUnknown(FileName);
        throw error;
    };
    if (!Document) fail("документ не создан", 0);
    // The file appears under its name only once complete; a failure or a
    // cancel leaves nothing behind.
    try {
        // A begun save keeps the file and stop token given to BeginSave; the token passed here
        // serves only a file made below. A false answer falls through to writing the whole
        // document.
        if (FSaving && FinishSaving()) return;
        platform::AtomicFile file(FileName, stop);
        Write(file.Out());
        file.Commit();
    } catch (const platform::WriteStopped&) {
        throw RunCancelled{};
    } catch (const platform::FileError& e) {
        fail(e.Step(), e.Error());
    }
}

bool TXMLSalesBook::BeginSave(const std::stop_token& stop) {
    // In current-data mode there are no lines to stream, and a line already started would have
    // come before the stream was set.
    if (!Document || FSaving || CurrentDataMode() || FLine.Started()) return false;
    XmlElement* book = Document->Child("Документ").FindChild(BookName(FDataType));
    if (!book || book->SerializedChildCount() > 0) return false;
    auto saving = std::make_unique<Saving>();
    try {
        saving->file = std::make_unique<platform::AtomicFile>(FileName, stop);
    } catch (const platform::FileError&) {
        return false;
    }
    // A named temporary file would be seen, and left by a killed process,
    // for the whole conversion rather than the save alone.
    if (saving->file->FileKind() != platform::AtomicFile::Kind::Unnamed) return false;
    std::string tail;
    Document->SplitAround(*book, 0, saving->head, tail);
    std::ostream& out = saving->file->Out();
    out << kXmlDeclaration << kXmlLineBreak;
    out.write(saving->head.data(), static_cast<std::streamsize>(saving->head.size()));
    // Refused when lines have already spilled. FSaving is still unset here, so returning drops the
    // temporary file and a later Save starts afresh.
    if (!book->StreamSerializedChildren(out)) return false;
    saving->book = book;
    FSaving = std::move(saving);
    return true;
}

bool TXMLSalesBook::FinishSaving() {
    // Moved out first, so that Write accepts the fallback in Save and the temporary file is
    // released on every way out.
    const std::unique_ptr<Saving> saving = std::move(FSaving);
    // Must run while the book still streams, so that the last line is counted and written before
    // the tail.
    FinishCurrentLine();
    XmlElement& book = *saving->book;
    std::string head, tail;
    Document->SplitAround(book, 0, head, tail);
    // A book without lines is an empty-element tag, which the head does not
    // end in; neither may anything before the lines have changed.
    if (head != saving->head || (book.SerializedChildCount() == 0 && book.Children().empty())) {
        // The stream belongs to the file that is about to go, so the book has to let go of it
        // first. With nothing streamed, its lines are all still held and can be written again.
        book.StopStreamingSerializedChildren();
        if (book.StreamedBytes() == 0) return false;  // the temporary file goes, the whole document is written
        throw platform::FileError("внутренняя ошибка: начало файла изменилось после начала записи", 0);
    }
    // Flushes the last, partly filled block; the tail with the closing tags may only follow it.
    book.EndStreamingSerializedChildren();
    std::ostream& out = saving->file->Out();
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    out << kXmlLineBreak;
    saving->file->Commit();
    return true;
}

void TXMLSalesBook::Destroy() {
    // Goes before Document, since the begun save points at the book element inside it.
    FSaving.reset();
    FLine = {};
    FLineBook = nullptr;
    Document.reset();
}

void TXMLSalesBook::SetFormatSettings(const LocaleFormatSettings& aSettings) {
    FSettings = std::make_unique<LocaleFormatSettings>(aSettings);
}

const LocaleFormatSettings& TXMLSalesBook::Settings() const { return FSettings ? *FSettings : DefaultFormatSettings(); }

}  // namespace quill
