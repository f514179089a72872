// Telling a workbook file's kind by its content rather than its name: the
// one place that decides which reader opens a file.
#pragma once

#include <string>
#include <string_view>

namespace quill {

enum class TWorkbookFileKind { Compound, Zip, Other };

// The kind by the first bytes: the compound file signature D0 CF 11 E0 A1 B1
// 1A E1, or a zip local header / empty archive "PK\3\4", "PK\5\6".
TWorkbookFileKind DetectWorkbookKind(std::string_view firstBytes);
// The kind of the file at path; Other when it cannot be read.
TWorkbookFileKind DetectWorkbookFileKind(const std::string& path);

}  // namespace quill
