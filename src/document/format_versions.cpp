// The table of declaration format versions: 5.04 (read and validated only)
// and 5.08 (written).
#include "document/format_versions.h"

#include "document/sales_book.h"

namespace quill {

namespace {

// Rates in the order their attributes are written. The 20 % totals of the
// book on the additional sheet exist in the 5.08 schema but are not written.
constexpr RateNames kRates508[] = {
    {"20", &RateSums::base20, &RateSums::tax20, "СтоимПродСФ20", "СумНДССФ20", "СтПродБезНДС20", "СумНДСВсКПр20",
     "СтПродВсП1Р9_20", "СумНДСВсП1Р9_20", "", ""},
    {"18", &RateSums::base18, &RateSums::tax18, "СтоимПродСФ18", "СумНДССФ18", "СтПродБезНДС18", "СумНДСВсКПр18",
     "СтПродВсП1Р9_18", "СумНДСВсП1Р9_18", "ИтСтПродКПр18", "СумНДСИтКПр18"},
    {"10", &RateSums::base10, &RateSums::tax10, "СтоимПродСФ10", "СумНДССФ10", "СтПродБезНДС10", "СумНДСВсКПр10",
     "СтПродВсП1Р9_10", "СумНДСВсП1Р9_10", "ИтСтПродКПр10", "СумНДСИтКПр10"},
    {"0", &RateSums::base0, nullptr, "СтоимПродСФ0", "", "СтПродБезНДС0", "", "СтПродВсП1Р9_0", "", "ИтСтПродКПр0", ""},
};

// 5.04 knows no 20 % rate.
constexpr RateNames kRates504[] = {kRates508[1], kRates508[2], kRates508[3]};

constexpr TaxFreeNames kTaxFree = {"СтоимПродОсв", "СтПродОсвВсКПр", "СтПродОсвП1Р9Вс", "ИтСтПродОсвКПр"};

constexpr SectionFormat Book(std::string_view schemaFile) {
    return {"NO_NDS.9", "0000090", "ПризнСвед9", "КнигаПрод", "КнПродСтр", schemaFile};
}
constexpr SectionFormat Additional(std::string_view schemaFile) {
    return {"NO_NDS.91", "0000091", "ПризнСвед91", "КнигаПродДЛ", "КнПродДЛСтр", schemaFile};
}

const FormatVersion kFormats[] = {
    {"5.04", Book("NO_NDS.9_1_003_03_05_04_01.xsd"), Additional("NO_NDS.91_1_003_04_05_04_01.xsd"), kRates504,
     kTaxFree},
    {"5.08", Book("NO_NDS.9_1_003_03_05_08_01.xsd"), Additional("NO_NDS.91_1_003_04_05_08_01.xsd"), kRates508,
     kTaxFree},
};

}  // namespace

std::span<const FormatVersion> FormatVersions() { return kFormats; }

const FormatVersion& WrittenFormat() { return kFormats[1]; }

const FormatVersion& FormatForVersion(std::string_view version) {
    for (const FormatVersion& format : kFormats)
        if (format.version == version) return format;
    return kFormats[0];
}

}  // namespace quill
