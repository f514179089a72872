// quillbook-cli: the command line front end over the commands library.
#include <iostream>

#include "cli/commands.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return quill::cli::RunCommandLine(args, std::cout, std::cerr);
}
