// The list of quillbook-cli's commands and the dispatch by the first argument.
#include "cli/commands.h"

#include <exception>

namespace quill::cli {

namespace {

void PrintUsage(std::ostream& out) {
    out << "Использование / usage: quillbook-cli COMMAND [OPTIONS]\n\n"
           "Команды / commands:\n";
    // The list is taken from Commands(), so a command added there appears in the usage text
    // without a change here.
    for (const auto& c : Commands()) out << "  " << c.name << "\t" << c.summary << "\n";
    out << "\nquillbook-cli COMMAND --help: справка по команде / help on a command.\n";
}

}  // namespace

const std::vector<Command>& Commands() {
    // Built on the first call and shared from then on. RunConvert and RunInspect are overloaded,
    // and a bare overloaded name cannot initialise a std::function, so lambdas pick the overload
    // without an input stream.
    static const std::vector<Command> commands = {
        {"batch", "преобразовать книги продаж по списку / convert the sales books of a list", RunBatch},
        {"convert",
         "сформировать XML-файл книги продаж из книги Excel / convert a sales book workbook to the tax XML file",
         [](const auto& args, auto& out, auto& err) { return RunConvert(args, out, err); }},
        {"inspect", "показать листы и ячейки книги / show the sheets and cells of a workbook",
         [](const auto& args, auto& out, auto& err) { return RunInspect(args, out, err); }},
        {"show", "показать XML-файл книги продаж как таблицу (.xlsx, .csv) / show a sales book XML file as a table",
         RunShow},
        {"validate", "проверка XML-файла по XSD-схеме / validate an XML file against the XSD schema", RunValidate},
    };
    return commands;
}

// With no arguments the usage goes to err with status 2; asked for by --help it goes to out with
// status 0.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        PrintUsage(err);
        return kExitUsage;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(out);
        return kExitOk;
    }
    // The command's own name is dropped: "batch list.csv --out d" hands on "list.csv", "--out",
    // "d".
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const auto& c : Commands()) {
        if (c.name != name) continue;
        try {
            return c.run(rest, out, err);
        } catch (const std::exception& e) {
            err << e.what() << "\n";
            return kExitFailure;
        }
    }
    // Reached only when no name matched, since a matching command returns from the loop whether it
    // succeeds or throws.
    err << "Неизвестная команда / unknown command: " << name << "\n";
    PrintUsage(err);
    return kExitUsage;
}

}  // namespace quill::cli
