// Fuzz target: sheet reading, cell splitting and row conversion over an
// arbitrary grid of cell texts. Whatever the cells, the run must end with a
// result or one of the documented errors, never a crash or a hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "common/message_log.h"
#include "conversion/row_conversion.h"
#include "conversion/sheet_reader.h"
#include "conversion/text_split.h"

namespace {

// Cells from the input: a header row of the 27 numbers (some replaced), then
// cells "row, column, text" separated by 0xFF bytes.
class GridSource : public quill::CellSource {
public:
    GridSource(quill::CellSourceKind kind) : kind_(kind) {}
    quill::CellSourceKind Kind() const override { return kind_; }
    void Open(const std::string&) override {}
    std::string CellText(int r, int c) override {
        auto it = cells.find({r, c});
        return it == cells.end() ? std::string() : it->second;
    }
    std::string DataText(int r, int c) override { return CellText(r, c); }
    bool IsMerged(int r, int c) override { return merged.count({r, c}) > 0; }
    void Close() override {}
    std::map<std::pair<int, int>, std::string> cells;
    std::map<std::pair<int, int>, bool> merged;

private:
    quill::CellSourceKind kind_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill;
    if (size < 4) return 0;
    const uint8_t flags = data[0];
    const bool automation = flags & 1;
    GridSource source(automation ? CellSourceKind::Automation : CellSourceKind::Workbook);
    const int base = automation ? 1 : 0;
    const auto& names = XMLFieldNames();
    for (size_t i = 0; i < names.size(); ++i) source.cells[{base + 1, base + static_cast<int>(i) * 2}] = names[i];
    size_t pos = 1;
    while (pos + 2 < size) {
        const int r = base + 1 + data[pos] % 40;
        const int c = base + data[pos + 1] % 64;
        pos += 2;
        size_t end = pos;
        while (end < size && data[end] != 0xFF) ++end;
        std::string text(reinterpret_cast<const char*>(data + pos), end - pos);
        if (!text.empty() && text[0] == '\x01') source.merged[{r, c}] = true;
        source.cells[{r, c}] = std::move(text);
        pos = end + 1;
    }

    TXMLFields fields;
    InitXMLFields(fields);
    RecordingLog log;
    NullProgress progress;
    RecordingPrompts prompts;
    RunContext context{
        log, progress, prompts, {}, [] { return std::string("20240101"); }, [] { return std::string("FUZZ"); }};
    if (!ReadSheet(source, "book.xls", fields, context)) return 0;

    static const std::string dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("quill-fuzz-conv-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    ConversionOptions options;
    options.TargetDir = dir;
    options.Inn = "7701234567";
    options.Kpp = "770101001";
    options.MriCode = "7701";
    options.IfnsCode = "7702";
    options.Layout1C = flags & 2;
    options.FormWithErrors = flags & 4;
    options.DataType = (flags & 8) ? 1 : 0;
    options.NumDateDivider = (flags & 16) ? ";" : "от";
    try {
        CreateSalesBook(options, automation, fields, context);
    } catch (const std::runtime_error&) {
        // A correction number that is not an integer is a documented end of the run.
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
    return 0;
}
