// Files embedded in the program at build time (the carried XSD schemas):
// their names and exact bytes. The table is generated from
// src/validation/schemas by embed_schemas.cmake.
#pragma once

#include <cstddef>
#include <string_view>

namespace quill {

struct EmbeddedFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;

    std::string_view Text() const { return {reinterpret_cast<const char*>(data), size}; }
};

extern const EmbeddedFile kCarriedSchemaFiles[];
extern const std::size_t kCarriedSchemaFileCount;

}  // namespace quill
