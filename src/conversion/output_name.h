// The name of the tax file: directory, prefix of the data type, tax-office
// codes, ИНН and КПП, the date and a fresh GUID.
#pragma once

#include <string>

#include "conversion/conversion_options.h"

namespace quill {

// The current local date as YYYYMMDD.
std::string DateStamp();
// A new random (version 4) GUID: 36 characters, upper-case hex, no braces.
std::string GuidText();

// The full output path; every option text is taken as typed.
std::string OutputFileName(const ConversionOptions& options, const std::string& dateStamp, const std::string& guidText);

}  // namespace quill
