// Looks the carried schemas up in the table embedded at build time.
#include "validation/carried_schemas.h"

#include <stdexcept>
#include <string>

#include "document/format_versions.h"
#include "validation/embedded_files.h"

namespace quill {

// Turns the embedded file table into name and text pairs, either all of them in table order or the
// one asked for. The results are views into the embedded bytes, so no schema text is copied.
std::vector<CarriedSchema> CarriedSchemas() {
    std::vector<CarriedSchema> schemas;
    for (std::size_t i = 0; i < kCarriedSchemaFileCount; ++i)
        schemas.push_back({kCarriedSchemaFiles[i].name, kCarriedSchemaFiles[i].Text()});
    return schemas;
}

CarriedSchema CarriedSchemaByName(std::string_view fileName) {
    for (std::size_t i = 0; i < kCarriedSchemaFileCount; ++i)
        if (kCarriedSchemaFiles[i].name == fileName)
            return {kCarriedSchemaFiles[i].name, kCarriedSchemaFiles[i].Text()};
    throw std::out_of_range("schema not carried: " + std::string(fileName));
}

// The format table supplies only a file name, which must match an embedded one exactly, or the
// lookup throws.
CarriedSchema SalesBookSchema(int dataType, std::string_view formatVersion) {
    return CarriedSchemaByName(FormatForVersion(formatVersion).Section(dataType).schemaFile);
}

}  // namespace quill
