// Subcommands of quillbook-cli. Each command's file registers itself with a
// static CommandRegistration, so adding a command touches no other file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quill::cli {

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotOk = 1;     // checked and found wrong / not saved
inline constexpr int kExitUsage = 2;     // bad arguments or input checks
inline constexpr int kExitFailure = 3;   // the run itself failed
inline constexpr int kExitCancelled = 4; // interrupted (SIGINT, SIGTERM); nothing saved

struct Command {
    std::string name;
    std::string summary;  // one line for the command list, Russian / English
    // Runs with the arguments after the command name; returns the exit status.
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Command>& Commands();

struct CommandRegistration {
    explicit CommandRegistration(Command command) { Commands().push_back(std::move(command)); }
};

}  // namespace quill::cli
