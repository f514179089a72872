// Streaming XML of one package part with the refusals of xml_part_reader.h.
#include "xlsx/xml_part_reader.h"

#include "xlsx/xlsx_error.h"

namespace quill {

namespace {
// Feeds libxml2 from a zip stream and turns whatever goes wrong into EXLSXError. Errors met inside
// libxml2's callbacks are stored as text, and Read throws them once the library has returned.
// ReadElementText and SkipElement loop over Read, so its checks cover them as well. The
// constructor replaces libxml2's generic error handler and the destructor puts the old one back,
// so readers that overlap on a thread must end in reverse order of creation.
void SilentGenericError(void*, const char*, ...) {}
}  // namespace

TXmlPartReader::TXmlPartReader(TZipPartStream& stream) : FStream(stream) {
    FSavedGenericError = xmlGenericError;
    FSavedGenericContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, &SilentGenericError);
    // No network, no DTD loading, no entity substitution; the reader keeps
    // only the node it stands on.
    const int options = XML_PARSE_NONET | XML_PARSE_NOXINCNODE;
    // libxml2 keeps this pointer for IoRead, so the object must stay at its address. With no close
    // callback, the stream remains the caller's and must outlive the reader.
    FReader = xmlReaderForIO(&TXmlPartReader::IoRead, nullptr, this, stream.PartName().c_str(), nullptr, options);
    if (!FReader) {
        // The destructor does not run when a constructor throws, so the handler is restored here.
        xmlSetGenericErrorFunc(FSavedGenericContext, FSavedGenericError);
        Fail("its XML reader cannot be set up");
    }
    xmlTextReaderSetStructuredErrorHandler(FReader, &TXmlPartReader::OnError, this);
}

TXmlPartReader::~TXmlPartReader() {
    if (FReader) xmlFreeTextReader(FReader);
    xmlSetGenericErrorFunc(FSavedGenericContext, FSavedGenericError);
}

// The reason continues a sentence that begins with the part name, as in "has too many cell
// formats".
void TXmlPartReader::Fail(const std::string& reason) const {
    EXLSXError error(FStream.Package().FileName(), "the part \"" + PartName() + "\" " + reason);
    error.Place().Part = PartName();
    throw error;
}

int TXmlPartReader::IoRead(void* context, char* buffer, int length) {
    auto* self = static_cast<TXmlPartReader*>(context);
    // After one failure every further request fails, and the stream is not read again.
    if (!self->FStreamError.empty()) return -1;
    try {
        const size_t got = self->FStream.Read(buffer, length > 0 ? static_cast<size_t>(length) : 0);
        // The scan sees the bytes before libxml2 does; a refusal is stored in FStreamError and
        // ends the input at the next test.
        if (!self->FPrologDone) self->ScanProlog(buffer, got);
        if (!self->FStreamError.empty()) return -1;
        return static_cast<int>(got);
    } catch (const EXLSXError& e) {
        // An exception must not pass through libxml2's C frames, so only its message is kept.
        self->FStreamError = e.Reason();
        return -1;
    } catch (const std::exception& e) {
        self->FStreamError = e.what();
        return -1;
    }
}

void TXmlPartReader::OnError(void* context, xmlErrorPtr error) {
    auto* self = static_cast<TXmlPartReader*>(context);
    // Warnings are dropped and only the first error is kept, as later ones often just follow from
    // it.
    if (!error || error->level < XML_ERR_ERROR || !self->FError.empty()) return;
    std::string message = error->message ? error->message : "malformed XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    self->FError = message + " (line " + std::to_string(error->line) + ")";
}

// Looks at the bytes before the root element for "<!D" (a document type
// declaration), skipping zero bytes so that UTF-16 text is seen as well.
void TXmlPartReader::ScanProlog(const char* data, size_t size) {
    for (size_t i = 0; i < size && !FPrologDone; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b == 0) continue;
        const unsigned last = FPrologTail & 0xFF;
        const unsigned last2 = (FPrologTail >> 8) & 0xFF;
        if (last2 == '<' && last == '!' && b == 'D') {
            FStreamError = "the part \"" + PartName() + "\" declares a document type, which is not allowed";
            return;
        }
        // "<" before a name character opens the root element and ends the scan; "<?" and "<!--" do
        // not match. OR with 0x20 folds the letter case.
        if (last == '<' && (((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == '_' || b == ':' || b >= 0x80)) {
            FPrologDone = true;
            return;
        }
        // The last two non-zero bytes outlive the call, so "<!" ending one buffer and "D" opening
        // the next still match.
        FPrologTail = (FPrologTail << 8 | b) & 0xFFFF;
    }
}

bool TXmlPartReader::Read() {
    const int result = xmlTextReaderRead(FReader);
    if (result == 1) {
        FType = xmlTextReaderNodeType(FReader);
        FDepth = xmlTextReaderDepth(FReader);
        switch (FType) {
        case XML_READER_TYPE_DOCUMENT_TYPE: Fail("declares a document type, which is not allowed");
        case XML_READER_TYPE_ENTITY_REFERENCE:
        case XML_READER_TYPE_ENTITY: Fail("refers to an entity, which is not allowed");
        default: break;
        }
        if (FDepth > kMaxDepth) Fail("nests its XML more than " + std::to_string(kMaxDepth) + " levels deep");
        return true;
    }
    // Tested first, because a failed IoRead may also surface as a parser error that hides the real
    // cause.
    if (!FStreamError.empty()) throw EXLSXError(FStream.Package().FileName(), FStreamError);
    // An error stored by OnError fails the part even if libxml2 reports a normal end.
    if (result < 0 || !FError.empty())
        Fail("is not well-formed XML: " + (FError.empty() ? std::string("unreadable") : FError));
    // Makes IsStart, IsEnd and IsText false after the end.
    FType = 0;
    return false;
}

// The view points into the reader's memory, so copy it before the next Read.
std::string_view TXmlPartReader::Value() const {
    const xmlChar* value = xmlTextReaderConstValue(FReader);
    return value ? std::string_view(reinterpret_cast<const char*>(value)) : std::string_view();
}

void TXmlPartReader::ReadElementText(std::string& out) {
    if (!IsStart() || IsEmptyElement()) return;
    const int depth = FDepth;
    while (Read()) {
        // An end element has the depth of its start, so a nested element of the same name, being
        // deeper, does not stop the loop.
        if (IsEnd() && FDepth == depth) return;
        if (IsText()) out.append(Value());
    }
    Fail("ends inside an element");
}

// Leaves the reader on the end element, or where it stood if the element is empty.
void TXmlPartReader::SkipElement() {
    if (!IsStart() || IsEmptyElement()) return;
    const int depth = FDepth;
    while (Read())
        if (IsEnd() && FDepth == depth) return;
    Fail("ends inside an element");
}

}  // namespace quill
