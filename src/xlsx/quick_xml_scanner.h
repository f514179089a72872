// A quick scanner for the plain XML that spreadsheet writers produce: UTF-8,
// ASCII names, the five predefined entities and character references, no
// document type, comments, processing instructions or CDATA sections. It
// calls a SAX handler exactly as libxml2's SAX2 parser would (local names,
// namespace declarations left out, references resolved), several times
// faster.
//
// It checks well-formedness itself and gives up ("unsure") on anything
// outside that plain form or not well-formed: a CR, a tab or line feed in an
// attribute value, a BOM, another encoding, an undeclared prefix, two
// attributes of one local name, a tag or name of unusual size, more
// attributes on a tag than TAttributeGuard allows. The caller
// then parses the part again with libxml2, which gives the exact message of
// a malformed part or reads the unusual one. So whatever it accepts, libxml2
// accepts with the same events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx/sax_part_parser.h"

namespace quill {

// What the scanner takes besides that plain form, for other callers than
// the spreadsheet parts; each keeps it exactly what libxml2 makes of it.
struct TQuickXmlOptions {
    // An encoding the declaration may name besides UTF-8 (in lower case),
    // the bytes fed having been converted from it to UTF-8 by the caller.
    std::string_view ConvertedFrom;
    // Names of Cyrillic letters (U+0400 to U+04FF) as well as ASCII ones.
    bool CyrillicNames = false;
    // Line breaks in text as CR LF or a lone CR, handed over as LF.
    bool CarriageReturns = false;
    // Unsure at a namespace declaration or a prefixed name: the handler
    // takes every name as having no namespace.
    bool NoNamespaces = false;
};

class TQuickXmlScanner {
public:
    // tooDeep is called before an element starts deeper than maxDepth (the
    // document element at 0); it may throw to end the scan.
    TQuickXmlScanner(TSaxHandler& handler, int maxDepth, std::function<void()> tooDeep,
                     TQuickXmlOptions options = {});

    // The next bytes of the document, in order. False once it is unsure; an
    // exception of the handler passes through.
    bool Feed(std::string_view bytes);
    // The end of the document: false unless all of it was well-formed.
    bool Finish();
    // Between two pieces of the document, sure so far: every byte fed was
    // taken, and the elements open are the qualified names `OpenNames`, the
    // last one innermost.
    bool AtRest() const { return !FUnsure && FCarry.empty(); }
    std::string_view OpenNames() const { return FNames; }
    size_t Depth() const { return FOpen.size(); }

private:
    struct TOpen {
        uint32_t NameOffset, NameSize;  // the qualified name in FNames
        uint32_t LocalOffset;           // where its local part starts there
        uint32_t Namespaces;            // FPrefixes' size before its declarations
    };
    struct TAttr {
        std::string_view QName;
        std::string_view Local;
        size_t Prefix;  // length of the prefix, 0 for none
        std::string_view Value;
        size_t Store;   // the value's decoded text in FValues when it held references
        bool Declaration;  // xmlns or xmlns:prefix
    };

    // Each returns the bytes taken from [p, end), or npos when unsure; 0 when
    // the piece is not complete before end (and more may come).
    size_t Scan(const char* p, const char* end, bool last);
    size_t Text(const char* p, const char* end, bool last);
    size_t StartTag(const char* p, const char* end);
    size_t EndTag(const char* p, const char* end);
    size_t Declaration(const char* p, const char* end);
    bool Declared(std::string_view prefix) const;

    TSaxHandler& FHandler;
    const int FMaxDepth;
    const TQuickXmlOptions FOptions;
    std::function<void()> FTooDeep;
    std::string FCarry;  // the unfinished piece of the bytes fed so far
    bool FUnsure = false;
    bool FStarted = false;   // some byte of the document was seen
    bool FRootDone = false;  // the document element has ended
    size_t FTextRun = 0;     // bytes of text since the last tag
    std::vector<TOpen> FOpen;
    std::string FNames;                     // qualified names of the open elements
    std::vector<std::string> FPrefixes;     // namespace prefixes declared in scope
    std::vector<TAttr> FAttrs;
    std::vector<std::string> FValues;       // decoded attribute values
    std::vector<TSaxAttribute> FOut;
    std::string FPiece;                     // text with its references decoded
};

}  // namespace quill
