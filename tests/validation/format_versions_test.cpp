// The format table against the carried schemas: every version's schema pair is
// carried, every element and attribute name it writes is declared by the
// schema of its section, and the written version is the one the validation
// picks for the files it writes.
#include "document/format_versions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding.h"
#include "validation/carried_schemas.h"

namespace quill {
namespace {

// The names one section of a format writes, in UTF-8.
std::vector<std::string_view> SectionNames(const FormatVersion& format, int dataType) {
    const SectionFormat& section = format.Section(dataType);
    std::vector<std::string_view> names = {section.currentDataFlag, section.bookElement, section.lineElement};
    const auto add = [&](std::string_view name) {
        if (!name.empty()) names.push_back(name);
    };
    for (const RateNames& r : format.rates) {
        add(r.lineBase);
        add(r.lineTax);
        if (dataType == 0) {
            add(r.bookBase);
            add(r.bookTax);
        } else {
            add(r.sheetBase);
            add(r.sheetTax);
            add(r.sheetBookBase);
            add(r.sheetBookTax);
        }
    }
    add(format.taxFree.line);
    if (dataType == 0) {
        add(format.taxFree.book);
    } else {
        add(format.taxFree.sheet);
        add(format.taxFree.sheetBook);
    }
    return names;
}

TEST(FormatVersions, EveryNameIsDeclaredByTheSchemaOfItsSection) {
    for (const FormatVersion& format : FormatVersions()) {
        for (int dataType : {0, 1}) {
            const SectionFormat& section = format.Section(dataType);
            SCOPED_TRACE(std::string(section.schemaFile));
            const CarriedSchema schema = CarriedSchemaByName(section.schemaFile);
            const std::string text = DecodeWindows1251(schema.text);
            // The version text is the only value ВерсФорм may take.
            EXPECT_NE(text.find("value=\"" + std::string(format.version) + "\""), std::string::npos);
            EXPECT_NE(text.find("value=\"" + std::string(section.index) + "\""), std::string::npos);
            EXPECT_EQ(section.schemaFile.substr(0, section.filePrefix.size() + 1),
                      std::string(section.filePrefix) + "_");
            for (std::string_view name : SectionNames(format, dataType))
                EXPECT_NE(text.find("name=\"" + std::string(name) + "\""), std::string::npos) << name;
        }
    }
}

TEST(FormatVersions, WrittenVersionAndTheChoiceByVersionText) {
    EXPECT_EQ(WrittenFormat().version, "5.08");
    EXPECT_EQ(&FormatForVersion("5.08"), &WrittenFormat());
    EXPECT_EQ(FormatForVersion("5.04").version, "5.04");
    // Anything else is read as the oldest format.
    for (const char* other : {"", "5.07", "5.08 ", "5.09"}) EXPECT_EQ(FormatForVersion(other).version, "5.04");
    // The written version validates with its own schemas.
    EXPECT_EQ(SalesBookSchema(0, WrittenFormat().version).fileName, WrittenFormat().book.schemaFile);
    EXPECT_EQ(SalesBookSchema(1, WrittenFormat().version).fileName, WrittenFormat().additional.schemaFile);
}

}  // namespace
}  // namespace quill
