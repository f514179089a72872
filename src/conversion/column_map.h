// The column map: the 27 column numbers of the printed sales-book form, in
// their order, and once a sheet has been read, the sheet columns under each
// number and one cell text per data row. Sheet reading fills it; row
// conversion and the column totals read it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_column.h"

namespace quill {

// One entry of the map.
struct TXMLField {
    std::string FieldName;               // the column number as printed: "1", "3а", "13б" ...
    std::vector<int> Columns;            // sheet columns: the number's own column, then its merged area
    TextColumn StrValues;  // one text per data row, in row order
};

using TXMLFields = std::vector<TXMLField>;

inline constexpr size_t kXMLFieldCount = 27;

// Positions of the entries in the map (the order of the form's header).
enum TXMLFieldIndex : size_t {
    xfNo = 0,           // "1"   row number
    xfOperCode,         // "2"   kind of operation
    xfInvoice,          // "3"   number and date of the invoice
    xfCodeTov,          // "3а"  kind of goods
    xfInvoiceCorr,      // "4"   correction of the invoice
    xfCorrInvoice,      // "5"   corrective invoice
    xfCorrInvoiceCorr,  // "6"   correction of the corrective invoice
    xfBuyerName,        // "7"
    xfBuyerInnKpp,      // "8"
    xfAgentName,        // "9"
    xfAgentInnKpp,      // "10"
    xfPayDocs,          // "11"
    xfCurrency,         // "12"
    xfSumSFV,           // "13а"
    xfSumSF,            // "13б"
    xfSumSF20,          // "14"
    xfSumSF18,          // "14а"
    xfSumSF10,          // "15"
    xfSumSF0,           // "16"
    xfSumNDSSF20,       // "17"
    xfSumNDSSF18,       // "17а"
    xfSumNDSSF10,       // "18"
    xfSumTaxFree,       // "19"
    xfRegNom,           // "20"
    xfOKEI,             // "21"
    xfColTov,           // "22"
    xfStoimTov,         // "23"
};

// The 27 names in their order (Cyrillic "а" U+0430 and "б" U+0431).
const std::vector<std::string>& XMLFieldNames();

// Sets the map to 27 entries with their names and empties Columns and
// StrValues of each, so nothing of an earlier run survives.
void InitXMLFields(TXMLFields& aFields);

// Where the header cells come from; the two kinds match names differently.
enum class CellSourceKind {
    Automation,  // numbers reduced to their digits (except the first entry)
    Workbook,    // compared as they are, letters count
};

// The text a header cell or an entry name is compared as: trimmed, upper-cased
// under the user's locale and, for every entry after the first with the
// automation source, reduced to its digits.
std::string NormalizeHeaderName(std::string_view aText, size_t aFieldIndex, CellSourceKind aSource);

// True when the header cell text matches entry aFieldIndex of the map.
bool HeaderMatches(std::string_view aCellText, size_t aFieldIndex, CellSourceKind aSource);

}  // namespace quill
