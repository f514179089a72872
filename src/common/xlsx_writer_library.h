// libxlsxwriter, opened when the first .xlsx file is written (a table of a
// declaration, a run's report): the functions those writers call, typed as
// the library declares them. Other runs do not load it, nor what it pulls in.
#pragma once

#include <xlsxwriter.h>

namespace quill {

struct XlsxWriterLibrary {
    decltype(&::workbook_new_opt) workbookNewOpt;
    decltype(&::workbook_add_worksheet) workbookAddWorksheet;
    decltype(&::workbook_add_format) workbookAddFormat;
    decltype(&::workbook_close) workbookClose;
    decltype(&::lxw_workbook_free) workbookFree;
    decltype(&::lxw_strerror) strerror;
    decltype(&::format_set_num_format) formatSetNumFormat;
    decltype(&::format_set_text_wrap) formatSetTextWrap;
    decltype(&::format_set_align) formatSetAlign;
    decltype(&::format_set_bold) formatSetBold;
    decltype(&::worksheet_set_column) worksheetSetColumn;
    decltype(&::worksheet_merge_range) worksheetMergeRange;
    decltype(&::worksheet_write_string) worksheetWriteString;
    decltype(&::worksheet_write_number) worksheetWriteNumber;
    decltype(&::worksheet_write_datetime) worksheetWriteDatetime;
    decltype(&::worksheet_freeze_panes) worksheetFreezePanes;
    decltype(&::worksheet_autofilter) worksheetAutofilter;
};

// The library, loaded at the first call; raises ECoreError (MissingLibrary,
// in Russian, naming the library) when it cannot be, and tries again next time.
const XlsxWriterLibrary& XlsxWriter();

}  // namespace quill
