// The heap's tunables for a program about to be started.
#include "common/heap_tunables.h"

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <sys/auxv.h>
#endif

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace quill::platform {

namespace {

// True when the system gives large pages to memory that asks for them: the
// kernel's mode is "always" or "madvise", not "never". Read with plain calls,
// as the launcher carries no streams.
[[maybe_unused]] bool LargePagesOnRequest() {
    const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[128];
    ssize_t n;
    do {
        n = ::read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return false;
    return std::string_view(text, static_cast<size_t>(n)).find("[never]") == std::string_view::npos;
}

}  // namespace

std::string LargePageTunables(const char* current) {
    constexpr std::string_view kHeapPages = "glibc.malloc.hugetlb";
    // Blocks up to 32 MiB taken from the heap and kept there when freed (not
    // mapped afresh, a fault per 4 KiB each time); the heap grown by 32 MiB
    // of address space at a time, so that its new memory lies in whole large
    // pages (a heap grown a little at a time gets 4 KiB pages at its end).
    constexpr std::pair<std::string_view, std::string_view> kKeptBlocks[] = {
        {"glibc.malloc.mmap_threshold", "33554432"},
        {"glibc.malloc.trim_threshold", "67108864"},
        {"glibc.malloc.top_pad", "33554432"},
    };
    const std::string_view held = current ? current : "";
    // Tunables are name=value pairs joined by ':'; the user's own word wins.
    const auto named = [held](std::string_view name) {
        for (size_t at = 0; at <= held.size();) {
            const size_t end = std::min(held.find(':', at), held.size());
            const std::string_view pair = held.substr(at, end - at);
            if (pair.substr(0, pair.find('=')) == name) return true;
            at = end + 1;
        }
        return false;
    };
    if (named(kHeapPages)) return {};
    // The pair that marks the choice first: the C library cuts the
    // variable's original text after its first pair when it reads it, and
    // whatever copy the started program sees must still show its choice.
    std::string tunables(kHeapPages);
    tunables += "=1";
    if (!held.empty()) tunables.append(":").append(held);
    for (const auto& [name, value] : kKeptBlocks)
        if (!named(name)) tunables.append(":").append(name).append("=").append(value);
    return tunables;
}

bool LargePageHeapSetting::Set() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // Filling fresh 4 KiB pages costs a fault each; on some virtual machines
    // that is most of a big book's system time. Large pages on request only.
    if (FChanged || ::getauxval(AT_SECURE) != 0) return false;
    const char* current = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = LargePageTunables(current);
    if (tunables.empty()) return false;
    if (!LargePagesOnRequest()) return false;
    if (current) FPrevious = current;
    if (::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return false;
    FChanged = true;
    return true;
#else
    return false;
#endif
}

void LargePageHeapSetting::Restore() {
    if (!FChanged) return;
    if (FPrevious)
        ::setenv("GLIBC_TUNABLES", FPrevious->c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
    FChanged = false;
}

}  // namespace quill::platform
