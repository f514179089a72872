// The facts of each declaration format version in one table: the version
// text, per section (sales book, additional sheet) the file prefix, index
// code, element names and schema file, and the attribute names of the sums
// per VAT rate. The writer takes its names from the version it writes and the
// validation its schema pair from the version a file names, so a later
// format is added here as data plus its two schemas.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quill {

struct RateSums;

// The attribute names of the sums at one VAT rate; an empty name is not written.
struct RateNames {
    std::string_view rate;                         // as messages show it: "20"
    std::string RateSums::*base;                   // where the sums hold the value without VAT
    std::string RateSums::*tax;                    // where they hold the VAT; nullptr: the rate has none
    std::string_view lineBase, lineTax;            // on a line element
    std::string_view bookBase, bookTax;            // totals of the sales book
    std::string_view sheetBase, sheetTax;          // totals of the additional sheet
    std::string_view sheetBookBase, sheetBookTax;  // the book's own totals on the additional sheet
};

// The attribute names of the sales exempt from VAT.
struct TaxFreeNames {
    std::string_view line, book, sheet, sheetBook;
};

// One section of the declaration as a file of its own.
struct SectionFormat {
    std::string_view filePrefix;       // start of the file name: "NO_NDS.9"
    std::string_view index;            // Индекс of Документ
    std::string_view currentDataFlag;  // ПризнСвед9 or ПризнСвед91
    std::string_view bookElement;      // КнигаПрод or КнигаПродДЛ
    std::string_view lineElement;      // КнПродСтр or КнПродДЛСтр
    std::string_view schemaFile;       // the carried XSD that checks it
};

struct FormatVersion {
    std::string_view version;  // ВерсФорм
    SectionFormat book;        // section 9, data type 0
    SectionFormat additional;  // section 9.1, any other data type
    std::span<const RateNames> rates;
    TaxFreeNames taxFree;

    const SectionFormat& Section(int aDataType) const { return aDataType == 0 ? book : additional; }
};

// The format Quillbook writes.
const FormatVersion& WrittenFormat();
// The format whose ВерсФорм is version; the oldest known one (5.04) for any
// other text, absent included, as files without a known version were made
// for it.
const FormatVersion& FormatForVersion(std::string_view version);
// Every known format, oldest first.
std::span<const FormatVersion> FormatVersions();

}  // namespace quill
