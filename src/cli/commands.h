// The commands of quillbook-cli as a library: each takes the arguments after
// its name and writes to the given streams, so that tests run them in-process.
// The program adds only main(), which calls RunCommandLine.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace quill::cli {

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotOk = 1;      // checked and found wrong / not saved
inline constexpr int kExitUsage = 2;      // bad arguments or input checks
inline constexpr int kExitFailure = 3;    // the run itself failed
inline constexpr int kExitCancelled = 4;  // interrupted (SIGINT, SIGTERM); nothing saved
inline constexpr int kExitForced = 5;     // convert --force saved a file with errors

using CommandRun = std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)>;

// convert SOURCE [options]: log lines on `out`, message boxes on `err`;
// --password-stdin reads the password from `in` (standard input when not given).
// SIGINT and SIGTERM cancel it while it runs (exit status 4).
int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in);
int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// validate FILE [--type book|additional]
int RunValidate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// inspect WORKBOOK [--cells] [--sheet N] [--format tsv|json] [--password-stdin]
// (the password is read from `in`, standard input when not given).
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in);
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// batch LIST.csv --out DIR [--jobs N]
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// show FILE.xml [--out TABLE.xlsx|.csv]
int RunShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

struct Command {
    std::string name;
    std::string summary;  // one line for the command list, Russian / English
    CommandRun run;
};

// Every command, by name.
const std::vector<Command>& Commands();

// The whole command line after the program's name: the command and its
// arguments. An error no command handles is printed on `err` (exit 3).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quill::cli
