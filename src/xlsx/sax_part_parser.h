// An event parser over one XML package part, for the parts too large for
// the pull reader's per-node cost (the worksheet): it calls a handler for
// each element start, element end and piece of text of the part, inflated on
// a second thread. The refusals are those of the pull reader
// (xml_part_reader.h): a document type declaration (and with it every entity
// declaration), entity references, nesting deeper than kMaxDepth and
// malformed XML end in EXLSXError naming the file and part.
//
// The part is read first by the quick scanner (quick_xml_scanner.h), which
// takes the plain XML that spreadsheet writers produce; when it meets
// anything else, the handler starts over and libxml2's SAX2 push parser
// reads the part from its start and gives its own messages. (libxml2's SAX2
// parses these parts about twice as fast as its xmlTextReader and 1.5 times
// as fast as expat: bench/xml_sax_compare.cpp.)
//
// Names reach the handler as local names (a prefix or namespace left out),
// so that prefixed writers (x:row) read alike.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "xlsx/zip_package.h"

namespace quill {

class TPartPrefetch;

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
    // Forget every event so far: the part is read again from its start.
    virtual void Restart() = 0;
};

class TSaxPartParser {
public:
    static constexpr int kMaxDepth = 100;

    // Opens the part (raising the package's errors: missing, larger than
    // maxBytes, ...).
    TSaxPartParser(const TZipPackage& package, std::string_view partName, uint64_t maxBytes);
    ~TSaxPartParser();
    TSaxPartParser(const TSaxPartParser&) = delete;
    TSaxPartParser& operator=(const TSaxPartParser&) = delete;

    // Parses the whole part; a handler may raise an exception (EXLSXError
    // through Fail), which ends the parse and leaves here.
    void Parse(TSaxHandler& handler);
    // The two ways alone, each once per parser: the quick scanner (false
    // when it leaves the part to libxml2), and libxml2.
    bool ParseQuick(TSaxHandler& handler);
    void ParseFull(TSaxHandler& handler);

    // The fraction of the part read so far (by the current reading of it).
    double Progress() const;
    const std::string& PartName() const { return FStream->PartName(); }
    [[noreturn]] void Fail(const std::string& reason) const;
    // The same, for a failure at one cell of the part ("B7"): the error keeps
    // the part and the cell as data.
    [[noreturn]] void FailAtCell(const std::string& cell, const std::string& reason) const;

    // For a reading of its own with the quick scanner: the part from its
    // start, inflated on a second thread, and the scanner's depth check.
    std::unique_ptr<TPartPrefetch> StartQuickReading();
    uint64_t DeclaredSize() const;
    // The nesting limit, checked before an element at depth starts.
    void CheckDepth(int depth) const;

private:
    friend struct TSaxCallbacks;
    // A fresh stream of the part after the first reading.
    void Reopen();

    const TZipPackage& FPackage;
    const std::string FPartName;
    const uint64_t FMaxBytes;
    std::unique_ptr<TZipPartStream> FStream;
    bool FRead = false;  // FStream was read
};

}  // namespace quill
