// libxlsxwriter opened at first use.
#include "common/xlsx_writer_library.h"

#include <type_traits>

#include "common/platform.h"

namespace quill {

const XlsxWriterLibrary& XlsxWriter() {
    static const XlsxWriterLibrary library = [] {
        static const platform::SharedLibrary so(QUILL_XLSXWRITER_FILE);
        XlsxWriterLibrary w{};
        const auto bind = [](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(so.Function(name));
        };
        bind(w.workbookNewOpt, "workbook_new_opt");
        bind(w.workbookAddWorksheet, "workbook_add_worksheet");
        bind(w.workbookAddFormat, "workbook_add_format");
        bind(w.workbookClose, "workbook_close");
        bind(w.workbookFree, "lxw_workbook_free");
        bind(w.strerror, "lxw_strerror");
        bind(w.formatSetNumFormat, "format_set_num_format");
        bind(w.formatSetTextWrap, "format_set_text_wrap");
        bind(w.formatSetAlign, "format_set_align");
        bind(w.formatSetBold, "format_set_bold");
        bind(w.worksheetSetColumn, "worksheet_set_column");
        bind(w.worksheetMergeRange, "worksheet_merge_range");
        bind(w.worksheetWriteString, "worksheet_write_string");
        bind(w.worksheetWriteNumber, "worksheet_write_number");
        bind(w.worksheetWriteDatetime, "worksheet_write_datetime");
        bind(w.worksheetFreezePanes, "worksheet_freeze_panes");
        bind(w.worksheetAutofilter, "worksheet_autofilter");
        return w;
    }();
    return library;
}

}  // namespace quill
