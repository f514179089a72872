// The steps of the conversion command, shared by the window and the CLI.
#include "conversion/conversion_run.h"

#include "conversion/book_diagnosis.h"
#include "conversion/sheet_reader.h"

namespace quill {

ConversionResult RunConversion(const ConversionEntries& entries, TXMLFields& fields, RunContext& context,
                               const std::function<void()>& showLog) {
    ConversionResult result;
    context.log.Clear();
    result.failure = CheckConversionInputs(entries);
    if (result.failure) return result;

    const ConversionOptions options = OptionsFromEntries(entries);
    InitXMLFields(fields);
    if (showLog) showLog();
    const bool useAutomation = UseAutomation(options);
    if (!ReadExcelFile(options, fields, context.log, context.progress, context.prompts)) {
        context.log.Append("В файле \"" + options.SourcePath + "\" не содержится Книга продаж" +
                           ", для нее не определены заголовки столбцов или имеются другие ошибки.");
        // What was found nearest to a book, when a known cause is seen.
        const auto kind = useAutomation ? CellSourceKind::Automation : CellSourceKind::Workbook;
        if (const auto why = DiagnoseMissingBook(options.SourcePath, kind)) context.log.Append(*why);
        result.outcome = ConversionOutcome::ReadFailed;
        return result;
    }
    const SalesBookResult book = CreateSalesBook(options, useAutomation, fields, context);
    result.outcome = book.saved ? ConversionOutcome::Saved : ConversionOutcome::NotSaved;
    if (book.saved) result.fileName = book.fileName;
    return result;
}

}  // namespace quill
