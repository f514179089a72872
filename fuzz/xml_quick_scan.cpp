// Fuzz target: the quick XML scanner against libxml2. Whatever part the
// scanner reads to its end, libxml2 must read with the same events, or
// refuse with the same error (the nesting limit); a part the scanner leaves
// to libxml2 is not compared. Neither may crash, hang or allocate without
// bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "sax_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill::fuzz;
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    const TReading quick = ReadPart(xml, TWay::Quick);
    if (!quick.Quick) return 0;
    const TReading full = ReadPart(xml, TWay::Full);
    if (quick.Outcome != full.Outcome) {
        std::fprintf(stderr, "quick scanner:\n%s\nlibxml2:\n%s\n", quick.Outcome.c_str(), full.Outcome.c_str());
        std::abort();
    }
    return 0;
}
