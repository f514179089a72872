// Fuzz target: the quick XML scanner against libxml2. Whatever part the
// scanner reads to its end, libxml2 must read with the same events, or
// refuse with the same error (the nesting limit); a part the scanner leaves
// to libxml2 is not compared. Neither may crash, hang or allocate without
// bound. The first byte sets the size of the chunks the scanner is fed in.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sax_events.h"
#include "xlsx/quick_xml_scanner.h"

namespace {
struct TTooDeep {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill;
    using namespace quill::fuzz;
    if (size == 0) return 0;
    const size_t chunk = 1 + data[0] % 64;
    const std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);

    TEventRecorder recorder;
    TQuickXmlScanner scanner(recorder, TSaxPartParser::kMaxDepth, [] { throw TTooDeep{}; });
    bool read = true, tooDeep = false;
    try {
        for (size_t pos = 0; read && pos < xml.size(); pos += chunk) read = scanner.Feed(xml.substr(pos, chunk));
        read = read && scanner.Finish();
    } catch (const TTooDeep&) {
        tooDeep = true;
    }
    if (!read && !tooDeep) return 0;  // left to libxml2

    const TReading full = ReadPart(xml, TWay::Full);
    const bool same = tooDeep ? full.Outcome.find("nests its XML more than") != std::string::npos
                              : full.Outcome == "ok\n" + recorder.Events;
    if (!same) {
        std::fprintf(stderr, "quick scanner:\n%s\nlibxml2:\n%s\n", tooDeep ? "too deep" : recorder.Events.c_str(),
                     full.Outcome.c_str());
        std::abort();
    }
    return 0;
}
