// The files this process holds open in a folder without a name there
// (unnamed or removed): how tests see where a spill file lives.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quill::testing_support {

// The descriptors of such files, as paths under /proc/self/fd.
inline std::vector<std::filesystem::path> UnnamedFilesIn(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const std::string prefix = fs::canonical(dir).string() + "/";
    const std::string removed = " (deleted)";
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(entry.path(), ec).string();
        if (!ec && target.starts_with(prefix) && target.ends_with(removed)) found.push_back(entry.path());
    }
    return found;
}

}  // namespace quill::testing_support
