// ИНН check digits and the КПП pattern.
#include "conversion/tax_ids.h"

#include <array>
#include <cstddef>

namespace quill {

namespace {

// Compares against plain character codes, so the locale plays no part and a negative `char` is
// simply no digit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCapitalLatin(char c) { return c >= 'A' && c <= 'Z'; }

bool AllDigits(std::string_view s) {
    for (char c : s)
        if (!IsDigit(c)) return false;
    // Empty text is refused, since the loop alone would accept it.
    return !s.empty();
}

// The check digit over the first weights.size() digits: the weighted sum
// modulo 11, then modulo 10.
template <size_t N>
int CheckDigit(std::string_view digits, const std::array<int, N>& weights) {
    // Needs at least N decimal digits; `InnCheckDigitsValid` checks the form first. For 1234567894
    // the nine products sum to 279, 279 % 11 = 4, and the tenth digit is 4. A remainder of 10
    // becomes 0.
    int sum = 0;
    for (size_t i = 0; i < N; ++i) sum += (digits[i] - '0') * weights[i];
    return sum % 11 % 10;
}

}  // namespace

bool IsInnForm(std::string_view inn) { return (inn.size() == 10 || inn.size() == 12) && AllDigits(inn); }

bool InnCheckDigitsValid(std::string_view inn) {
    if (!IsInnForm(inn)) return false;
    if (inn.size() == 10) {
        constexpr std::array<int, 9> w{2, 4, 10, 3, 5, 9, 4, 6, 8};
        return CheckDigit(inn, w) == inn[9] - '0';
    }
    constexpr std::array<int, 10> w11{7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    constexpr std::array<int, 11> w12{3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    // The 12th digit is computed over the first eleven, so it covers the 11th, itself a check
    // digit.
    return CheckDigit(inn, w11) == inn[10] - '0' && CheckDigit(inn, w12) == inn[11] - '0';
}

bool IsKppForm(std::string_view kpp) {
    // Checked first: `substr` throws when its start lies beyond the text.
    if (kpp.size() != 9) return false;
    if (!AllDigits(kpp.substr(0, 4)) || !AllDigits(kpp.substr(6, 3))) return false;
    for (char c : kpp.substr(4, 2))
        if (!IsDigit(c) && !IsCapitalLatin(c)) return false;
    return true;
}

bool IsTaxOfficeCode(std::string_view code) { return code.size() == 4 && AllDigits(code); }

}  // namespace quill
