// Every stored cell of every sheet of a workbook as text, in storage order,
// with its value, format and merge mark, and each sheet's merged areas
// counted: two readings of one file compare as equal texts.
#pragma once

#include <cstdio>
#include <string>

#include "workbook/workbook.h"

namespace quill::fuzz {

inline std::string WorkbookSnapshot(TWorkbook& wb) {
    std::string out;
    for (int s = 0; s < wb.Sheets().Count(); ++s) {
        TSheet& sheet = wb.Sheets().GetSheet(s);
        TCells& cells = sheet.Cells();
        out += "sheet " + std::to_string(s) + " merged " + std::to_string(sheet.Ranges().RangesCount()) + "\n";
        for (int i = 0; i < cells.Count(); ++i) {
            TCell c = cells.GetItem(i);
            const TCellValueView v = c.Value();
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", v.number);
            out += std::to_string(c.Row()) + "," + std::to_string(c.Col()) + " xf" + std::to_string(c.XFTableIndex()) +
                   " k" + std::to_string(int(v.kind)) + " " + number + " " + (v.boolean ? "T" : "F") + " [" +
                   std::string(v.text) + "]" + (c.Merged() ? " m" : "") + "\n";
        }
    }
    return out;
}

}  // namespace quill::fuzz
