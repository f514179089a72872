// The tax file name: date stamp, random GUID, the pieces in order.
#include "conversion/output_name.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <random>

#include "document/format_versions.h"

namespace quill {

// Builds the tax file's full path from the run's options, a local date and a random identifier.
// OutputFileName takes the last two as arguments, so for the same options and written format the
// name depends on nothing else.
std::string DateStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return buf;
}

std::string GuidText() {
    std::array<unsigned char, 16> b{};
    try {
        std::random_device device;
        // Two draws of the device fill the upper and lower halves of the 64-bit seed.
        std::mt19937_64 gen((static_cast<uint64_t>(device()) << 32) ^ device());
        for (size_t i = 0; i < b.size(); i += 8) {
            const uint64_t r = gen();
            for (size_t j = 0; j < 8; ++j) b[i + j] = static_cast<unsigned char>(r >> (8 * j));
        }
    } catch (const std::exception&) {
        return {};  // no GUID can be made: the name part stays empty
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[b[i] >> 4];
        s += hex[b[i] & 0x0F];
    }
    return s;
}

std::string OutputFileName(const ConversionOptions& o, const std::string& dateStamp, const std::string& guidText) {
    const std::string_view prefix = WrittenFormat().Section(o.DataType).filePrefix;
    // ИНН and КПП stand together without a separator: 10 + 9 characters, or 12 alone when the КПП
    // is empty.
    return o.TargetDir + "/" + std::string(prefix) + "_" + o.MriCode + "_" + o.IfnsCode + "_" + o.Inn + o.Kpp + "_" +
           dateStamp + "_" + guidText + ".xml";
}

}  // namespace quill
