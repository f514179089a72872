// TXMLSalesBook: the XML document of one conversion run, the VAT sales book
// (data type 0) or its additional sheet (any other data type), in the tax
// service's exchange format 5.08. It builds the header from the file name,
// checks every value it is given (errors go to the message log with the row
// number and are counted), writes one line element per row and the totals,
// and saves the file in windows-1251.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/core_error.h"
#include "common/locale_settings.h"
#include "common/message_log.h"
#include "common/text_column.h"
#include "document/xml_tree.h"

namespace quill {

// A failed save. The message names the file.
class EXMLSaveError : public ECoreError {
public:
    using ECoreError::ECoreError;
};

// Sales values per VAT rate as texts: of one line, or the totals of the book.
// The empty initializers let a caller name only the fields it fills.
struct RateSums {
    std::string base20{}, base18{}, base10{}, base0{};  // sales value without VAT at 20, 18, 10 and 0 %
    std::string tax20{}, tax18{}, tax10{};              // VAT at 20, 18 and 10 %
    std::string taxFree{};                              // sales exempt from VAT
};

// One row of the book as the line element takes it, in the order of its
// attributes; the invoice numbers and dates are already split apart.
struct InvoiceLine {
    std::string rowNo{};                           // НомерПор
    std::string invoiceNo{}, invoiceDate{};        // НомСчФПрод, ДатаСчФПрод
    std::string correctionNo{}, correctionDate{};  // НомИспрСчФ, ДатаИспрСчФ
    std::string correctiveNo{}, correctiveDate{};  // НомКСчФПрод, ДатаКСчФПрод
    std::string correctiveCorrectionNo{}, correctiveCorrectionDate{};  // НомИспрКСчФ, ДатаИспрКСчФ
    std::string currencyCode{};                                        // ОКВ
    std::string totalInCurrency{};                                     // СтоимПродСФВ
    std::string total{};                                               // СтоимПродСФ
    RateSums sums{};               // СтоимПродСФ20 … СтоимПродОсв
    std::string operationCodes{};  // КодВидОпер, one or more
    std::string goodsCode{};       // КодВидТовар: carried with the row, written by WriteKodTov
};

class TXMLSalesBook {
public:
    // The log receives every error line; the prompts show the "Внимание" box
    // of SumColumn. Both must outlive the document.
    TXMLSalesBook(MessageLog& aLog, Prompts& aPrompts);
    ~TXMLSalesBook();
    TXMLSalesBook(const TXMLSalesBook&) = delete;
    TXMLSalesBook& operator=(const TXMLSalesBook&) = delete;

    // ---- Frame ----
    // Builds the header: Файл with ИдФайл, ВерсПрог, ВерсФорм; Документ with
    // Индекс, НомКорр and the current-data attribute; the empty book element
    // unless the earlier data is still current. Resets the error count.
    void Create(const std::string& aFileName, int32_t aCorrNum, bool aLastActual, int aDataType);
    // Writes the document to FileName through a temporary file in the same
    // folder that takes the name once complete; raises EXMLSaveError naming
    // the path, or RunCancelled once a stop is requested, and leaves no file
    // behind either way.
    void Save(const std::stop_token& stop = {});
    // Starts the save before the lines: the temporary file is made and takes
    // the document up to the book element's start tag, and each block of
    // lines as it fills, so that writing and the disk's work overlap with
    // converting. Call once the header and the totals are final; Save then
    // writes the rest, or, had nothing been streamed yet, the whole document
    // as ever. False (nothing started) when there is no book element yet,
    // lines were written already, or the folder takes no unnamed temporary
    // file (Save then tells why it cannot save, or makes a named one as
    // ever). Destroy, Create or the end of the document discard it.
    bool BeginSave(const std::stop_token& stop = {});
    // Releases the document without saving.
    void Destroy();
    // The whole file as Save writes it (windows-1251 bytes).
    // Both finish the line being written first.
    std::string SaveToString();
    void Write(std::ostream& aOut);

    void SetFormWithErrors(bool aOn) { FFormWithErrors = aOn; }
    bool FormWithErrors() const { return FFormWithErrors; }
    int32_t ErrCount() const { return FErrCount; }
    const std::string& GetFileName() const { return FileName; }
    const std::string& CurNo() const { return FCurNo; }
    bool HasDocument() const { return Document != nullptr; }
    // The additional-sheet switch of the run (the check box of the window):
    // SumColumn adds the typed extra values only when it is on and the data
    // type is the additional sheet.
    void SetUseBook(bool aOn) { FUseBook = aOn; }
    // Regional settings for reading sums; the program's current ones when unset.
    void SetFormatSettings(const LocaleFormatSettings& aSettings);
    // The finished lines wait in an unnamed file in the output's folder (or
    // the temporary folder) once more than this many bytes of them are held;
    // tests set a small one. Taken by the book element when it is made.
    void SetSpillThreshold(size_t aBytes) { FSpillThreshold = aBytes; }

