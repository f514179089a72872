// The validation command without its window: checks an XML file against the
// carried schema of the chosen data type and writes the result to the log.
#pragma once

#include <string>
#include <string_view>

#include "common/message_log.h"

namespace quill {

enum class ValidationResult { Valid, Invalid };

// Clears the log, validates the file and adds the log lines
//   "Файл XML: '<full path>'."
//   "Проверка завершена: ошибок нет!"   or
//   "Во время проверки были обнаружены следующие ошибки: <reasons>".
// dataType 0 is the sales book, any other value the additional sheet. The
// schema follows the document's ВерсФорм: "5.08" selects the 5.08 schema of
// the data type, anything else the 5.04 one. A document that cannot be parsed
// is answered Invalid with the parser's reason. Throws EXSDError when the
// check itself cannot run (the file cannot be read or is too large, a carried
// schema is refused); the log has then been cleared only.
// A file that does not declare windows-1251 is reported as an error too.
ValidationResult ValidateXmlFile(const std::string& fileName, int dataType, MessageLog& log);

// True when the XML declaration at the start names windows-1251 (any case).
bool DeclaresWindows1251(std::string_view text);
// The data type a file says it is: 1 (the additional sheet) when it has the
// element КнигаПродДЛ or Индекс="0000091", else 0 (the sales book).
int DataTypeOfXml(std::string_view text);

}  // namespace quill
