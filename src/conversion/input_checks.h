// The conversion command's entries and its input checks. The checks return
// what to show and where instead of showing it: the window shows a box on the
// named tab and focuses the named control; the command line prints the
// message and exits with a usage error.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "conversion/conversion_options.h"

namespace quill {

// The window's entries exactly as typed (texts untrimmed).
struct ConversionEntries {
    std::string eINN;
    std::string eKPP;
    std::string eMRI;
    std::string eIFNS;
    std::string eExcel;
    std::string edtXML2;
    std::string eNumDateSFDivider = "от";
    std::string eCorrNo = "0";
    int cbDataType = 0;
    bool rb1C = true;
    bool cbLastActual = false;
    bool IsShiftDown = false;
    bool cbAdd = false;
    std::array<std::string, 8> eTotals;  // e1 .. e8
    bool extraChecks = false;        // the checks beyond the format (warnings)
    bool validateAfterSave = false;  // the saved file against its schema
};

struct InputCheckFailure {
    std::string message;
    std::string tab;      // "sheetMain" or "sheetSettings"
    std::string control;  // the control to focus, by its name ("eINN", "btn1" ...)
};

// The checks in their fixed order; the first failing one is returned.
std::optional<InputCheckFailure> CheckConversionInputs(const ConversionEntries& entries);

// The options of a run from entries that passed the checks.
ConversionOptions OptionsFromEntries(const ConversionEntries& entries);

}  // namespace quill
