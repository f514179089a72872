// One finding of a run as a record: how severe it is, where it was found
// (the row's number as the book writes it, the sheet, the cell, the column
// number of the printed form and the field) and its message, which is the
// log line itself. Reports are written from these records.
#pragma once

#include <string>

namespace quill {

enum class MessageSeverity {
    Error,    // counted; blocks saving unless forced
    Warning,  // an extra check: counted apart, never blocks
};

// "error" or "warning", as reports write it.
const char* SeverityText(MessageSeverity severity);

struct MessageRecord {
    MessageSeverity severity = MessageSeverity::Error;
    std::string rowNumberText;  // the row's number text ("5"); empty for a message about no row
    std::string sheet;          // the worksheet's name
    std::string cell;           // "O11", or "C11:D11" for a field over several columns
    std::string column;         // the column number of the printed form ("13б")
    std::string field;          // the field's caption ("Дата счета-фактуры продавца")
    std::string attribute;      // the element or attribute of the XML file ("ДатаСчФПрод")
    std::string message;        // the log line
    long rowIndex = -1;         // the data row's index, when the finder knows it and the row is not current
};

}  // namespace quill
