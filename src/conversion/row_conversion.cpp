// Row conversion: the document calls per row, the error limit, totals, saving.
#include "conversion/row_conversion.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "common/core_error.h"
#include "common/text.h"
#include "conversion/extra_checks.h"
#include "conversion/output_name.h"
#include "conversion/text_split.h"
#include "document/sales_book.h"

namespace quill {

int CorrNumFromText(const std::string& text) {
    const auto fail = [&]() { return EConvertError("'" + text + "' is not a valid integer value"); };
    const std::string t = TrimLeft(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size()) throw fail();
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') throw fail();
    errno = 0;
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) throw fail();
    return static_cast<int>(v);
}

namespace {

// One row's texts, column by column; reused from row to row so that a row
// costs no allocation once the buffers have grown.
using RowTexts = std::array<std::string, kXMLFieldCount>;

// The document line of one row: its columns, number-and-date cells split at
// the divider, dates through the document's short-date test.
InvoiceLine InvoiceLineOfRow(const RowTexts& row, const std::string& d, TXMLSalesBook& book) {
    const auto V = [&](TXMLFieldIndex n) -> const std::string& { return row[n]; };
    const NumberAndDate invoice = SplitNumberDate(V(xfInvoice), d, false);
    const NumberAndDate invoiceCorr = SplitNumberDate(V(xfInvoiceCorr), d, true);
    const NumberAndDate corrInvoice = SplitNumberDate(V(xfCorrInvoice), d, true);
    const NumberAndDate corrInvoiceCorr = SplitNumberDate(V(xfCorrInvoiceCorr), d, true);

    InvoiceLine line;
    line.rowNo = V(xfNo);
    line.invoiceNo = invoice.number;
    line.invoiceDate = book.CheckShortDate(invoice.date);
    line.correctionNo = invoiceCorr.number;
    line.correctionDate = book.CheckShortDate(invoiceCorr.date);
    line.correctiveNo = corrInvoice.number;
    line.correctiveDate = book.CheckShortDate(corrInvoice.date);
    line.correctiveCorrectionNo = corrInvoiceCorr.number;
    line.correctiveCorrectionDate = book.CheckShortDate(corrInvoiceCorr.date);
    line.currencyCode = V(xfCurrency);
    line.totalInCurrency = V(xfSumSFV);
    line.total = V(xfSumSF);
    line.sums = RateSums{V(xfSumSF20),    V(xfSumSF18),    V(xfSumSF10),    V(xfSumSF0),
                         V(xfSumNDSSF20), V(xfSumNDSSF18), V(xfSumNDSSF10), V(xfSumTaxFree)};
    line.operationCodes = V(xfOperCode);
    line.goodsCode = V(xfCodeTov);
    return line;
}

// One conversion of a read sheet into the document: the rows, the totals,
// the save. Each step is a member so that the run reads as its steps.
class SalesBookRun {
public:
    SalesBookRun(const ConversionOptions& options, bool useAutomation, const TXMLFields& fields, RunContext& context,
                 const SheetPlace& where)
        : options_(options),
          fields_(fields),
          context_(context),
          where_(where),
          log_(context.log, fields, where),
          extra_(log_),
          book_(log_, context.prompts),
          divider_(divider(useAutomation, options)),
          rows_(fields[xfNo].StrValues.size()) {}

    SalesBookResult Run() {
        CreateDocument();
        ConvertRows();
        WriteTotals();
        return SaveOrRefuse();
    }

private:
    void CreateDocument() {
        const int corrNum = CorrNumFromText(options_.CorrNumText);
        ThrowIfStopRequested(context_.stop);
        context_.progress.SetPhase(RunPhase::WritingFile);
        context_.progress.SetPosition(0);
        context_.progress.SetMax(static_cast<int64_t>(rows_));
        const std::string fileName = OutputFileName(options_, context_.dateStamp ? context_.dateStamp() : DateStamp(),
                                                    context_.guidText ? context_.guidText() : GuidText());
        book_.Create(fileName, corrNum, options_.LastActual, options_.DataType);
        book_.SetFormatSettings(options_.FormatSettings);
        book_.SetFormWithErrors(options_.FormWithErrors);
        book_.SetUseBook(options_.UseBook);
        if (options_.FormWithErrors)
            log_.Append("Формирование XML-файла в любом случае (при наличии ошибок) включено!");
    }

    bool OverLimit() const { return book_.ErrCount() > kErrorLimit && !options_.FormWithErrors; }

    bool LimitReached() {
        if (!OverLimit()) return false;
        log_.Append("Достигнуто максимально допустимое во время формирования количество ошибок: " +
                    std::to_string(kErrorLimit) + ".");
        return true;
    }

