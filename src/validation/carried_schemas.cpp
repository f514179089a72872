// Looks the carried schemas up in the table embedded at build time.
#include "validation/carried_schemas.h"

#include <stdexcept>
#include <string>

#include "validation/embedded_files.h"

namespace quill {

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

CarriedSchema SalesBookSchema(int dataType, std::string_view formatVersion) {
    const bool v508 = formatVersion == "5.08";
    if (dataType == 0) return CarriedSchemaByName(v508 ? kBookSchema508 : kBookSchema504);
    return CarriedSchemaByName(v508 ? kAdditionalSchema508 : kAdditionalSchema504);
}

}  // namespace quill
