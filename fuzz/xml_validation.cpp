// Fuzz target: any bytes as the checked XML document, loaded and validated
// against a carried schema (first byte picks which): no crash, no hang, no
// unbounded allocation, and a refusal always comes with a reason. The quick
// check answers "valid" only where libxml2's check of the parsed tree does.
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "validation/carried_schemas.h"
#include "validation/quick_schema_check.h"
#include "validation/xsd_validator.h"

namespace {

void Ignore(void*, xmlErrorPtr) {}

// libxml2's own verdict over a tree of the document.
bool TreeValid(const std::string& bytes, xmlSchemaPtr schema) {
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return false;
    xmlSchemaValidCtxtPtr check = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(check, Ignore, nullptr);
    const bool valid = xmlSchemaValidateDoc(check, doc) == 0;
    xmlSchemaFreeValidCtxt(check);
    xmlFreeDoc(doc);
    return valid;
}

}  // namespace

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
        xmlSchemaSetParserStructuredErrors(parser, Ignore, nullptr);
        parsed[which] = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        if (!parsed[which]) std::abort();
    }
    xmlSetStructuredErrorFunc(nullptr, Ignore);
    if (QuickValid(document, parsed[which], 99) && !TreeValid(document, parsed[which])) std::abort();
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (validator->ParseXml(document)) {
        if (!validator->Valid() && validator->Error().empty()) std::abort();
    } else if (validator->Error().empty()) {
        std::abort();
    }
    return 0;
}
