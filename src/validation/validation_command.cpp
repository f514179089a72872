// The steps of the validation command, shared by the window and the CLI.
#include "validation/validation_command.h"

#include <filesystem>
#include <utility>

#include "validation/carried_schemas.h"
#include "validation/xsd_validator.h"

namespace quill {

ValidationResult ValidateXmlFile(const std::string& fileName, int dataType, MessageLog& log) {
    log.Clear();
    const std::string fullPath = std::filesystem::absolute(fileName).lexically_normal().string();

    TXSDValidator validator;
    // A file that cannot be read is a failure of the check, not a verdict.
    std::string text = ReadXmlFileBytes(fullPath, TXSDValidator::kDefaultMaxDocumentSize);
    // The answer is not looked at: a load failure is reported by Valid.
    validator.ParseXml(std::move(text));

    const auto version = validator.DocumentElementAttribute("ВерсФорм");
    const CarriedSchema schema = SalesBookSchema(dataType, version.value_or(""));
    // The schema goes to the validator as text; no file is written anywhere.
    if (!validator.AddXsd(schema.text))
        throw EXSDError("Встроенная XSD-схема " + std::string(schema.fileName) + " не загружена: " +
                        validator.Error());

    log.Append("Файл XML: '" + fullPath + "'.");
    if (validator.Valid()) {
        log.Append("Проверка завершена: ошибок нет!");
        return ValidationResult::Valid;
    }
    log.Append("Во время проверки были обнаружены следующие ошибки: " + validator.Error());
    return ValidationResult::Invalid;
}

}  // namespace quill
