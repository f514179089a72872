// The OpenDocument loader: checks the package's media type, reads the styles
// of styles.xml and of content.xml, then streams content.xml's tables.
#include "ods/ods_reader.h"

#include "ods/ods_error.h"
#include "ods/ods_parts.h"
#include "workbook/workbook.h"
#include "xlsx/xlsx_error.h"

namespace quill {

namespace {

constexpr std::string_view kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";

void CheckMediaType(const TZipPackage& package) {
    // Without a mimetype entry the content decides; with one it must name a
    // spreadsheet (or its template).
    if (!package.HasPart("mimetype")) return;
    auto stream = package.OpenPart("mimetype", 256);
    char buffer[256];
    std::string type;
    for (size_t got; (got = stream->Read(buffer, sizeof buffer)) > 0;) type.append(buffer, got);
    if (type.rfind(kSpreadsheetType, 0) != 0)
        package.Fail("it is an OpenDocument file but no spreadsheet (\"" + type + "\")");
}

// A password-protected document keeps its parts encrypted; the manifest says
// so with an encryption-data element.
void CheckNotEncrypted(const TZipPackage& package) {
    if (!package.HasPart("META-INF/manifest.xml")) return;
    auto stream = package.OpenPart("META-INF/manifest.xml", kMaxOdsStylesBytes);
    TXmlPartReader reader(*stream);
    const xmlChar* kEncryption = reader.Intern("encryption-data");
    while (reader.Read())
        if (reader.IsStart() && reader.Name() == kEncryption) package.Fail("it is encrypted with a password");
}

void ReadStylesPart(const TZipPackage& package, TOdsStyles& styles) {
    if (!package.HasPart("styles.xml")) return;
    auto stream = package.OpenPart("styles.xml", kMaxOdsStylesBytes);
    TXmlPartReader reader(*stream);
    while (reader.Read()) styles.ReadStyleElement(reader);
}

void Load(const TZipPackage& package, TWorkbook& workbook, const TODSReadOptions& options) {
    workbook.SetProcessingState(psReading);
    workbook.Clear();
    workbook.SetLimits(kXlsxMaxRow, kXlsxMaxColumn);
    CheckMediaType(package);
    if (!package.HasPart("content.xml")) package.Fail("it has no content part");
    CheckNotEncrypted(package);
    TOdsStyles styles;
    ReadStylesPart(package, styles);

    auto stream = package.OpenPart("content.xml", kMaxOdsContentBytes);
    TXmlPartReader reader(*stream);
    const xmlChar* kBody = reader.Intern("body");
    bool body = false;
    while (!body && reader.Read()) {
        if (reader.IsStart() && reader.Name() == kBody)
            body = true;
        else
            styles.ReadStyleElement(reader);
    }
    if (!body) reader.Fail("has no document body");
    TOdsTableContext context{workbook, styles, options.AllSheetCells, options.MaxCells, 0};
    ReadOdsBody(reader, context);
    workbook.SetProcessingState(psDataFromFile);
}

void LoadChecked(const TZipPackage& package, TWorkbook& workbook, const TODSReadOptions& options) {
    try {
        Load(package, workbook, options);
    } catch (const EXLSXError& e) {
        // The shared zip and XML layer names the .xlsx loader's error.
        throw EODSError(e.FileName(), e.Reason());
    } catch (const std::bad_alloc&) {
        throw EODSError(package.FileName(), "it needs more memory than there is");
    } catch (const std::exception& e) {
        // The model's own refusals (a duplicate sheet name, a text too long).
        throw EODSError(package.FileName(), e.what());
    }
}

template <class Open>
void OpenAndLoad(Open open, TWorkbook& workbook, const TODSReadOptions& options) {
    std::unique_ptr<TZipPackage> package;
    try {
        package = open();
    } catch (const EXLSXError& e) {
        throw EODSError(e.FileName(), e.Reason());
    }
    LoadChecked(*package, workbook, options);
}

}  // namespace

void LoadOdsWorkbook(const std::string& path, TWorkbook& workbook, const TODSReadOptions& options) {
    OpenAndLoad([&] { return TZipPackage::OpenFile(path); }, workbook, options);
}

void LoadOdsWorkbookFromMemory(const void* data, size_t size, const std::string& displayName, TWorkbook& workbook,
                               const TODSReadOptions& options) {
    OpenAndLoad([&] { return TZipPackage::OpenMemory(data, size, displayName); }, workbook, options);
}

}  // namespace quill
