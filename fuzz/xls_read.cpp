// Fuzz target: a whole workbook read from bytes through the workbook file
// facade, then every stored cell of every sheet asked for its value, display
// text and merge state. Only the documented errors may end a read or a
// rendering. The bytes are also read for their values alone, as the
// conversion reads them, once with every sheet's second half read ahead on
// another thread and once without: both must give the same cells and the
// same error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "numfmt/display_text.h"
#include "workbook/list_error.h"
#include "workbook_snapshot.h"
#include "xls/xls_file.h"

using namespace quill;

namespace {

std::string ValuesRead(std::string_view bytes, int64_t readAheadBytes) {
    TXLSFile xls;
    xls.SetReadEmptyCells(false);
    xls.SetReadRowFormats(false);
    xls.SetReadColumnFormats(false);
    xls.SetReadAheadBytes(readAheadBytes);
    std::string error;
    try {
        xls.OpenBytes(bytes);
    } catch (const ECoreError& e) {
        error = std::string(e.what()) + " at " + std::to_string(e.Place().RecordOffset);
    }
    return error + "\n" + fuzz::WorkbookSnapshot(xls.Workbook());
}

}  // namespace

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
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (ValuesRead(bytes, 0) != ValuesRead(bytes, -1)) std::abort();
    return 0;
}
