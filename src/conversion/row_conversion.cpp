// Row conversion: the document calls per row, the error limit, totals, saving.
#include "conversion/row_conversion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/core_error.h"
#include "common/ordered_runs.h"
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

// The document line of one row, into `line`, whose texts keep their room
// from row to row: its columns (cell(n), a view of the row's text in column
// n), number-and-date cells split at the divider, dates through the
// document's short-date test.
template <class Cell>
void FillInvoiceLine(const Cell& cell, const std::string& d, TXMLSalesBook& book, InvoiceLine& line) {
    const NumberAndDate invoice = SplitNumberDate(cell(xfInvoice), d, false);
    const NumberAndDate invoiceCorr = SplitNumberDate(cell(xfInvoiceCorr), d, true);
    const NumberAndDate corrInvoice = SplitNumberDate(cell(xfCorrInvoice), d, true);
    const NumberAndDate corrInvoiceCorr = SplitNumberDate(cell(xfCorrInvoiceCorr), d, true);

    line.rowNo = cell(xfNo);
    line.invoiceNo = invoice.number;
    line.invoiceDate = book.CheckShortDate(invoice.date);
    line.correctionNo = invoiceCorr.number;
    line.correctionDate = book.CheckShortDate(invoiceCorr.date);
    line.correctiveNo = corrInvoice.number;
    line.correctiveDate = book.CheckShortDate(corrInvoice.date);
    line.correctiveCorrectionNo = corrInvoiceCorr.number;
    line.correctiveCorrectionDate = book.CheckShortDate(corrInvoiceCorr.date);
    line.currencyCode = cell(xfCurrency);
    line.totalInCurrency = cell(xfSumSFV);
    line.total = cell(xfSumSF);
    line.sums.base20 = cell(xfSumSF20);
    line.sums.base18 = cell(xfSumSF18);
    line.sums.base10 = cell(xfSumSF10);
    line.sums.base0 = cell(xfSumSF0);
    line.sums.tax20 = cell(xfSumNDSSF20);
    line.sums.tax18 = cell(xfSumNDSSF18);
    line.sums.tax10 = cell(xfSumNDSSF10);
    line.sums.taxFree = cell(xfSumTaxFree);
    line.operationCodes = cell(xfOperCode);
    line.goodsCode = cell(xfCodeTov);
}

// The calls of one row on a document, with the error limit: the same on the
// run's document and on one that converts a run of rows beside it.
class RowWriter {
public:
    RowWriter(const ConversionOptions& options, const TXMLFields& fields, const std::string& divider,
              LocatingLog& log, ExtraChecks& extra, TXMLSalesBook& book)
        : options_(options), fields_(fields), divider_(divider), log_(log), extra_(extra), book_(book) {}

    // Row i's lines, then its extra checks' warnings; true when the run stops
    // after it. With a progress sink, the row's progress point is given.
    bool Write(size_t i, size_t rows, ProgressSink* progress) {
        log_.SetRow(i);
        const bool stop = WriteLines(i, rows, progress);
        // The extra checks' warnings follow the row's own lines.
        if (options_.ExtraChecks) extra_.CheckRow(fields_, i);
        return stop;
    }

private:
    bool OverLimit() const { return book_.ErrCount() > kErrorLimit && !options_.FormWithErrors; }

    bool LimitReached() {
        if (!OverLimit()) return false;
        log_.Append("Достигнуто максимально допустимое во время формирования количество ошибок: " +
                    std::to_string(kErrorLimit) + ".");
        return true;
    }

    bool WriteLines(size_t i, size_t rows, ProgressSink* progress) {
        // The row's text in a column (none beyond the map's columns), and the
        // same as a string for the calls that take one.
        const auto cell = [&](TXMLFieldIndex n) {
            return static_cast<size_t>(n) < fields_.size() ? fields_[n].StrValues[i] : std::string_view();
        };
        const auto V = [&](TXMLFieldIndex n) -> const std::string& { return text_[n].assign(cell(n)); };
        FillInvoiceLine(cell, divider_, book_, line_);
        if (!book_.WriteInvoice(line_, options_.DataType)) return false;
        if (LimitReached()) return true;

        if (!IsBlank(cell(xfRegNom)))
            book_.WriteSvedTovProsled(V(xfRegNom), V(xfOKEI), V(xfColTov), V(xfStoimTov), options_.DataType);
        if (!IsBlank(cell(xfCodeTov))) book_.WriteKodTov(V(xfCodeTov));
        if (!IsBlank(cell(xfPayDocs))) {
            for (const NumberAndDate& doc : SplitPayDocs(cell(xfPayDocs), divider_)) {
                book_.WritePayDoc(doc.number, doc.date);
                if (OverLimit()) break;
            }
        }
        if (LimitReached()) return true;

        const PartyIds buyer = SplitParty(cell(xfBuyerInnKpp));
        if (buyer.present) book_.WriteBuyer(buyer.jurInn, buyer.jurKpp, buyer.fizInn, 1);
        const PartyIds agent = SplitParty(cell(xfAgentInnKpp));
        if (agent.present) book_.WriteBuyer(agent.jurInn, agent.jurKpp, agent.fizInn, 2);
        if (LimitReached()) return true;

        if (progress && (i % 10 == 0 || i + 1 == rows)) progress->SetPosition(static_cast<int64_t>(i + 1));
        return false;
    }