    // ---- Value rules ----
    // Length rule "=N", "A-B" or "A-".
    bool CheckText(const std::string& aValue, std::string_view aRule, std::string_view aSuffix);
    // Number rule "T" or "T.F" (a comma may stand for the point).
    bool CheckNumber(const std::string& aValue, std::string_view aRule, std::string_view aSuffix);
    // ДД.ММ.ГГГГ; with aReport off nothing is logged or counted.
    bool CheckDate(const std::string& aDate, bool aReport, std::string_view aSuffix);
    // Widens a two-digit year ("31.12.21" -> "31.12.2021"); anything else comes back as is.
    std::string CheckShortDate(const std::string& aStrDate);
    // The decimal separator of the regional settings, as a one-character text.
    std::string LocaleDecimalSeparator() const;

    // ---- Lines ----
    // Starts the line element of a row and writes its attributes and operation
    // codes; false when the row was not started or one of its first three
    // attributes failed (or a cross-field rule, unless forced).
    bool WriteInvoice(const InvoiceLine& aLine, int aDataType);
    void WriteSvedTovProsled(const std::string& aRegNom, const std::string& aOKEI, const std::string& aColTov,
                             const std::string& aStoimTov, int aDataType);
    void WriteKodTov(const std::string& aCodeTov);
    bool WritePayDoc(const std::string& aDocNum, const std::string& aDocDate);
    // aIdent 1: buyer (СвПокуп); anything else: intermediary (СвПос).
    bool WriteBuyer(const std::string& aJurInn, const std::string& aJurKpp, const std::string& aFizInn, int aIdent);
    bool WriteAgent(const std::string& aJurInn, const std::string& aJurKpp, const std::string& aFizInn);

    // ---- Lines written by another document ----
    // Rows may be converted by several documents of the same frame at once
    // (Create with the same arguments and settings), one run of rows each,
    // and joined in row order into the one that is saved.
    struct WrittenRows {
        std::vector<std::string> lines;  // the finished line elements, serialized, in blocks
        size_t lineCount = 0;
        int32_t errors = 0;  // errors counted
        std::string curNo;   // the row number the last findings named; empty: none set
        std::string field;   // the attribute the last finding concerned; empty: none
    };
    // Finishes the current line and hands over what the rows wrote (the
    // document keeps its frame). Call on a document made for that alone.
    WrittenRows TakeWrittenRows();
    // Appends rows written by another document after this one's own lines,
    // as if this document had written them.
    void AppendWrittenRows(WrittenRows aRows);
    // ---- Totals ----
    // Sums a column of the column map (its StrValues) plus, for the additional
    // sheet with UseBook on, the typed extra value. aRowNumbers is the map's
    // row-number column: a cell that cannot be read is logged with its row's
    // number. Returns the sum with a point as separator, rounded to 2 places.
    template <class Field>
    std::string SumColumn(const Field& aField, const std::string& aErrCaption, const std::string& aExtraValue,
                          const Field& aRowNumbers) {
        return SumValues(aField.StrValues, aErrCaption, aExtraValue, &aRowNumbers.StrValues);
    }
    template <class Field>
    std::string SumColumn(const Field& aField, const std::string& aErrCaption, const std::string& aExtraValue) {
        return SumValues(aField.StrValues, aErrCaption, aExtraValue, nullptr);
    }
    std::string SumValues(const TextColumn& aValues, const std::string& aErrCaption, const std::string& aExtraValue,
                          const TextColumn* aRowNumbers);
    // The same in two steps: the sum, with what it would log kept, taken
    // ahead of the lines; and its findings, made after them where SumValues
    // makes them. SumValues is ReportSum of SumAhead.
    struct ColumnSum {
        std::string sum;
        bool extraUnreadable = false;    // the typed extra value is not a number
        std::vector<size_t> notNumbers;  // rows whose cell is not a number
    };
    ColumnSum SumAhead(const TextColumn& aValues, const std::string& aExtraValue) const;
    // A column to sum with SumAhead, and its typed extra value.
    struct SummedColumn {
        const TextColumn* values;
        const std::string* extraValue;
    };
    // The sums of several columns at once, in their order: the runs of all
    // of them are read on this thread and a second one, each column's added
    // in row order, so that each sum is the one SumAhead gives.
    std::vector<ColumnSum> SumAhead(const std::vector<SummedColumn>& aColumns) const;
    std::string ReportSum(const ColumnSum& aSum, const TextColumn& aValues, const std::string& aErrCaption,
                          const std::string& aExtraValue, const TextColumn* aRowNumbers);

