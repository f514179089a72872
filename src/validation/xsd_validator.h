// TXSDValidator: checks one XML document against XSD schemas grouped by their
// target namespace, over libxml2, and keeps the text of the last failure.
//
// Outside input is not trusted: the parser never reaches the network, never
// substitutes entities and never loads a DTD; a document that declares a DTD
// (DOCTYPE) is refused outright, and a document too large or too deeply
// nested ends in an error. The document is checked as a stream, so memory
// stays near the size of its text however many elements it has.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/core_error.h"

namespace quill {

// A failure of the check itself, not of the checked document: a schema that
// libxml2 does not accept, a file that cannot be read.
class EXSDError : public ECoreError {
public:
    using ECoreError::ECoreError;
};

class TXSDValidator {
public:
    // Largest document text loaded (bytes); larger input is refused.
    static constexpr std::size_t kDefaultMaxDocumentSize = std::size_t{1} << 30;
    // Schema errors kept in Error(); the rest are only counted.
    static constexpr std::size_t kMaxReportedErrors = 100;

    TXSDValidator();
    virtual ~TXSDValidator();
    TXSDValidator(const TXSDValidator&) = delete;
    TXSDValidator& operator=(const TXSDValidator&) = delete;

    // Adds the schema stored in a file / given as the bytes of an XSD
    // document (encoded as its declaration says). A schema that is not
    // well-formed answers false with the reason in Error() and leaves the
    // collection as it was; a well-formed schema that libxml2 refuses throws
    // EXSDError. A schema replaces an earlier one of the same target namespace.
    bool AddXsdFile(const std::string& filename);
    bool AddXsd(std::string_view xsdtxt);

    // Loads the document from a file / from its bytes without validating it.
    // Answers false with the reason in Error() when it cannot be read, is not
    // well-formed, declares a DTD, or is too large or too deeply nested.
    bool ParseXmlFile(const std::string& filename);
    bool ParseXml(std::string xmltxt);
    // Loads the document reading only up to its document element (its
    // attributes for DocumentElementAttribute; a DTD is refused as above).
    // Valid then checks the rest for well-formedness in its one pass over
    // the text and answers a malformed document exactly as ParseXml would
    // have: the document is parsed once instead of twice. (The document
    // element's attributes are known even when the text after it turns
    // out malformed.)
    bool ParseXmlHead(std::string xmltxt);

    // Validates the loaded document against the schema of its document
    // element's namespace. False with the reasons in Error(): every schema
    // error up to kMaxReportedErrors, one per line, each with its line number.
    // Without a loaded document it answers false and leaves Error() as the
    // load left it.
    bool Valid();

    // A document is loaded, and no check has found it malformed, too deep
    // or declaring a DTD (after ParseXmlHead, Valid may still find so).
    bool Loaded() const { return document_ != nullptr; }

    // The text of the last failure; a later success does not clear it.
    const std::string& Error() const { return ERROR_STR; }

    // An attribute (without namespace) of the loaded document's element, or
    // nothing when there is no such attribute or no document.
    std::optional<std::string> DocumentElementAttribute(std::string_view name) const;

    void SetMaxDocumentSize(std::size_t bytes) { maxDocumentSize_ = bytes; }

private:
    struct Schema;
    struct Document;

    bool LoadSchema(std::string_view text, const std::string& url);
    bool Load(std::string xmltxt, bool headOnly);

    std::vector<std::unique_ptr<Schema>> schemas_;
    std::unique_ptr<Document> document_;
    std::size_t maxDocumentSize_ = kDefaultMaxDocumentSize;
    std::string ERROR_STR;
};

// Reads a whole file of at most maxSize bytes. Throws EXSDError when the file
// cannot be opened or read, or is larger.
std::string ReadXmlFileBytes(const std::string& filename, std::size_t maxSize);

}  // namespace quill
