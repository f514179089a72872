// The C library's heap on large pages, chosen before a program starts: glibc
// reads its tunables (GLIBC_TUNABLES) only at a program's start, so the
// setting is made in the environment of a program about to be started, by
// the command line's launcher or by a program that starts itself again.
// Depends on the C and C++ libraries only: the launcher links nothing else.
#pragma once

#include <optional>
#include <string>

namespace quill::platform {

// The tunables text to start with, given the environment's (null when
// unset): the environment's own, then ours that it does not name; empty when
// it already chooses the heap's pages.
std::string LargePageTunables(const char* current);

// GLIBC_TUNABLES set for the next program started with this environment.
// Set() puts the heap on large pages when the system hands them out on
// request, the C library is glibc, the program is not privileged and the
// environment does not choose already; false when it changed nothing.
// Restore() puts the variable back as it was (a start that failed).
class LargePageHeapSetting {
public:
    bool Set();
    void Restore();

private:
    bool FChanged = false;
    std::optional<std::string> FPrevious;
};

}  // namespace quill::platform
