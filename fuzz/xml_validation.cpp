// Fuzz target: any bytes as the checked XML document, loaded and validated
// against a carried schema (first byte picks which): no crash, no hang, no
// unbounded allocation, and a refusal always comes with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "validation/carried_schemas.h"
#include "validation/xsd_validator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill;
    if (size < 1) return 0;
    static std::unique_ptr<TXSDValidator> validators[4];
    static const auto schemas = CarriedSchemas();
    const std::size_t which = data[0] % schemas.size();
    auto& validator = validators[which];
    if (!validator) {
        validator = std::make_unique<TXSDValidator>();
        if (!validator->AddXsd(schemas[which].text)) std::abort();
    }
    if (validator->ParseXml(std::string(reinterpret_cast<const char*>(data) + 1, size - 1))) {
        if (!validator->Valid() && validator->Error().empty()) std::abort();
    } else if (validator->Error().empty()) {
        std::abort();
    }
    return 0;
}
