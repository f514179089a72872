// quillbook-cli as the user starts it: a small program without libraries of
// its own that sets the C library's heap tunables and starts the command
// line program in its place. Set here, the program does not have to start
// itself again to take them, which would load its libraries twice.
// The program is looked for beside this one only (its build folder, or the
// installed libexec folder), never on a search path.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "common/heap_tunables.h"

#ifndef QUILLBOOK_LIBEXEC_FROM_BIN
#define QUILLBOOK_LIBEXEC_FROM_BIN "../libexec"
#endif

namespace {

constexpr const char* kProgram = "quillbook/quillbook-cli";

// The folder this program's file is in; empty when it cannot be told.
std::string OwnFolder(const char* argv0) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path;
    if (n > 0) {
        path.assign(self, static_cast<size_t>(n));
    } else if (argv0 && std::strchr(argv0, '/')) {
        char* real = ::realpath(argv0, nullptr);
        if (real) path = real;
        ::free(real);
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int main(int, char** argv) {
    const std::string folder = OwnFolder(argv[0]);
    if (folder.empty()) {
        std::fprintf(stderr, "quillbook-cli: не удалось определить папку программы / cannot tell the program's folder\n");
        return quill::cli::kExitFailure;
    }
    // The build folder keeps the program in libexec/ beside this one; an
    // installation in the libexec folder beside bin/.
    const std::string candidates[] = {
        folder + "libexec/" + kProgram,
        folder + QUILLBOOK_LIBEXEC_FROM_BIN + "/" + kProgram,
    };
    quill::platform::LargePageHeapSetting heap;
    heap.Set();
    // execv returns only when it failed: a program that is not there lets
    // the next place be tried; any other failure is the one reported.
    int error = ENOENT;
    std::string tried = candidates[1];
    for (const std::string& program : candidates) {
        ::execv(program.c_str(), argv);
        if (errno != ENOENT) {
            error = errno;
            tried = program;
        }
    }
    std::fprintf(stderr, "quillbook-cli: не удалось запустить программу \"%s\" / cannot start it: %s\n", tried.c_str(),
                 std::strerror(error));
    return quill::cli::kExitFailure;
}
