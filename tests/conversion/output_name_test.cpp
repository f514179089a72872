// The tax file's name: pieces in order, options as typed, date and GUID form.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "conversion/output_name.h"

namespace quill {
namespace {

TEST(OutputFileName, PiecesInOrder) {
    // DataType keeps its default here, which gives the plain "9" in the name; the value 1 set
    // below turns it into "91".
    ConversionOptions o;
    o.TargetDir = "/out";
    o.MriCode = "7701";
    o.IfnsCode = "7702";
    o.Inn = "7701234567";
    o.Kpp = "770101001";
    const std::string guid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // The ИНН and the КПП stand side by side without a separator, so an empty КПП leaves just the
    // 12 digits.
    EXPECT_EQ(OutputFileName(o, "20210801", guid),
              "/out/NO_NDS.9_7701_7702_7701234567770101001_20210801_" + guid + ".xml");
    o.DataType = 1;
    o.Inn = "770123456789";
    o.Kpp = "";
    o.TargetDir = "/out/";
    // The slash is added even when the folder already ends with one.
    EXPECT_EQ(OutputFileName(o, "20210801", guid), "/out//NO_NDS.91_7701_7702_770123456789_20210801_" + guid + ".xml");
}

TEST(DateStampAndGuid, Forms) {
    EXPECT_TRUE(std::regex_match(DateStamp(), std::regex("20[0-9]{2}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])")));
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string g = GuidText();
        // The fixed 4 and the [89AB] are the version and variant digits of a random GUID; letters
        // must be capitals.
        ASSERT_TRUE(
            std::regex_match(g, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
            << g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace quill
