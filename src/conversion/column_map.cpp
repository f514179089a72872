// The column map's names and the header name matching.
#include "conversion/column_map.h"

#include "common/text.h"

namespace quill {

// Supplies the form's column names and decides whether a sheet cell is the header of a given
// entry. InitXMLFields and HeaderMatches both index this one list, so its order must stay that of
// TXMLFieldIndex.
const std::vector<std::string>& XMLFieldNames() {
    static const std::vector<std::string> names = {
        "1",   "2",  "3",   "3а", "4",  "5",  "6",   "7",  "8",  "9",  "10", "11", "12", "13а",
        "13б", "14", "14а", "15", "16", "17", "17а", "18", "19", "20", "21", "22", "23",
    };
    return names;
}

void InitXMLFields(TXMLFields& aFields) {
    const std::vector<std::string>& names = XMLFieldNames();
    aFields.assign(names.size(), TXMLField{});
    for (size_t i = 0; i < names.size(); ++i) aFields[i].FieldName = names[i];
}

std::string NormalizeHeaderName(std::string_view aText, size_t aFieldIndex, CellSourceKind aSource) {
    std::string text = UpperCase(Trim(aText));
    // With the automation source "13а" and "13б" both become "13", so a match alone doesn't tell
    // them apart; the caller's entry index does.
    if (aFieldIndex != xfNo && aSource == CellSourceKind::Automation) text = DigitsOnly(text);
    return text;
}

bool HeaderMatches(std::string_view aCellText, size_t aFieldIndex, CellSourceKind aSource) {
    const std::vector<std::string>& names = XMLFieldNames();
    if (aFieldIndex >= names.size()) return false;
    return NormalizeHeaderName(aCellText, aFieldIndex, aSource) ==
           NormalizeHeaderName(names[aFieldIndex], aFieldIndex, aSource);
}

}  // namespace quill