    // One row's document calls; true when the run stops after it.
    bool ConvertRow(size_t i) {
        for (size_t n = 0; n < kXMLFieldCount && n < fields_.size(); ++n) row_[n].assign(fields_[n].StrValues[i]);
        const auto V = [&](TXMLFieldIndex n) -> const std::string& { return row_[n]; };
        if (!book_.WriteInvoice(InvoiceLineOfRow(row_, divider_, book_), options_.DataType)) return false;
        if (LimitReached()) return true;

        if (!IsBlank(V(xfRegNom)))
            book_.WriteSvedTovProsled(V(xfRegNom), V(xfOKEI), V(xfColTov), V(xfStoimTov), options_.DataType);
        if (!IsBlank(V(xfCodeTov))) book_.WriteKodTov(V(xfCodeTov));
        if (!IsBlank(V(xfPayDocs))) {
            for (const NumberAndDate& doc : SplitPayDocs(V(xfPayDocs), divider_)) {
                book_.WritePayDoc(doc.number, doc.date);
                if (OverLimit()) break;
            }
        }
        if (LimitReached()) return true;

        const PartyIds buyer = SplitParty(V(xfBuyerInnKpp));
        if (buyer.present) book_.WriteBuyer(buyer.jurInn, buyer.jurKpp, buyer.fizInn, 1);
        const PartyIds agent = SplitParty(V(xfAgentInnKpp));
        if (agent.present) book_.WriteBuyer(agent.jurInn, agent.jurKpp, agent.fizInn, 2);
        if (LimitReached()) return true;

        if (i % 10 == 0 || i + 1 == rows_) context_.progress.SetPosition(static_cast<int64_t>(i + 1));
        return false;
    }

    void ConvertRows() {
        for (size_t i = 0; i < rows_; ++i) {
            if (i % 10 == 0) ThrowIfStopRequested(context_.stop);
            log_.SetRow(i);
            const bool stop = ConvertRow(i);
            // The extra checks' warnings follow the row's own lines.
            if (options_.ExtraChecks) extra_.CheckRow(fields_, i);
            if (stop) break;
        }
        log_.EndRows();
    }

    // Totals, also after an early stop; the order of the calls is the order
    // of their messages.
    void WriteTotals() {
        const std::string caption = "Ошибка подсчета сумм: нечисловое значение!";
        const auto& t = options_.AddTotals;
        const auto sum = [&](TXMLFieldIndex n, size_t total) {
            log_.SetSummedEntry(n);
            return book_.SumColumn(fields_[n], caption, t[total], fields_[xfNo]);
        };
        RateSums totals;
        totals.base10 = sum(xfSumSF10, 2);
        totals.base0 = sum(xfSumSF0, 3);
        totals.tax20 = sum(xfSumNDSSF20, 4);
        totals.tax18 = sum(xfSumNDSSF18, 5);
        totals.tax10 = sum(xfSumNDSSF10, 6);
        totals.taxFree = sum(xfSumTaxFree, 7);
        totals.base18 = sum(xfSumSF18, 1);
        totals.base20 = sum(xfSumSF20, 0);
        const RateSums typed{t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]};
        book_.WriteSummary(totals, options_.DataType, options_.UseBook, typed);
        if (options_.ExtraChecks) {
            extra_.CheckTotalsRow(fields_, where_,
                                  {{xfSumSF20, totals.base20},
                                   {xfSumSF18, totals.base18},
                                   {xfSumSF10, totals.base10},
                                   {xfSumSF0, totals.base0},
                                   {xfSumNDSSF20, totals.tax20},
                                   {xfSumNDSSF18, totals.tax18},
                                   {xfSumNDSSF10, totals.tax10},
                                   {xfSumTaxFree, totals.taxFree}});
            log_.Append(extra_.SummaryLine());
        }
    }

    SalesBookResult SaveOrRefuse() {
        SalesBookResult result;
        result.errors = book_.ErrCount();
        result.warnings = extra_.Count();
        result.fileName = book_.GetFileName();
        if (book_.ErrCount() == 0 || book_.FormWithErrors()) {
            book_.Save(context_.stop);
            result.saved = true;
            log_.Append("XML файл сохранен под именем \"" + book_.GetFileName() + "\".");
        } else {
            log_.Append("Во время выполнения обнаружены ошибки! XML файл не сформирован.");
        }
        book_.Destroy();
        log_.Append("Выполнение завершено!");
        return result;
    }

    const ConversionOptions& options_;
    const TXMLFields& fields_;
    RunContext& context_;
    const SheetPlace& where_;
    LocatingLog log_;  // every finding passes it, which adds where it stands
    ExtraChecks extra_;
    TXMLSalesBook book_;  // released on every way out
    const std::string divider_;
    const size_t rows_;
    RowTexts row_;
};

}  // namespace

SalesBookResult CreateSalesBook(const ConversionOptions& options, bool useAutomation, const TXMLFields& fields,
                                RunContext& context, const SheetPlace* place) {
    static const SheetPlace kNowhere;
    return SalesBookRun(options, useAutomation, fields, context, place ? *place : kNowhere).Run();
}

}  // namespace quill
