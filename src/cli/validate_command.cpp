// quillbook-cli validate FILE [--type book|additional]: checks an XML file
// against the carried schema and prints the log lines.
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "cli/commands.h"
#include "common/message_log.h"
#include "validation/validation_command.h"
#include "validation/xsd_validator.h"

namespace quill::cli {
namespace {

constexpr const char* kUsage =
    "Использование / usage: quillbook-cli validate FILE [--type book|additional]\n"
    "  Проверяет XML-файл на соответствие XSD-схеме раздела 9 (book) или раздела 9.1\n"
    "  (additional); без --type - по самому файлу (элемент КнигаПродДЛ или Индекс\n"
    "  0000091 - раздел 9.1); схема версии 5.08 или 5.04 по ВерсФорм файла. Файл не в\n"
    "  кодировке windows-1251 - ошибка.\n"
    "  Checks an XML file against the XSD schema of section 9 (book) or 9.1\n"
    "  (additional); without --type the file says which (a КнигаПродДЛ element or\n"
    "  Индекс 0000091: 9.1). A file not in windows-1251 is an error.\n"
    "  Код выхода / exit status: 0 ошибок нет, 1 найдены ошибки, 2 неверные аргументы,\n"
    "  3 проверка не выполнена.\n";

}  // namespace

// Settles the arguments, then the file, then the section, and only then validates. The exit status
// keeps a file found invalid (kExitNotOk) apart from a check that could not be carried out
// (kExitFailure).
int RunValidate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file;
    std::optional<int> dataType;  // from the file when not given
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return kExitOk;
        }
        // A trailing --type without a value falls through to the unknown option message.
        if (a == "--type" && i + 1 < args.size()) {
            const std::string& type = args[++i];
            if (type == "book") {
                // 0 stands for section 9 and 1 for section 9.1, the numbering ValidateXmlFile
                // receives.
                dataType = 0;
            } else if (type == "additional") {
                dataType = 1;
            } else {
                err << "Неизвестный тип данных / unknown type: " << type << "\n" << kUsage;
                return kExitUsage;
            }
        } else if (!a.empty() && a[0] == '-') {
            err << "Неизвестный параметр / unknown option: " << a << "\n" << kUsage;
            return kExitUsage;
        } else if (file.empty()) {
            // An empty argument also lands here and leaves file empty, so a later argument can
            // still fill it.
            file = a;
        } else {
            err << "Лишний аргумент / extra argument: " << a << "\n" << kUsage;
            return kExitUsage;
        }
    }
    if (file.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    // With an error code the check does not throw: a missing path, a folder or a failed status
    // query all give false.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        err << "Файл не найден / file not found: " << file << "\n";
        return kExitFailure;
    }

    if (!dataType) {
        // The section's marks stand near the start of the file.
        std::ifstream in(file, std::ios::binary);
        // Reads at most 65536 bytes, so a large file is not loaded just to find its section.
        std::string head(1 << 16, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // Cuts the buffer to what was read: a 300-byte file leaves 300 characters, without the
        // zero padding. If the file could not be opened, head becomes empty.
        head.resize(static_cast<size_t>(in.gcount()));
        dataType = DataTypeOfXml(head);
    }

    // Declared outside the try so that the handler can still print the lines logged before the
    // failure.
    RecordingLog log;
    ValidationResult result;
    try {
        result = ValidateXmlFile(file, *dataType, log);
    } catch (const EXSDError& e) {
        for (const auto& line : log.lines) out << line << "\n";
        err << e.what() << "\n";
        return kExitFailure;
    }
    for (const auto& line : log.lines) out << line << "\n";
    // Any result other than Valid counts as errors found.
    return result == ValidationResult::Valid ? kExitOk : kExitNotOk;
}

}  // namespace quill::cli
