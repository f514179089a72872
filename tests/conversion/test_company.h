// The test company's entries and a fresh output folder, shared by the
// fixtures of the conversion tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "conversion/conversion_entries.h"

namespace quill::test {

// An empty folder of its own for this test process, named after its user.
inline std::filesystem::path FreshFolder(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / ("quill-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Valid company codes and the target folder; each test adds the book.
inline ConversionEntries CompanyEntries(const std::filesystem::path& target) {
    ConversionEntries entries;
    entries.sellerInn = "7701234567";
    entries.sellerKpp = "770101001";
    entries.mriCode = "7701";
    entries.ifnsCode = "7702";
    entries.targetFolder = target.string();
    return entries;
}

}  // namespace quill::test
