// Finding the chosen sheet of a workbook.
#include "conversion/sheet_choice.h"

#include <charconv>

#include "workbook/workbook.h"

namespace quill {

namespace {

constexpr int kListedSheets = 50;  // sheets named in the message at most

std::string SheetList(const TSheets& sheets) {
    std::string list;
    for (int i = 0; i < sheets.Count() && i < kListedSheets; ++i)
        list += (i ? ", " : "") + std::to_string(i) + " «" + sheets.GetSheet(i).Name() + "»";
    if (sheets.Count() > kListedSheets) list += ", …";
    return list.empty() ? "нет ни одного" : list;
}

}  // namespace

int ChosenSheetIndex(const TWorkbook& workbook, const std::string& choice) {
    if (choice.empty()) return 0;
    const TSheets& sheets = workbook.Sheets();
    for (int i = 0; i < sheets.Count(); ++i)
        if (sheets.GetSheet(i).Name() == choice) return i;
    int index = -1;
    const char* end = choice.data() + choice.size();
    const auto r = std::from_chars(choice.data(), end, index);
    if (r.ec == std::errc() && r.ptr == end && index >= 0 && index < sheets.Count()) return index;
    throw MissingSheetError("В книге нет листа \"" + choice + "\" (имя листа или номер с 0). Листы книги: " +
                            SheetList(sheets));
}

}  // namespace quill
