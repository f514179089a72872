// Writing a table (see declaration_table.h) to a spreadsheet file: .xlsx
// through libxlsxwriter (amounts as numbers with two decimals, dates as
// dates, ИНН/КПП and codes as text, merged header cells) or .csv (UTF-8 with
// a byte order mark, ";" between fields, quoted where needed). The file is
// written under a temporary name in the target folder and renamed into place
// by Finish, so a failed or interrupted write leaves no partial file.
#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "common/core_error.h"
#include "declaration/declaration_table.h"

namespace quill {

class ETableWriteError : public ECoreError {
public:
    using ECoreError::ECoreError;
};

class TTableFileWriter : public TTableSink {
public:
    // Completes the file and moves it into place; raises ETableWriteError.
    virtual void Finish() = 0;
};

// The writer for path by its extension (.xlsx or .csv, any case); raises
// ETableWriteError for any other name or when the folder cannot take a file.
std::unique_ptr<TTableFileWriter> MakeTableWriter(const std::string& path);

// The .csv form of the table on a stream (no byte order mark).
std::unique_ptr<TTableSink> MakeCsvStreamWriter(std::ostream& out);

}  // namespace quill
