// TXLSFile: the one object through which the rest of the program uses the
// workbook reader. It owns the workbook, loads it from an .xls file, a stream
// or bytes in memory, and holds the reader's switches and the code page of
// 8-bit text.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "workbook/workbook.h"
#include "xls/xls_reader.h"

namespace quill {

class TXLSFile {
public:
    TXLSFile();
    TXLSFile(const TXLSFile&) = delete;
    TXLSFile& operator=(const TXLSFile&) = delete;

    TWorkbook& Workbook() { return FWorkbook; }
    const TWorkbook& Workbook() const { return FWorkbook; }

    // Passwords are UTF-8 here; the reader takes them as UTF-16 code units.
    void OpenFile(const std::string& fileName) { OpenProtectedFile(fileName, {}); }
    void OpenProtectedFile(const std::string& fileName, std::string_view password);
    void OpenStream(std::istream& stream) { OpenProtectedStream(stream, {}); }
    void OpenProtectedStream(std::istream& stream, std::string_view password);
    // A whole workbook file held in memory.
    void OpenBytes(std::string_view bytes) { OpenProtectedBytes(bytes, {}); }
    void OpenProtectedBytes(std::string_view bytes, std::string_view password);

    // Empties the workbook (no sheets) and clears DataFromFile.
    void Clear();

    TProgressEvent OnProgress;

    bool ReadEmptyCells() const { return FOptions.ReadEmptyCells; }
    void SetReadEmptyCells(bool v) { FOptions.ReadEmptyCells = v; }
    bool ReadRowFormats() const { return FOptions.ReadRowFormats; }
    void SetReadRowFormats(bool v) { FOptions.ReadRowFormats = v; }
    bool ReadColumnFormats() const { return FOptions.ReadColumnFormats; }
    void SetReadColumnFormats(bool v) { FOptions.ReadColumnFormats = v; }
    bool ReadFormulas() const { return FOptions.ReadFormulas; }
    void SetReadFormulas(bool v) { FOptions.ReadFormulas = v; }
    bool RaiseErrorOnReadUnknownFormula() const { return FOptions.RaiseErrorOnReadUnknownFormula; }
    void SetRaiseErrorOnReadUnknownFormula(bool v) { FOptions.RaiseErrorOnReadUnknownFormula = v; }
    bool ReadDrawings() const { return FOptions.ReadDrawings; }
    void SetReadDrawings(bool v) { FOptions.ReadDrawings = v; }
    int64_t ReadAheadBytes() const { return FOptions.ReadAheadBytes; }
    void SetReadAheadBytes(int64_t bytes) { FOptions.ReadAheadBytes = bytes; }
    const TReaderOptions& Options() const { return FOptions; }

    bool DataFromFile() const { return FDataFromFile; }

    // The code page of this workbook's 8-bit text and the separator of its
    // lists (formulas, validation lists); no other workbook sees them.
    int CodePage() const { return FWorkbook.CodePage(); }
    void SetCodePage(int codePage) { FWorkbook.SetCodePage(codePage); }
    char ListSeparator() const { return FListSeparator; }
    void SetListSeparator(char separator) { FListSeparator = separator; }
    // Tried when the given password does not open an encrypted workbook
    // (UTF-8 here); initially the published default.
    std::string DefaultPassword() const;
    void SetDefaultPassword(std::string_view password);

private:
    template <class ReadStep>
    void Open(ReadStep read);

    TWorkbook FWorkbook{1};
    TReaderOptions FOptions;
    bool FDataFromFile = false;
    char FListSeparator = ';';
};

}  // namespace quill
