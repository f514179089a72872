// Telling a workbook file's kind by its content rather than its name: the
// one place that decides which reader opens a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quill {

enum class TWorkbookFileKind { Compound, Zip, OpenDocument, Other };

// The kind by the first bytes: the compound file signature D0 CF 11 E0 A1 B1
// 1A E1; an OpenDocument spreadsheet, a zip whose first entry is the stored
// "mimetype" naming it (as the format requires); else any zip local header or
// empty archive "PK\3\4", "PK\5\6". kWorkbookKindProbeBytes are enough.
inline constexpr size_t kWorkbookKindProbeBytes = 128;
TWorkbookFileKind DetectWorkbookKind(std::string_view firstBytes);
// The kind of the file at path; Other when it cannot be read.
TWorkbookFileKind DetectWorkbookFileKind(const std::string& path);

}  // namespace quill
