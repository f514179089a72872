// The choice of the cell source of a run and the run's reading of the workbook.
#include "conversion/automation_source.h"
#include "conversion/sheet_reader.h"
#include "conversion/workbook_source.h"

namespace quill {

std::unique_ptr<CellSource> MakeCellSource(bool useAutomation, const LocaleFormatSettings& settings) {
    if (useAutomation) return std::make_unique<AutomationSource>(settings);
    return std::make_unique<WorkbookSource>(settings);
}

bool ReadExcelFile(const ConversionOptions& options, TXMLFields& fields, RunContext& context, SheetPlace* place) {
    const std::unique_ptr<CellSource> source = MakeCellSource(UseAutomation(options), options.FormatSettings);
    source->ChooseSheet(options.Sheet);
    source->SetPassword(options.Password);
    return ReadSheet(*source, options.SourcePath, fields, context, place);
}

}  // namespace quill
