// Cell addresses in the A1 form.
#include "conversion/cell_address.h"

#include <algorithm>

namespace quill {

// Counts in base 26 without a zero digit, hence c - 1: column 27 starts as 28, yields "B", then
// "A", reversed to "AB".
std::string ColumnLetters(int column) {
    std::string letters;
    for (long c = std::max(column, 0) + 1L; c > 0; c = (c - 1) / 26) letters += static_cast<char>('A' + (c - 1) % 26);
    std::reverse(letters.begin(), letters.end());
    return letters;
}

std::string CellAddress(int row, int column) { return ColumnLetters(column) + std::to_string(std::max(row, 0) + 1L); }

}  // namespace quill
