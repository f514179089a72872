// Reading --password-stdin's line.
#include "cli/password_input.h"

namespace quill::cli {

std::string ReadPasswordLine(std::istream& in) {
    std::string password;
    // getline removes the LF but leaves the CR of a CR LF line, so "abc\r" still needs trimming.
    std::getline(in, password);
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n')) password.pop_back();
    return password;
}

}  // namespace quill::cli
