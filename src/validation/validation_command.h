// The validation command without its window: checks an XML file against the
// carried schema of the chosen data type and writes the result to the log.
#pragma once

#include <string>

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
ValidationResult ValidateXmlFile(const std::string& fileName, int dataType, MessageLog& log);

}  // namespace quill