    // Writes the totals on the book element: the column sums, and for the
    // additional sheet with aUseBook on the book's own totals typed in the run.
    void WriteSummary(const RateSums& aColumnTotals, int aDataType, bool aUseBook, const RateSums& aBookTotals);
    // The totals WriteSummary writes, set ahead of the lines with nothing
    // logged or counted; WriteSummary after the lines sets the same again
    // and makes the findings, which name the last row converted.
    void WriteSummaryAhead(const RateSums& aColumnTotals, int aDataType, bool aUseBook, const RateSums& aBookTotals);

private:
    // Logs the cell `row` of a summed column that is not a number (its text
    // as read for the sum: `normalized`); the box only for the column's first.
    void ReportNotANumber(size_t row, const std::string& aErrCaption,
                          const std::string& normalized, const TextColumn* aRowNumbers, bool& boxShown);
    // The depth of a line element: Файл, Документ, the book element, the line.
    static constexpr int kLineDepth = 3;

    bool CurrentDataMode() const { return FLastActual && FCorrNo >= 1; }
    // Writes "№" + FCurNo + aText and counts it.
    void ReportRow(const std::string& aText);
    // Writes the line as a finding about FField (and the data row of index
    // aRowIndex, when given) and counts it.
    void Report(const std::string& aLine, const std::string& aRowNo = {}, long aRowIndex = -1);
    // Checks that the value holds no character XML cannot carry; reports the
    // first one. In force mode the answer is true, and the writers put spaces
    // for such characters.
    bool XmlSafe(std::string_view aValue, std::string_view aName, std::string_view aSuffix);
    XmlElement& BookElement(int aDataType);
    // Adds the line being written to its book element's bytes.
    void FinishCurrentLine();
    // An attribute of the element of the line opened last, once XmlSafe.
    bool SetLineAttr(std::string_view aName, std::string_view aValue, std::string_view aSuffix);
    bool SetLineSum(std::string_view aName, std::string_view aValue, std::string_view aSuffix);
    // A participant's element and the names its findings carry.
    struct ParticipantNames;
    bool WriteParticipant(const ParticipantNames& aNames, const std::string& aJurInn, const std::string& aJurKpp,
                          const std::string& aFizInn);
    void SetTotal(int aDataType, const std::string& aName, const std::string& aValue);
    const LocaleFormatSettings& Settings() const;

    MessageLog& FLog;
    Prompts& FPrompts;
    bool FQuiet = false;  // Report logs and counts nothing (WriteSummaryAhead)
    // The save begun before the lines (BeginSave).
    struct Saving;
    std::unique_ptr<Saving> FSaving;
    // Writes the rest of a begun save and commits it; false when nothing
    // had been streamed and the whole document is to be written instead.
    bool FinishSaving();

    // The line being written, as bytes, and the book element it goes to.
    XmlElementWriter FLine;
    XmlElement* FLineBook = nullptr;
    std::string FCurNo = "0";
    bool FRowNumberSet = false;  // FCurNo taken from a row since Create
    // The attribute or element whose value is being checked ("ДатаСчФПрод",
    // "СвПокуп/ИННЮЛ"): findings carry it so a front end can say where they
    // are. A name of the program's own (a literal, a format table's) is kept
    // as it stands; any other is copied into FFieldText by SetFieldText.
    std::string_view FField;
    std::string FFieldText;
    void SetFieldText(std::string_view text) {
        FFieldText.assign(text);
        FField = FFieldText;
    }
    bool FFormWithErrors = false;
    int32_t FErrCount = 0;
    bool FLastActual = false;
    int32_t FCorrNo = 0;
    std::unique_ptr<XmlElement> Document;  // the document element Файл
    std::string FileName;
    size_t FSpillThreshold = ByteSpool::kDefaultSpillThreshold;

    int FDataType = 0;
    bool FUseBook = false;
    std::unique_ptr<LocaleFormatSettings> FSettings;
};

// ИдФайл from a path: the trimmed file name without its last extension.
std::string FileNameWithoutExtension(std::string_view aPath);

// An ASCII number text (IsAscii) into out: trimmed, every "." and "," as
// `point`, spaces removed.
void NormalizeAsciiNumber(std::string_view aAscii, char aPoint, std::string& aOut);
// Line values: trimmed, "," -> ".", spaces and no-break spaces removed.
std::string NormalizeLineSum(std::string_view aValue);
// Totals: trimmed, "," -> ".".
std::string NormalizeTotal(std::string_view aValue);

// Reads a decimal number written with aSeparator: optional sign, digits, at
// most one separator, optional exponent. False when it is not such a number.
bool ParseLocaleFloat(std::string_view aText, std::string_view aSeparator, long double& aValue);
// A column cell for the sums: trim, "." and "," -> separator, spaces and
// no-break spaces removed. aNormalized receives the text that was parsed.
// Blank cells are not passed in.
bool ReadSumCell(std::string_view aText, std::string_view aSeparator, long double& aValue, std::string& aNormalized);
// A typed extra value: trim, first "." then first "," -> separator, first space removed.
bool ReadExtraValue(std::string_view aText, std::string_view aSeparator, long double& aValue);
// Rounds to 2 places (halves to even) and writes the shortest text with at
// most 15 significant digits and a point as separator.
std::string FormatSum(long double aValue);

}  // namespace quill
