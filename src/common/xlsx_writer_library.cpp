// libxlsxwriter opened at first use.
#include "common/xlsx_writer_library.h"

#include "common/platform.h"

namespace quill {

// Opens the library and looks up its functions on the first call, then hands out the same filled
// table. The table is a function-local static: concurrent first calls wait for one initialization,
// and an exception leaves it unset, so the next call runs the lambda again.
const XlsxWriterLibrary& XlsxWriter() {
    static const XlsxWriterLibrary library = [] {
        // Static as well, so the handle outlives the lambda that fills the pointers. If a Bind
        // throws after this succeeded, the retry reuses the opened library.
        static const platform::SharedLibrary so(QUILL_XLSXWRITER_FILE);
        XlsxWriterLibrary w{};
        so.Bind(w.workbookNewOpt, "workbook_new_opt");
        so.Bind(w.workbookAddWorksheet, "workbook_add_worksheet");
        so.Bind(w.workbookAddFormat, "workbook_add_format");
        so.Bind(w.workbookClose, "workbook_close");
        so.Bind(w.workbookFree, "lxw_workbook_free");
        so.Bind(w.strerror, "lxw_strerror");
        so.Bind(w.formatSetNumFormat, "format_set_num_format");
        so.Bind(w.formatSetTextWrap, "format_set_text_wrap");
        so.Bind(w.formatSetAlign, "format_set_align");
        so.Bind(w.formatSetBold, "format_set_bold");
        so.Bind(w.worksheetSetColumn, "worksheet_set_column");
        so.Bind(w.worksheetMergeRange, "worksheet_merge_range");
        so.Bind(w.worksheetWriteString, "worksheet_write_string");
        so.Bind(w.worksheetWriteNumber, "worksheet_write_number");
        so.Bind(w.worksheetWriteDatetime, "worksheet_write_datetime");
        so.Bind(w.worksheetFreezePanes, "worksheet_freeze_panes");
        so.Bind(w.worksheetAutofilter, "worksheet_autofilter");
        return w;
    }();
    return library;
}

}  // namespace quill
