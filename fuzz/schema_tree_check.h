// libxml2's own verdict on a document: parsed into a tree and checked
// against the schema, with nothing printed. The oracle the quick check is
// held against, shared by the fuzz target and the tests.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <string_view>

namespace quill::fuzz {

inline void IgnoreXmlError(void*, xmlErrorPtr) {}

inline bool TreeValid(std::string_view bytes, xmlSchemaPtr schema) {
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return false;
    xmlSchemaValidCtxtPtr check = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(check, IgnoreXmlError, nullptr);
    const bool valid = xmlSchemaValidateDoc(check, doc) == 0;
    xmlSchemaFreeValidCtxt(check);
    xmlFreeDoc(doc);
    return valid;
}

}  // namespace quill::fuzz
