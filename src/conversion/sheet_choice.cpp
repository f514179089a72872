// Finding the chosen sheet of a workbook.
#include "conversion/sheet_choice.h"

#include <charconv>

#include "workbook/workbook.h"

namespace quill {

namespace {

constexpr int kListedSheets = 50;  // sheets named in the message at most

// A name from the file as it is shown: control characters (a line break, a
// terminal's escape) become "?".
std::string Shown(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = '?';
    return name;
}

std::string SheetList(const TSheets& sheets) {
    std::string list;
    for (int i = 0; i < sheets.Count() && i < kListedSheets; ++i)
        list += (i ? ", " : "") + std::to_string(i) + " «" + Shown(sheets.GetSheet(i).Name()) + "»";
    if (sheets.Count() > kListedSheets) list += ", …";
    return list;
}

}  // namespace

int ChosenSheetIndex(const TWorkbook& workbook, const std::string& choice) {
    const TSheets& sheets = workbook.Sheets();
    // A book without sheets is refused when the sheet is attached, as a
    // file that cannot be read.
    if (choice.empty() || sheets.Count() == 0) return 0;
    for (int i = 0; i < sheets.Count(); ++i)
        if (sheets.GetSheet(i).Name() == choice) return i;
    int index = -1;
    const char* end = choice.data() + choice.size();
    const auto r = std::from_chars(choice.data(), end, index);
    if (r.ec == std::errc() && r.ptr == end && index >= 0 && index < sheets.Count()) return index;
    throw MissingSheetError("В книге нет листа \"" + choice +
                            "\" (имя листа или номер с 0). Листы книги: " + SheetList(sheets));
}

}  // namespace quill