    const ConversionOptions& options_;
    const TXMLFields& fields_;
    const std::string& divider_;
    LocatingLog& log_;
    ExtraChecks& extra_;
    TXMLSalesBook& book_;
    // Reused from row to row, so that a row costs no allocation once their
    // texts have grown.
    InvoiceLine line_;
    std::array<std::string, kXMLFieldCount> text_;
};

// A run of rows converted on a document of its own: its lines, findings and
// counts, joined into the run's document in row order.
struct RowRun {
    size_t first = 0, end = 0;
    TXMLSalesBook::WrittenRows written;
    DeferredLog log;
    int warnings = 0;
    std::exception_ptr failure;  // raised while converting
};

// One conversion of a read sheet into the document: the rows, the totals,
// the save. Each step is a member so that the run reads as its steps.
class SalesBookRun {
public:
    SalesBookRun(const ConversionOptions& options, bool useAutomation, const TXMLFields& fields, RunContext& context,
                 const SheetPlace& where, size_t rowRun)
        : options_(options),
          fields_(fields),
          context_(context),
          where_(where),
          log_(context.log, fields, where),
          extra_(log_),
          book_(log_, context.prompts),
          divider_(divider(useAutomation, options)),
          rows_(fields[xfNo].StrValues.size()),
          rowRun_(std::max<size_t>(rowRun, 1)),
          writer_(options, fields, divider_, log_, extra_, book_) {}

    SalesBookResult Run() {
        CreateDocument();
        SumTotals();
        // The file is written while the lines are converted; the totals,
        // which come before them in it, are known by now.
        book_.BeginSave(context_.stop);
        if (rows_ >= 2 * rowRun_)
            ConvertRowsInRuns();
        else
            ConvertRowsFrom(0);
        WriteTotals();
        return SaveOrRefuse();
    }

private:
    void CreateDocument() {
        corrNum_ = CorrNumFromText(options_.CorrNumText);
        ThrowIfStopRequested(context_.stop);
        context_.progress.SetPhase(RunPhase::WritingFile);
        context_.progress.SetPosition(0);
        context_.progress.SetMax(static_cast<int64_t>(rows_));
        fileName_ = OutputFileName(options_, context_.dateStamp ? context_.dateStamp() : DateStamp(),
                                   context_.guidText ? context_.guidText() : GuidText());
        SetUp(book_);
        if (options_.FormWithErrors)
            log_.Append("Формирование XML-файла в любом случае (при наличии ошибок) включено!");
    }

    // The frame of the run's document, and of each document a run of rows takes.
    void SetUp(TXMLSalesBook& book) const {
        book.Create(fileName_, corrNum_, options_.LastActual, options_.DataType);
        book.SetFormatSettings(options_.FormatSettings);
        book.SetFormWithErrors(options_.FormWithErrors);
        book.SetUseBook(options_.UseBook);
    }

    // The rows from `first` on, one after another on the run's document.
    void ConvertRowsFrom(size_t first) {
        for (size_t i = first; i < rows_; ++i) {
            if (i % 10 == 0) ThrowIfStopRequested(context_.stop);
            if (writer_.Write(i, rows_, &context_.progress)) break;
        }
        log_.EndRows();
    }

    // Rows [first, end) on a document of their own; safe beside the run.
    std::unique_ptr<RowRun> ConvertRun(size_t first, size_t end) const {
        auto run = std::make_unique<RowRun>();
        run->first = first;
        run->end = end;
        LocatingLog log(run->log, fields_, where_);
        ExtraChecks extra(log);
        TXMLSalesBook book(log, run->log);
        try {
            // A run's lines are few; they wait in memory until joined.
            book.SetSpillThreshold(SIZE_MAX);
            SetUp(book);
            RowWriter writer(options_, fields_, divider_, log, extra, book);
            for (size_t i = first; i < end; ++i) {
                if (i % 10 == 0) ThrowIfStopRequested(context_.stop);
                if (writer.Write(i, rows_, nullptr)) break;
            }
            run->written = book.TakeWrittenRows();
        } catch (...) {
            run->failure = std::current_exception();
        }
        run->warnings = extra.Count();
        return run;
    }

