// A declaration file (VAT sales book, section 9, or its additional sheet,
// section 9.1; format 5.04 or 5.08) read back as the table of the printed
// form: the file's attributes above, the two header rows (captions, and the
// column numbers 1 ... 23 with 13а/13б/14а/17а), one row per line element and
// a "Всего" row with the book's totals. The layout is that of the example
// books: a document's number and date, and a party's ИНН and КПП, take two
// sheet columns under one merged header, so that the table converts back
// (1С layout, divider ";") to the same file.
//
// The file is streamed: rows go to a sink as they are read, so a book of a
// million lines needs no more memory than one row. Untrusted XML is read with
// the validator's limits: no DTD or entities, nesting and attributes per
// element capped; anything else ends in EDeclarationReadError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/core_error.h"

namespace quill {

class EDeclarationReadError : public ECoreError {
public:
    using ECoreError::ECoreError;
};

struct TTableCell {
    enum class TKind { Empty, Text, Number, Amount, Date };
    TKind Kind = TKind::Empty;
    std::string Text;   // the value as the file writes it (dates DD.MM.YYYY)
    double Number = 0;  // Number and Amount: the value; Date: days since 30 December 1899
};

struct TTableMerge {
    uint32_t FirstRow = 0, LastRow = 0;
    uint16_t FirstColumn = 0, LastColumn = 0;
};

// Receives the table row by row, top to bottom; merged areas of a row come
// before the row.
class TTableSink {
public:
    virtual ~TTableSink() = default;
    virtual void Merge(const TTableMerge& area) = 0;
    virtual void Row(const std::vector<TTableCell>& cells) = 0;
};

// The whole table in memory (for a view; the writers stream).
struct TDeclarationTable : TTableSink {
    std::vector<std::vector<TTableCell>> Rows;
    std::vector<TTableMerge> Merges;
    void Merge(const TTableMerge& area) override { Merges.push_back(area); }
    void Row(const std::vector<TTableCell>& cells) override { Rows.push_back(cells); }
};

struct TDeclarationSummary {
    int Section = 9;      // 9 or 91
    std::string Version;  // ВерсФорм: "5.08", "5.04"
    uint64_t Lines = 0;
    size_t HeaderRow = 0;  // table row of the numbered header
    size_t Columns = 0;    // sheet columns of the table
};

// Streams the file at path into the sink. Raises EDeclarationReadError with
// the reason (a file that cannot be read, malformed or refused XML, no
// section 9 or 9.1 document).
TDeclarationSummary ReadDeclarationTable(const std::string& path, TTableSink& sink);

}  // namespace quill
