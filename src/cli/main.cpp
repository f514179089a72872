// quillbook-cli: the command line front end over the commands library.
#include <iostream>

#include "cli/commands.h"
#include "common/platform.h"
#include "validation/windows1251_handler.h"

int main(int argc, char** argv) {
    quill::platform::RestartWithLargePageHeap(argv);
    std::ios::sync_with_stdio(false);
    // Before any thread uses libxml2: its list of converters is global.
    quill::RegisterWindows1251Handler();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return quill::cli::RunCommandLine(args, std::cout, std::cerr);
}
