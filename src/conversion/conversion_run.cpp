// The steps of the conversion command, shared by the window and the CLI.
#include "conversion/conversion_run.h"

#include "conversion/book_diagnosis.h"
#include "conversion/sheet_choice.h"
#include "conversion/sheet_reader.h"
#include "validation/validation_command.h"

namespace quill {

namespace {

// The run's log for the validation after saving, which would clear it first.
class KeepingLog : public MessageLog {
public:
    explicit KeepingLog(MessageLog& inner) : inner_(inner) {}
    void Clear() override {}
    void Append(const std::string& line) override { inner_.Append(line); }
    void ReplaceLast(const std::string& line) override { inner_.ReplaceLast(line); }
    void AppendToLast(const std::string& text) override { inner_.AppendToLast(text); }
    void AppendRecord(const MessageRecord& record) override { inner_.AppendRecord(record); }

private:
    MessageLog& inner_;
};

// The steps after the input checks; a cancel escapes as RunCancelled.
void ReadAndConvert(const ConversionEntries& entries, TXMLFields& fields, RunContext& context,
                    const std::function<void()>& showLog, ConversionResult& result) {
    const ConversionOptions options = OptionsFromEntries(entries);
    InitXMLFields(fields);
    if (showLog) showLog();
    const bool useAutomation = UseAutomation(options);
    SheetPlace place;
    if (!ReadExcelFile(options, fields, context, &place)) {
        MessageRecord notFound;
        notFound.message = "В файле \"" + options.SourcePath + "\" не содержится Книга продаж" +
                           ", для нее не определены заголовки столбцов или имеются другие ошибки.";
        context.log.AppendRecord(notFound);
        // What was found nearest to a book, when a known cause is seen.
        const auto kind = useAutomation ? CellSourceKind::Automation : CellSourceKind::Workbook;
        if (const auto why = DiagnoseMissingBook(options.SourcePath, kind, options.Sheet, options.Password)) {
            notFound.message = *why;
            context.log.AppendRecord(notFound);
        }
        result.outcome = ConversionOutcome::ReadFailed;
        return;
    }
    const SalesBookResult book = CreateSalesBook(options, useAutomation, fields, context, &place);
    result.outcome = book.saved ? ConversionOutcome::Saved : ConversionOutcome::NotSaved;
    result.errors = book.errors;
    result.warnings = book.warnings;
    if (book.saved) {
        result.fileName = book.fileName;
        if (options.ValidateAfterSave) {
            KeepingLog validationLog(context.log);
            result.schemaValid =
                ValidateXmlFile(book.fileName, options.DataType, validationLog) == ValidationResult::Valid;
        }
    }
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
    } catch (const MissingSheetError& e) {
        // The chosen sheet is a wrong entry: nothing was read or logged.
        result = ConversionResult{};
        result.failure = InputCheckFailure{e.what(), EntryField::Sheet};
    } catch (const RunCancelled&) {
        context.log.Append(kRunCancelledLine);
        result = ConversionResult{};
        result.outcome = ConversionOutcome::Cancelled;
    }
    return result;
}

}  // namespace quill
