// Row conversion: the document calls per row, the error limit, totals, saving.
#include "conversion/row_conversion.h"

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

SalesBookResult CreateSalesBook(const ConversionOptions& options, bool useAutomation, const TXMLFields& fields,
                                RunContext& context, const SheetPlace* place) {
    // Every finding passes the locating log, which adds where it stands.
    static const SheetPlace kNowhere;
    const SheetPlace& where = place ? *place : kNowhere;
    LocatingLog log(context.log, fields, where);
    ExtraChecks extra(log);
    const int corrNum = CorrNumFromText(options.CorrNumText);
    const size_t rows = fields[xfNo].StrValues.size();
    ThrowIfStopRequested(context.stop);
    context.progress.SetPhase(RunPhase::WritingFile);
    context.progress.SetPosition(0);
    context.progress.SetMax(static_cast<int64_t>(rows));

    const std::string fileName =
        OutputFileName(options, context.dateStamp ? context.dateStamp() : DateStamp(),
                       context.guidText ? context.guidText() : GuidText());
    TXMLSalesBook book(log, context.prompts);  // released on every way out
    book.Create(fileName, corrNum, options.LastActual, options.DataType);
    book.SetFormatSettings(options.FormatSettings);
    book.SetFormWithErrors(options.FormWithErrors);
    book.SetUseBook(options.UseBook);
    if (options.FormWithErrors) log.Append("Формирование XML-файла в любом случае (при наличии ошибок) включено!");

    const std::string d = divider(useAutomation, options);
    const auto overLimit = [&]() { return book.ErrCount() > kErrorLimit && !options.FormWithErrors; };
    const auto limitReached = [&]() {
        if (!overLimit()) return false;
        log.Append("Достигнуто максимально допустимое во время формирования количество ошибок: " +
                   std::to_string(kErrorLimit) + ".");
        return true;
    };

    // One row's document calls; true when the run stops after it.
    const auto convertRow = [&](size_t i) -> bool {
        const auto V = [&](TXMLFieldIndex n) -> const std::string& { return fields[n].StrValues[i]; };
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
        if (!book.WriteInvoice(line, options.DataType)) return false;
        if (limitReached()) return true;

        if (!IsBlank(V(xfRegNom)))
            book.WriteSvedTovProsled(V(xfRegNom), V(xfOKEI), V(xfColTov), V(xfStoimTov), options.DataType);
        if (!IsBlank(V(xfCodeTov))) book.WriteKodTov(V(xfCodeTov));
        if (!IsBlank(V(xfPayDocs))) {
            for (const NumberAndDate& doc : SplitPayDocs(V(xfPayDocs), d)) {
                book.WritePayDoc(doc.number, doc.date);
                if (overLimit()) break;
            }
        }
        if (limitReached()) return true;

        const PartyIds buyer = SplitParty(V(xfBuyerInnKpp));
        if (buyer.present) book.WriteBuyer(buyer.jurInn, buyer.jurKpp, buyer.fizInn, 1);
        const PartyIds agent = SplitParty(V(xfAgentInnKpp));
        if (agent.present) book.WriteBuyer(agent.jurInn, agent.jurKpp, agent.fizInn, 2);
        if (limitReached()) return true;

        if (i % 10 == 0 || i + 1 == rows) context.progress.SetPosition(static_cast<int64_t>(i + 1));
        return false;
    };
    for (size_t i = 0; i < rows; ++i) {
        if (i % 10 == 0) ThrowIfStopRequested(context.stop);
        log.SetRow(i);
        const bool stop = convertRow(i);
        // The extra checks' warnings follow the row's own lines.
        if (options.ExtraChecks) extra.CheckRow(fields, i);
        if (stop) break;
    }
    log.EndRows();

    // Totals, also after an early stop; the order of the calls is the order
    // of their messages.
    const std::string caption = "Ошибка подсчета сумм: нечисловое значение!";
    const auto& t = options.AddTotals;
    const auto sum = [&](TXMLFieldIndex n, size_t total) {
        log.SetSummedEntry(n);
        return book.SumColumn(fields[n], caption, t[total], fields[xfNo]);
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
    book.WriteSummary(totals, options.DataType, options.UseBook, typed);
    if (options.ExtraChecks) {
        extra.CheckTotalsRow(fields, where,
                             {{xfSumSF20, totals.base20}, {xfSumSF18, totals.base18}, {xfSumSF10, totals.base10},
                              {xfSumSF0, totals.base0}, {xfSumNDSSF20, totals.tax20}, {xfSumNDSSF18, totals.tax18},
                              {xfSumNDSSF10, totals.tax10}, {xfSumTaxFree, totals.taxFree}});
        log.Append(extra.SummaryLine());
    }

    SalesBookResult result;
    result.errors = book.ErrCount();
    result.warnings = extra.Count();
    result.fileName = book.GetFileName();
    if (book.ErrCount() == 0 || book.FormWithErrors()) {
        book.Save(context.stop);
        result.saved = true;
        log.Append("XML файл сохранен под именем \"" + book.GetFileName() + "\".");
    } else {
        log.Append("Во время выполнения обнаружены ошибки! XML файл не сформирован.");
    }
    book.Destroy();
    log.Append("Выполнение завершено!");
    return result;
}

}  // namespace quill
