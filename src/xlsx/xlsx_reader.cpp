// The .xlsx loader: finds the workbook part through the package
// relationships, reads the workbook's sheet list and date system, the styles
// and shared strings, then streams the worksheets whose cells are wanted.
#include "xlsx/xlsx_reader.h"

#include <memory>
#include <unordered_map>

#include "workbook/workbook.h"
#include "workbook/workbook_error.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_parts.h"

namespace quill {

namespace {

// Fills a workbook model from an opened package in a fixed order. The workbook part gives the
// sheet list, its relationships turn each sheet's id into a part name, and the styles and shared
// strings are read before the cells that index into them. Both public functions differ only in how
// they open the package, then share one path that turns standard exceptions into the loader's own
// error. The processing state goes to reading first and to data-from-file only on success, so a
// failure leaves it at reading.
struct TSheetEntry {
    std::string Name;
    std::string RelId;
    bool Visible = true;
};

struct TWorkbookPart {
    bool Date1904 = false;
    int ActiveTab = 0;
    std::vector<TSheetEntry> Sheets;
};

// Excel itself keeps far fewer; the cap keeps sheet-name checks and per-sheet
// memory bounded on hostile input.
constexpr size_t kMaxSheets = 4096;

// The two spellings of true in XML Schema; other text, "0" and "TRUE" included, counts as false.
bool IsTrue(std::string_view v) { return v == "1" || v == "true"; }

// The empty source part stands for the package itself, so this reads "_rels/.rels" and takes its
// first internal officeDocument target.
std::string FindWorkbookPart(const TZipPackage& package) {
    for (const auto& rel : ReadRelationships(package, ""))
        if (rel.Type == "officeDocument" && !rel.External) return rel.Target;
    // The customary name is tried only when the package has no root relationships at all; a .rels
    // part that names no workbook is a failure.
    if (!package.HasPart("_rels/.rels") && package.HasPart("xl/workbook.xml")) return "xl/workbook.xml";
    package.Fail("it has no workbook part");
}

TWorkbookPart ReadWorkbookPart(const TZipPackage& package, const std::string& part) {
    TWorkbookPart result;
    auto stream = package.OpenPart(part, kMaxSmallPartBytes);
    TXmlPartReader reader(*stream);
    // Names are interned before the loop so that elements and attributes can be compared by
    // pointer, not by text.
    const xmlChar* kWorkbookPr = reader.Intern("workbookPr");
    const xmlChar* kDate1904 = reader.Intern("date1904");
    const xmlChar* kWorkbookView = reader.Intern("workbookView");
    const xmlChar* kActiveTab = reader.Intern("activeTab");
    const xmlChar* kSheet = reader.Intern("sheet");
    const xmlChar* kName = reader.Intern("name");
    const xmlChar* kState = reader.Intern("state");
    const xmlChar* kId = reader.Intern("id");
    bool firstView = true;
    while (reader.Read()) {
        if (!reader.IsStart()) continue;
        const xmlChar* name = reader.Name();
        if (name == kWorkbookPr) {
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                if (attr == kDate1904) result.Date1904 = IsTrue(value);
            });
        } else if (name == kWorkbookView && firstView) {
            // Cleared even when this view has no activeTab: later views are not consulted, and the
            // tab stays 0.
            firstView = false;
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                if (attr == kActiveTab) result.ActiveTab = std::atoi(std::string(value).c_str());
            });
        } else if (name == kSheet) {
            TSheetEntry entry;
            reader.ForEachAttribute([&](const xmlChar* attr, std::string_view value) {
                if (attr == kName)
                    entry.Name = value;
                else if (attr == kState)
                    entry.Visible = value != "hidden" && value != "veryHidden";
                else if (attr == kId)
                    entry.RelId = value;
            });
            // Checked before the push, so 4096 sheets are accepted and the next one fails.
            if (result.Sheets.size() == kMaxSheets)
                reader.Fail("lists more than " + std::to_string(kMaxSheets) + " sheets");
            result.Sheets.push_back(std::move(entry));
        }
    }
    return result;
}

