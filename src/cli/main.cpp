// quillbook-cli: the command line front end. Dispatches to the registered
// subcommands (convert, validate, inspect).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/commands.h"

namespace quill::cli {

std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

}  // namespace quill::cli

namespace {

void PrintUsage(std::ostream& out) {
    out << "Использование / usage: quillbook-cli COMMAND [OPTIONS]\n\n"
           "Команды / commands:\n";
    auto commands = quill::cli::Commands();
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : commands) out << "  " << c.name << "\t" << c.summary << "\n";
    out << "\nquillbook-cli COMMAND --help: справка по команде / help on a command.\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        PrintUsage(std::cerr);
        return quill::cli::kExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(std::cout);
        return quill::cli::kExitOk;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : quill::cli::Commands()) {
        if (c.name != name) continue;
        try {
            return c.run(args);
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return quill::cli::kExitFailure;
        }
    }
    std::cerr << "Неизвестная команда / unknown command: " << name << "\n";
    PrintUsage(std::cerr);
    return quill::cli::kExitUsage;
}
