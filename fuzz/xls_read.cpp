// Fuzz target: a whole workbook read from bytes through the workbook file
// facade, then every stored cell of every sheet asked for its value, display
// text and merge state. Only the documented errors may end a read or a
// rendering.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "numfmt/display_text.h"
#include "workbook/list_error.h"
#include "xls/xls_file.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXLSFile xls;
    try {
        xls.OpenBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ECoreError&) {
        // EXLSError, ECFileError, the errors of encrypted files, and
        // EListError for a shared string index beyond the table.
    }
    TSheets& sheets = xls.Workbook().Sheets();
    for (int i = 0; i < sheets.Count(); ++i) {
        TCells& cells = sheets[i].Cells();
        for (int k = 0; k < cells.Count(); ++k) {
            TCell cell = cells.GetItem(k);
            cell.Value();
            cell.Merged();
            try {
                cell.ValueAsString();
            } catch (const EConvertError&) {
                // A fraction format whose denominator is no integer: documented.
            }
        }
    }
    return 0;
}
