// The quick way to a valid document: the quick XML scanner of the package
// reader, told about the tax files' windows-1251 text, Cyrillic names and
// CR LF line breaks, feeds libxml2's schema check directly, in place of
// libxml2's own parser, which reads names that are not ASCII one character
// at a time. It answers only "valid": at anything the scanner does not take,
// and at the first error of any kind, it gives up, and the caller checks the
// document the full way, which gives every message as ever.
#pragma once

#include <string_view>

#include <libxml/xmlschemas.h>

#include "xlsx/quick_xml_scanner.h"

namespace quill {

// What the scanner takes of the tax files besides plain XML: Cyrillic names,
// CR LF breaks, no namespaces, and (convertedFrom "windows-1251") a
// declaration of the encoding the bytes were converted from.
TQuickXmlOptions TaxFileScanOptions(std::string_view convertedFrom = {});

// True when the document (its bytes as read) is plain XML that the scanner
// takes, nests at most maxDepth deep and is valid against the schema; false
// means unsure, not invalid. Call it with libxml2's error handlers set.
bool QuickValid(std::string_view text, xmlSchemaPtr schema, int maxDepth);

}  // namespace quill
