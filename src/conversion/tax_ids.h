// The forms of the tax numbers a sales book and the company's entries carry:
// ИНН (10 digits for an organisation, 12 for an individual) with its check
// digits, and КПП (4 digits, 2 digits or capital Latin letters, 3 digits).
#pragma once

#include <string_view>

namespace quill {

// Ten or twelve digits "0".."9", nothing else.
bool IsInnForm(std::string_view inn);
// True when an ИНН of the right form also has the right check digits
// (the 10th of a 10-digit number; the 11th and 12th of a 12-digit one).
bool InnCheckDigitsValid(std::string_view inn);
// Nine characters: 4 digits, 2 digits or capital Latin letters, 3 digits.
bool IsKppForm(std::string_view kpp);
// Exactly four digits (a tax-office code).
bool IsTaxOfficeCode(std::string_view code);

}  // namespace quill
