// Telling a workbook file's kind by its content rather than its name: the
// one place that decides which reader opens a file, and that tells the user
// why a file could not be opened.
#pragma once

#include <cstddef>
#include <exception>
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

// What a file holds, as far as its bytes tell, for explaining a failed open.
enum class TFileContent {
    Missing,            // no such file
    Directory,          // a folder, not a file
    Unreadable,         // exists but cannot be read (permissions)
    Empty,              // 0 bytes
    Compound,           // a compound file (.xls and other Office 97-2003 files)
    CompoundCut,        // a compound file that ends before the sectors its header lists
    Zip,                // a zip package (.xlsx)
    ZipCut,             // a zip package without its central directory: cut short
    OpenDocument,       // a zip package of another OpenDocument file (.odt, .odp)
    OpenDocumentSheet,  // an OpenDocument spreadsheet (.ods)
    OldWorksheet,       // an Excel 2.x-4.0 worksheet (a bare BIFF2-4 record stream)
    Html,               // a web page (often saved by other programs under an .xls name)
    Xml,                // an XML file (such as the Excel 2003 XML spreadsheet)
    Text,               // plain text: CSV, tab-separated or other
    Other,              // something else
};

// What the file at path holds (reads its first bytes, and for a compound
// file or a zip package also its size and its last bytes).
TFileContent DetectFileContent(const std::string& path);

// Why the file at path could not be opened as a workbook, in Russian for the
// user ("файл защищён паролем"), decided from the failure the reader raised
// and the file's content; empty when nothing is known beyond the failure.
std::string OpenFailureReason(const std::string& path, const std::exception* failure);

}  // namespace quill
