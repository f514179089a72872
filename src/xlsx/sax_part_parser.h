// An event parser over one XML package part, for the parts too large for
// the pull reader's per-node cost (the worksheet): libxml2's SAX2 push
// parser, fed by a second thread that inflates the part, calls a handler for
// each element start, element end and piece of text. The refusals are those of the pull reader
// (xml_part_reader.h): a document type declaration (and with it every entity
// declaration), entity references, nesting deeper than kMaxDepth and
// malformed XML end in EXLSXError naming the file and part.
//
// Names reach the handler as local names (a prefix or namespace left out),
// so that prefixed writers (x:row) read alike. (libxml2's SAX2 parses these
// parts about twice as fast as its xmlTextReader and 1.5 times as fast as
// expat: bench/xml_sax_compare.cpp.)
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "xlsx/zip_package.h"

namespace quill {

// One attribute of an element start: its local name and value.
struct TSaxAttribute {
    std::string_view Name;
    std::string_view Value;
};

class TSaxHandler {
public:
    virtual ~TSaxHandler() = default;
    // depth: 0 for the document element. attributes ends with an empty name.
    virtual void OnStart(std::string_view name, int depth, const TSaxAttribute* attributes) = 0;
    virtual void OnEnd(std::string_view name, int depth) = 0;
    // Character data (also of CDATA sections), in pieces of any size.
    virtual void OnText(std::string_view text) = 0;
};

class TSaxPartParser {
public:
    static constexpr int kMaxDepth = 100;

    explicit TSaxPartParser(TZipPartStream& stream);
    TSaxPartParser(const TSaxPartParser&) = delete;
    TSaxPartParser& operator=(const TSaxPartParser&) = delete;

    // Parses the whole part; a handler may raise an exception (EXLSXError
    // through Fail), which ends the parse and leaves here.
    void Parse(TSaxHandler& handler);

    const std::string& PartName() const { return FStream.PartName(); }
    [[noreturn]] void Fail(const std::string& reason) const;
    // The same, for a failure at one cell of the part ("B7"): the error keeps
    // the part and the cell as data.
    [[noreturn]] void FailAtCell(const std::string& cell, const std::string& reason) const;

private:
    friend struct TSaxCallbacks;
    TZipPartStream& FStream;
};

}  // namespace quill
