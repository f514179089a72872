// The password of an encrypted workbook as the commands' --password-stdin
// reads it: from standard input rather than an argument, so that it never
// shows in the process list or the shell's history.
#pragma once

#include <istream>
#include <string>

namespace quill::cli {

// The first line of `in` without its line break (LF, or CR LF); empty at
// the end of the input.
std::string ReadPasswordLine(std::istream& in);

}  // namespace quill::cli
