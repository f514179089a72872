// Cell addresses as a spreadsheet shows them: column letters and "O11".
#pragma once

#include <string>

namespace quill {

// Column letters of a column counted from 0: 0 -> "A", 25 -> "Z", 26 -> "AA".
std::string ColumnLetters(int column);
// "O11" for row 10 and column 14, both counted from 0.
std::string CellAddress(int row, int column);

}  // namespace quill
