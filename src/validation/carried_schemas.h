// The XSD schemas carried inside the program: the tax service's format 5.04
// schemas of section 9 (sales book) and section 9.1 (its additional sheet),
// and our 5.08 schemas of both sections. Texts are windows-1251, as the files
// hold them.
#pragma once

#include <string_view>
#include <vector>

namespace quill {

struct CarriedSchema {
    std::string_view fileName;  // e.g. "NO_NDS.9_1_003_03_05_04_01.xsd"
    std::string_view text;      // the exact bytes of the schema document
};

// File names of the carried schemas.
inline constexpr std::string_view kBookSchema504 = "NO_NDS.9_1_003_03_05_04_01.xsd";
inline constexpr std::string_view kAdditionalSchema504 = "NO_NDS.91_1_003_04_05_04_01.xsd";
inline constexpr std::string_view kBookSchema508 = "NO_NDS.9_1_003_03_05_08_01.xsd";
inline constexpr std::string_view kAdditionalSchema508 = "NO_NDS.91_1_003_04_05_08_01.xsd";

// The schema that checks a document of the data type (0 sales book, any other
// value the additional sheet) whose ВерсФорм is formatVersion, as the format
// table pairs them: "5.08" selects the 5.08 schema, anything else (also
// absent) the 5.04 one.
CarriedSchema SalesBookSchema(int dataType, std::string_view formatVersion);

// Every carried schema, by file name. Throws std::out_of_range for a name
// that is not carried.
CarriedSchema CarriedSchemaByName(std::string_view fileName);
std::vector<CarriedSchema> CarriedSchemas();

}  // namespace quill
