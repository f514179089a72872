// Fuzz target: a declaration file read back as a table. Any input must end in
// a table or in EDeclarationReadError, never in a crash, a hang or an
// unbounded allocation.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "declaration/declaration_table.h"

namespace {

// Counts rows without keeping them.
struct TCountingSink : quill::TTableSink {
    size_t Rows = 0;
    void Merge(const quill::TTableMerge&) override {}
    void Row(const std::vector<quill::TTableCell>&) override { ++Rows; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader takes a path: the input goes to a file of this process.
    static const std::string path = "/tmp/fuzz-declaration-" + std::to_string(::getpid()) + ".xml";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    TCountingSink sink;
    try {
        quill::ReadDeclarationTable(path, sink);
    } catch (const quill::EDeclarationReadError&) {
    }
    return 0;
}
