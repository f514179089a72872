// The events a SAX handler receives, written down as text, and the check
// that the quick scanner and libxml2 read a part alike: shared by the fuzz
// target and the tests of the quick scanner.
#pragma once

#include <string>
#include <string_view>

#include "stored_zip.h"
#include "xlsx/sax_part_parser.h"
#include "xlsx/xlsx_error.h"

namespace quill::fuzz {

// One line per event; the pieces of one run of text are joined, as a
// handler that appends them sees them.
class TEventRecorder : public TSaxHandler {
public:
    void OnStart(std::string_view name, int depth, const TSaxAttribute* attributes) override {
        Events += "S" + std::to_string(depth) + " " + std::string(name);
        for (const TSaxAttribute* a = attributes; !a->Name.empty(); ++a)
            Events += " " + std::string(a->Name) + "=[" + std::string(a->Value) + "]";
        Events += "\n";
        InText = false;
    }
    void OnEnd(std::string_view name, int depth) override {
        Events += "E" + std::to_string(depth) + " " + std::string(name) + "\n";
        InText = false;
    }
    void OnText(std::string_view text) override {
        if (InText)
            Events.resize(Events.size() - 2);  // the run of text goes on
        else
            Events += "T[";
        Events += std::string(text) + "]\n";
        InText = true;
    }
    void Restart() override {
        Events.clear();
        InText = false;
    }
    bool InText = false;
    std::string Events;
};

enum class TWay { Quick, Full, Both };

// How one way of reading the part ended: "ok" with its events, or the
// error's message.
struct TReading {
    bool Quick = true;  // false: the quick scanner left the part to libxml2
    std::string Outcome;
};

inline TReading ReadPart(std::string_view xml, TWay way) {
    const std::string zip = StoredZip({{"part.xml", std::string(xml)}});
    TReading reading;
    TEventRecorder recorder;
    try {
        const auto package = TZipPackage::OpenMemory(zip.data(), zip.size(), "test.xlsx");
        TSaxPartParser parser(*package, "part.xml", 1 << 26);
        if (way == TWay::Quick)
            reading.Quick = parser.ParseQuick(recorder);
        else if (way == TWay::Full)
            parser.ParseFull(recorder);
        else
            parser.Parse(recorder);
        reading.Outcome = "ok\n" + recorder.Events;
    } catch (const EXLSXError& e) {
        reading.Outcome = e.what();
    }
    return reading;
}

}  // namespace quill::fuzz
