// ECoreError: the base of the core's exceptions (the workbook readers, the
// document's save, the schema validator). Besides its message, which stays
// exactly as each subclass forms it, it keeps as data the file it concerns
// and where in that file the failure happened, so that a caller can tell the
// user why a file could not be read without parsing the message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quill {

// What the thrower knows about why a file could not be read, beyond its
// message: enough to tell the user what to do about it.
enum class TFileFault : uint8_t {
    Unknown,
    Encrypted,       // protected by a password that was not given or does not fit,
                     // or by an encryption the reader does not support
    OldFormat,       // an Excel 5.0/95 workbook (a "Book" stream, no "Workbook")
    ForeignFormat,   // not the format of the reader it was given to at all
    MissingLibrary,  // a library the reader needs cannot be loaded (the message names it)
};

// Where a failure happened; empty texts and -1 mean "not known".
struct TErrorPlace {
    std::string File;           // the path as it was opened
    std::string Stream;         // .xls: the compound-file stream ("Workbook")
    int64_t RecordOffset = -1;  // .xls: offset of the record in that stream
    std::string Part;           // .xlsx: the package part ("xl/worksheets/sheet1.xml")
    std::string Cell;           // .xlsx: the cell ("B7")
};

class ECoreError : public std::runtime_error {
public:
    explicit ECoreError(const std::string& message, TFileFault fault = TFileFault::Unknown)
        : std::runtime_error(message), FFault(fault) {}

    TFileFault Fault() const { return FFault; }
    void SetFault(TFileFault fault) { FFault = fault; }

    const TErrorPlace& Place() const { return FPlace; }
    TErrorPlace& Place() { return FPlace; }
    // Sets the file unless one is known already (the innermost knows best).
    void SetFileIfUnknown(const std::string& file) {
        if (FPlace.File.empty()) FPlace.File = file;
    }

private:
    TFileFault FFault;
    TErrorPlace FPlace;
};

// A text that is not the number it should be ("'1x' is not a valid integer
// value"), and a number-format part that cannot be read.
class EConvertError : public ECoreError {
public:
    using ECoreError::ECoreError;
};

}  // namespace quill
