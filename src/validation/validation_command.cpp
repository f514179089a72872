// The steps of the validation command, shared by the window and the CLI.
#include "validation/validation_command.h"

#include <cctype>
#include <filesystem>
#include <utility>

#include "common/encoding.h"

#include "validation/carried_schemas.h"
#include "validation/xsd_validator.h"

namespace quill {

ValidationResult ValidateXmlFile(const std::string& fileName, int dataType, MessageLog& log) {
    log.Clear();
    const std::string fullPath = std::filesystem::absolute(fileName).lexically_normal().string();

    TXSDValidator validator;
    // A file that cannot be read is a failure of the check, not a verdict.
    std::string text = ReadXmlFileBytes(fullPath, TXSDValidator::kDefaultMaxDocumentSize);
    const bool windows1251 = DeclaresWindows1251(text);
    // A load failure is reported by Valid. The document is read to its
    // document element here and checked whole in the validating pass.
    validator.ParseXmlHead(std::move(text));

    const auto version = validator.DocumentElementAttribute("ВерсФорм");
    const CarriedSchema schema = SalesBookSchema(dataType, version.value_or(""));
    // The schema goes to the validator as text; no file is written anywhere.
    if (!validator.AddXsd(schema.text))
        throw EXSDError("Встроенная XSD-схема " + std::string(schema.fileName) + " не загружена: " + validator.Error());

    log.Append("Файл XML: '" + fullPath + "'.");
    const bool valid = validator.Valid();
    // The tax service takes windows-1251 files only, whatever the schema says;
    // the encoding counts only for a well-formed file.
    const bool loaded = validator.Loaded();
    const std::string encodingError = loaded && !windows1251 ? "Файл должен быть в кодировке windows-1251" : "";
    if (valid && encodingError.empty()) {
        log.Append("Проверка завершена: ошибок нет!");
        return ValidationResult::Valid;
    }
    std::string reasons = valid ? std::string() : validator.Error();
    if (!encodingError.empty()) reasons += (reasons.empty() ? "" : "\n") + encodingError;
    log.Append("Во время проверки были обнаружены следующие ошибки: " + reasons);
    return ValidationResult::Invalid;
}

bool DeclaresWindows1251(std::string_view text) {
    // The declaration, if any, is the very start of the file.
    if (text.rfind("<?xml", 0) != 0) return false;
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return false;
    size_t i = at + 8;
    while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '=' || declaration[i] == '\t')) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return false;
    const char quote = declaration[i++];
    const size_t end = declaration.find(quote, i);
    if (end == std::string_view::npos) return false;
    std::string name(declaration.substr(i, end - i));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "windows-1251";
}

int DataTypeOfXml(std::string_view text) {
    // The additional sheet's element and index, in the file's own encoding:
    // windows-1251 as the format wants, or UTF-8.
    for (const std::string& marker : {std::string("КнигаПродДЛ"), std::string("Индекс=\"0000091\"")}) {
        if (text.find(marker) != std::string_view::npos) return 1;
        if (text.find(EncodeWindows1251(marker)) != std::string_view::npos) return 1;
    }
    return 0;
}

}  // namespace quill
