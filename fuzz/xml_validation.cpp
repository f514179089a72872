// Fuzz target: any bytes as the checked XML document, loaded and validated
// against a carried schema (first byte picks which): no crash, no hang, no
// unbounded allocation, and a refusal always comes with a reason. The quick
// check answers "valid" only where libxml2's check of the parsed tree does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "schema_tree_check.h"
#include "validation/carried_schemas.h"
#include "validation/quick_schema_check.h"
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
    const std::string document(reinterpret_cast<const char*>(data) + 1, size - 1);
    static xmlSchemaPtr parsed[4];
    if (!parsed[which]) {
        const std::string_view text = schemas[which].text;
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size()));
        xmlSchemaSetParserStructuredErrors(parser, fuzz::IgnoreXmlError, nullptr);
        parsed[which] = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        if (!parsed[which]) std::abort();
    }
    xmlSetStructuredErrorFunc(nullptr, fuzz::IgnoreXmlError);
    if (QuickValid(document, parsed[which], 99) && !fuzz::TreeValid(document, parsed[which])) std::abort();
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (validator->ParseXml(document)) {
        if (!validator->Valid() && validator->Error().empty()) std::abort();
    } else if (validator->Error().empty()) {
        std::abort();
    }
    return 0;
}
