// Classes of number formats and the 1900 date system of serial day numbers.
#include "numfmt/value_type.h"

namespace quill {

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

BaseValueType GetBaseValueTypeByIfmt(int ifmt) {
    if (ifmt == 0) return BaseValueType::General;
    if ((ifmt >= 1 && ifmt <= 13) || (ifmt >= 37 && ifmt <= 44) || ifmt == 48) return BaseValueType::Double;
    if ((ifmt >= 14 && ifmt <= 22) || (ifmt >= 45 && ifmt <= 47)) return BaseValueType::Date;
    if (ifmt == 49) return BaseValueType::Text;
    return BaseValueType::None;
}

BaseValueType GetBaseValueTypeByFormat(std::string_view f) {
    // A leading locale or currency tag such as "[$-419]" says nothing of the class.
    if (f.starts_with("[$")) {
        size_t close = f.find(']');
        if (close != std::string_view::npos) f.remove_prefix(close + 1);
    }
    if (f.empty()) return BaseValueType::General;
    if (EqualsIgnoringAsciiCase(f, "general")) return BaseValueType::General;
    if (f == "@") return BaseValueType::Text;
    if (EqualsIgnoringAsciiCase(f, "mm:ss.0")) return BaseValueType::Date;
    if (f.find_first_of("#0") == std::string_view::npos) return BaseValueType::Date;
    if (f.find_first_of(",.") != std::string_view::npos) return BaseValueType::Double;
    return BaseValueType::Integer;
}

double SerialToDateTime(double serial, bool date1904) {
    if (date1904) return serial + 1462;  // serial 0 is 1 January 1904
    double d = serial + 1;
    if (d > 61) d -= 1;  // past 1 March 1900 the phantom 29 February no longer shifts days
    return d;
}

}  // namespace quill
