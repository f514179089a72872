// Helpers shared by the validation tests: fixture paths and file reading.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace quill::test {

inline std::string ValidationData(const std::string& name) {
    return std::string(QUILLBOOK_TEST_DATA) + "/validation/" + name;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace quill::test
