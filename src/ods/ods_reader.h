// Loads an OpenDocument spreadsheet (.ods) into the workbook model: the
// tables in document order with their names and visibility, and the cells and
// merged areas of the first table (or of every table on request). Values are
// taken by their value type (numbers, percentages, currency amounts, dates
// and times as date-times counted from 30 December 1899, Booleans, text);
// the number styles become format codes of the model, so that a value reads
// the same as it would from the same book saved as .xlsx.
//
// The package goes through the same zip and XML layer as the .xlsx loader,
// with its limits; content.xml is streamed, repeated empty rows and columns
// cost nothing. Hostile input ends in EODSError naming the file.
#pragma once

#include <cstddef>
#include <string>

#include "xlsx/xlsx_reader.h"

namespace quill {

class TWorkbook;

// The read options and sheet limits are those of .xlsx: LibreOffice keeps
// the same 1,048,576 rows and 16,384 columns.
using TODSReadOptions = TXLSXReadOptions;

// Clears the workbook, raises its cell limits and fills it from the package.
// Raises EODSError; the workbook is then left partly filled.
void LoadOdsWorkbook(const std::string& path, TWorkbook& workbook, const TODSReadOptions& options = {});
void LoadOdsWorkbookFromMemory(const void* data, size_t size, const std::string& displayName, TWorkbook& workbook,
                               const TODSReadOptions& options = {});

}  // namespace quill
