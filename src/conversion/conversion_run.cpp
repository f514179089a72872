// The steps of the conversion command, shared by the window and the CLI.
#include "conversion/conversion_run.h"

#include "conversion/book_diagnosis.h"
#include "conversion/sheet_reader.h"

namespace quill {

namespace {

// The steps after the input checks; a cancel escapes as RunCancelled.
void ReadAndConvert(const ConversionEntries& entries, TXMLFields& fields, RunContext& context,
                    const std::function<void()>& showLog, ConversionResult& result) {
    const ConversionOptions options = OptionsFromEntries(entries);
    InitXMLFields(fields);
    if (showLog) showLog();
    const bool useAutomation = UseAutomation(options);
    if (!ReadExcelFile(options, fields, context)) {
        context.log.Append("В файле \"" + options.SourcePath + "\" не содержится Книга продаж" +
                           ", для нее не определены заголовки столбцов или имеются другие ошибки.");
        // What was found nearest to a book, when a known cause is seen.
        const auto kind = useAutomation ? CellSourceKind::Automation : CellSourceKind::Workbook;
        if (const auto why = DiagnoseMissingBook(options.SourcePath, kind)) context.log.Append(*why);
        result.outcome = ConversionOutcome::ReadFailed;
        return;
    }
    const SalesBookResult book = CreateSalesBook(options, useAutomation, fields, context);
    result.outcome = book.saved ? ConversionOutcome::Saved : ConversionOutcome::NotSaved;
    if (book.saved) result.fileName = book.fileName;
}

}  // namespace

ConversionResult RunConversion(const ConversionEntries& entries, TXMLFields& fields, RunContext& context,
                               const std::function<void()>& showLog) {
    ConversionResult result;
    context.log.Clear();
    result.failure = CheckConversionInputs(entries);
    if (result.failure) return result;
    try {
        ReadAndConvert(entries, fields, context, showLog, result);
    } catch (const RunCancelled&) {
        context.log.Append(kRunCancelledLine);
        result = ConversionResult{ConversionOutcome::Cancelled, std::nullopt, {}};
    }
    return result;
}

}  // namespace quill