    // The rows in runs of rowRun_, converted on this thread and a second one
    // and joined in row order: the file, the log and the counts are those of
    // converting them one after another. A run that takes the errors past the
    // limit, or that failed, is dropped, and the rows from its first on are
    // converted one after another: the limit stops them where it always
    // does, and a failure is raised after the same findings.
    void ConvertRowsInRuns() {
        const size_t runs = (rows_ + rowRun_ - 1) / rowRun_;
        // Runs converted ahead of the one being joined, at most.
        constexpr size_t kAhead = 4;
        std::optional<size_t> oneAfterAnotherFrom;
        MakeInOrder<std::unique_ptr<RowRun>>(
            runs, kAhead,
            [&](size_t k) { return ConvertRun(k * rowRun_, std::min(rows_, (k + 1) * rowRun_)); },
            [&](size_t, std::unique_ptr<RowRun>& run) {
                if (run->failure ||
                    (!options_.FormWithErrors && book_.ErrCount() + run->written.errors > kErrorLimit)) {
                    oneAfterAnotherFrom = run->first;
                    return false;
                }
                run->log.Replay(context_.log, context_.prompts);
                book_.AppendWrittenRows(std::move(run->written));
                extra_.CountAlso(run->warnings);
                context_.progress.SetPosition(static_cast<int64_t>(run->end));
                ThrowIfStopRequested(context_.stop);
                return true;
            });
        if (oneAfterAnotherFrom)
            ConvertRowsFrom(*oneAfterAnotherFrom);
        else
            log_.EndRows();
    }

    // The columns summed for the totals, in the order of their messages: the
    // entry, which typed total of the additional sheet adds to it, and the
    // total it gives.
    struct Summed {
        TXMLFieldIndex entry;
        size_t typed;
        std::string RateSums::*total;
    };
    static constexpr std::array<Summed, 8> kSummed{{{xfSumSF10, 2, &RateSums::base10},
                                                    {xfSumSF0, 3, &RateSums::base0},
                                                    {xfSumNDSSF20, 4, &RateSums::tax20},
                                                    {xfSumNDSSF18, 5, &RateSums::tax18},
                                                    {xfSumNDSSF10, 6, &RateSums::tax10},
                                                    {xfSumTaxFree, 7, &RateSums::taxFree},
                                                    {xfSumSF18, 1, &RateSums::base18},
                                                    {xfSumSF20, 0, &RateSums::base20}}};

    // The totals, summed over every row before the lines (also those an early
    // stop leaves out), set on the book element; their findings wait.
    void SumTotals() {
        std::vector<TXMLSalesBook::SummedColumn> columns;
        for (const Summed& summed : kSummed)
            columns.push_back({&fields_[summed.entry].StrValues, &options_.AddTotals[summed.typed]});
        std::vector<TXMLSalesBook::ColumnSum> sums = book_.SumAhead(columns);
        std::move(sums.begin(), sums.end(), sums_.begin());
        book_.WriteSummaryAhead(Totals(), options_.DataType, options_.UseBook, TypedTotals());
    }

    RateSums Totals() const {
        RateSums totals;
        for (size_t k = 0; k < kSummed.size(); ++k) totals.*kSummed[k].total = sums_[k].sum;
        return totals;
    }

    // The book's own totals typed in the run (the additional sheet).
    RateSums TypedTotals() const {
        const auto& t = options_.AddTotals;
        return {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]};
    }

    // The totals' findings after the lines, also after an early stop; the
    // order of the calls is the order of their messages.
    void WriteTotals() {
        const std::string caption = "Ошибка подсчета сумм: нечисловое значение!";
        for (size_t k = 0; k < kSummed.size(); ++k) {
            const Summed& summed = kSummed[k];
            log_.SetSummedEntry(summed.entry);
            book_.ReportSum(sums_[k], fields_[summed.entry].StrValues, caption, options_.AddTotals[summed.typed],
                            &fields_[xfNo].StrValues);
        }
        const RateSums totals = Totals();
        book_.WriteSummary(totals, options_.DataType, options_.UseBook, TypedTotals());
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
    const size_t rowRun_;
    RowWriter writer_;
    int corrNum_ = 0;
    std::string fileName_;
    std::array<TXMLSalesBook::ColumnSum, kSummed.size()> sums_;
};

}  // namespace

SalesBookResult CreateSalesBook(const ConversionOptions& options, bool useAutomation, const TXMLFields& fields,
                                RunContext& context, const SheetPlace* place, size_t rowRun) {
    static const SheetPlace kNowhere;
    return SalesBookRun(options, useAutomation, fields, context, place ? *place : kNowhere, rowRun).Run();
}

}  // namespace quill
