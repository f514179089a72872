// The options of one conversion run, filled from the window's entries (or the
// command line's) once the input checks have passed; the reading, splitting
// and row conversion read them instead of the controls.
#pragma once

#include <array>
#include <string>

#include "common/locale_settings.h"

namespace quill {

struct ConversionOptions {
    std::string SourcePath;  // as typed; opened trimmed
    std::string TargetDir;   // as typed
    int DataType = 0;        // 0 sales book, otherwise the additional sheet
    bool Layout1C = true;    // ИНН/КПП of a party in one column, split at "/"
    std::string NumDateDivider = "от";
    std::string Inn;
    std::string Kpp;
    std::string MriCode;
    std::string IfnsCode;
    // The correction number as typed; turned into the integer `CorrNum` when
    // row conversion starts (a text that is not an integer ends the run there).
    std::string CorrNumText = "0";
    bool LastActual = false;
    bool FormWithErrors = false;  // force mode
    bool UseBook = false;
    // Sales without tax at 20 %, 18 %, 10 %, 0 %; tax at 20 %, 18 %, 10 %;
    // tax-free sales. Each trimmed.
    std::array<std::string, 8> AddTotals;
    // The checks beyond the format (warnings), and validating the saved file
    // against its schema; both off unless asked for.
    bool ExtraChecks = false;
    bool ValidateAfterSave = false;
    // The sheet read (empty for the first; see ChosenSheetIndex) and the
    // password of an encrypted .xls.
    std::string Sheet;
    std::string Password;
    // The regional settings of the run: cell texts and number reading follow them.
    LocaleFormatSettings FormatSettings = LocaleFormatSettings::Russian();
};

}  // namespace quill
