// A pull reader over one XML part of a package: libxml2's xmlTextReader fed
// in pieces from the zip stream, so no part is ever held whole in memory.
// Hostile XML is refused: a document type declaration (and with it every
// entity declaration), entity references, nesting deeper than kMaxDepth and
// anything libxml2 finds malformed end in EXLSXError naming the file and part.
//
// Element and attribute names are compared by their local names, interned in
// the reader's dictionary, so that prefixed writers (x:row) read alike and a
// name test is one pointer comparison.
#pragma once

#include <libxml/xmlreader.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "xlsx/zip_package.h"

namespace quill {

class TXmlPartReader {
public:
    static constexpr int kMaxDepth = 100;

    explicit TXmlPartReader(TZipPartStream& stream);
    ~TXmlPartReader();
    TXmlPartReader(const TXmlPartReader&) = delete;
    TXmlPartReader& operator=(const TXmlPartReader&) = delete;

    // Moves to the next node; false at the end of the document.
    bool Read();

    bool IsStart() const { return FType == XML_READER_TYPE_ELEMENT; }
    bool IsEnd() const { return FType == XML_READER_TYPE_END_ELEMENT; }
    bool IsText() const {
        return FType == XML_READER_TYPE_TEXT || FType == XML_READER_TYPE_CDATA || FType == XML_READER_TYPE_WHITESPACE ||
               FType == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
    }
    // A start element written as <x/>: no end element follows.
    bool IsEmptyElement() const { return xmlTextReaderIsEmptyElement(FReader) == 1; }
    int Depth() const { return FDepth; }
    // The interned local name of the current element.
    const xmlChar* Name() const { return xmlTextReaderConstLocalName(FReader); }
    // The value of a text node.
    std::string_view Value() const;

    // The interned form of a name, for comparison with Name().
    const xmlChar* Intern(const char* name) { return xmlTextReaderConstString(FReader, BAD_CAST name); }

    // Calls f(interned local name, value) for each attribute of the current
    // element (namespace declarations left out).
    template <class F>
    void ForEachAttribute(F f) {
        if (xmlTextReaderHasAttributes(FReader) != 1) return;
        int more = xmlTextReaderMoveToFirstAttribute(FReader);
        while (more == 1) {
            if (xmlTextReaderIsNamespaceDecl(FReader) != 1) {
                const xmlChar* value = xmlTextReaderConstValue(FReader);
                f(xmlTextReaderConstLocalName(FReader),
                  std::string_view(value ? reinterpret_cast<const char*>(value) : ""));
            }
            more = xmlTextReaderMoveToNextAttribute(FReader);
        }
        xmlTextReaderMoveToElement(FReader);
    }

    // Appends the text inside the current element (its descendants' text
    // too) and leaves the reader on the element's end.
    void ReadElementText(std::string& out);
    // Moves past the current element's end without looking inside.
    void SkipElement();

    const std::string& PartName() const { return FStream.PartName(); }
    // The error keeps the part as data.
    [[noreturn]] void Fail(const std::string& reason) const;

private:
    static int IoRead(void* context, char* buffer, int length);
    static void OnError(void* context, xmlErrorPtr error);
    void ScanProlog(const char* data, size_t size);

    TZipPartStream& FStream;
    xmlTextReaderPtr FReader = nullptr;
    // libxml2 prints some failures (encoding errors) through its generic
    // handler; they are silenced while the part is read, the reader's own
    // error (OnError) tells what went wrong.
    xmlGenericErrorFunc FSavedGenericError = nullptr;
    void* FSavedGenericContext = nullptr;
    int FType = 0;
    int FDepth = 0;
    std::string FError;        // libxml2's first error message
    std::string FStreamError;  // an exception's message caught in IoRead
    // Byte scan of the prolog for "<!DOCTYPE" before libxml2 parses it.
    bool FPrologDone = false;
    uint32_t FPrologTail = 0;
};

}  // namespace quill