void Load(const TZipPackage& package, TWorkbook& workbook, const TXLSXReadOptions& options) {
    workbook.SetProcessingState(psReading);
    workbook.Clear();
    workbook.SetLimits(kXlsxMaxRow, kXlsxMaxColumn);

    const std::string workbookPart = FindWorkbookPart(package);
    const TWorkbookPart book = ReadWorkbookPart(package, workbookPart);
    const auto rels = ReadRelationships(package, workbookPart);
    // The first internal relationship of the type, or an empty string; the callers take that as an
    // absent optional part.
    auto target = [&](std::string_view type) -> std::string {
        for (const auto& rel : rels)
            if (rel.Type == type && !rel.External) return rel.Target;
        return {};
    };

    TXlsxCellFormats formats;
    if (const std::string styles = target("styles"); !styles.empty() && package.HasPart(styles))
        ReadStyles(package, styles, workbook, formats);

    // Worksheets only, in workbook order: chart and macro sheets hold no
    // cells for the conversion.
    std::unordered_map<std::string_view, const TXlsxRelationship*> byId;
    // The keys are views into the ids held by rels, which must stay unchanged while the map is
    // used. Of duplicate ids, emplace keeps the first.
    for (const auto& r : rels) byId.emplace(r.Id, &r);
    std::vector<std::string> parts;
    int index = 0;
    for (const auto& entry : book.Sheets) {
        const auto found = byId.find(entry.RelId);
        const TXlsxRelationship* rel = found == byId.end() ? nullptr : found->second;
        // The index counts skipped sheets too, because activeTab does. With a chart sheet first
        // and a worksheet second, activeTab 1 selects that worksheet although it becomes sheet 0
        // of the model; activeTab 0 selects none.
        const bool active = index++ == book.ActiveTab;
        if (!rel) package.Fail("the sheet \"" + entry.Name + "\" has no part");
        if (rel->Type != "worksheet" || rel->External) continue;
        TSheet& sheet = workbook.Sheets().Add(entry.Name);
        sheet.SetVisible(entry.Visible);
        sheet.SetSelected(active);
        // Pushed in step with Sheets().Add, so parts[i] belongs to sheet i of the model; the
        // reading loop below relies on it.
        parts.push_back(rel->Target);
    }

    const size_t wanted = options.AllSheetCells ? parts.size() : std::min<size_t>(parts.size(), 1);
    // A workbook without worksheets loads successfully, and its shared strings are not read.
    if (wanted == 0) {
        workbook.SetProcessingState(psDataFromFile);
        return;
    }
    TSharedStrings strings;
    if (const std::string sst = target("sharedStrings"); !sst.empty() && package.HasPart(sst))
        strings.Read(package, sst);
    // The context holds references and a pointer, not copies, so the package, strings, formats and
    // options must outlive the loop.
    const TXlsxSheetContext context{package,
                                    strings,
                                    formats,
                                    book.Date1904,
                                    options.MaxCells,
                                    options.OnProgress ? &options.OnProgress : nullptr,
                                    options.TwoThreadsFrom,
                                    options.SheetStretchBytes};
    for (size_t i = 0; i < wanted; ++i)
        ReadWorksheet(context, parts[i], workbook.Sheets().GetSheet(static_cast<int>(i)));
    workbook.SetProcessingState(psDataFromFile);
}

// The order of the handlers matters: an EXLSXError passes first, so its message is not wrapped in
// a second one, and bad_alloc comes before its base std::exception. What is not a std::exception,
// such as a cancellation thrown by OnProgress, matches none and goes through unchanged.
void LoadChecked(const TZipPackage& package, TWorkbook& workbook, const TXLSXReadOptions& options) {
    try {
        Load(package, workbook, options);
    } catch (const EXLSXError&) {
        throw;
    } catch (const std::bad_alloc&) {
        package.Fail("it needs more memory than there is");
    } catch (const std::exception& e) {
        // The model's own refusals (a duplicate sheet name, a text too long).
        package.Fail(e.what());
    }
}

}  // namespace

void LoadXlsxWorkbook(const std::string& path, TWorkbook& workbook, const TXLSXReadOptions& options) {
    const auto package = TZipPackage::OpenFile(path);
    LoadChecked(*package, workbook, options);
}

void LoadXlsxWorkbookFromMemory(const void* data, size_t size, const std::string& displayName, TWorkbook& workbook,
                                const TXLSXReadOptions& options) {
    const auto package = TZipPackage::OpenMemory(data, size, displayName);
    LoadChecked(*package, workbook, options);
}

}  // namespace quill
