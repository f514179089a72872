// Cost of checking a sales-book file against its carried schema: loading
// (well-formedness pass) and validation (streaming pass), for books of
// 1 000 to 100 000 line elements as the document builder writes them
// (windows-1251, format 5.08). Memory stays near the size of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "common/encoding.h"
#include "validation/carried_schemas.h"
#include "validation/xsd_validator.h"

namespace quill {
namespace {

// Builds the body first and encodes it in one call. The XML declaration is added afterwards
// without encoding, as its ASCII characters have the same bytes in windows-1251.
std::string SalesBook(int lines) {
    std::string xml =
        "<Файл ИдФайл=\"NO_NDS.9_7701_7701_7701234567770101001_20250131_0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9\" "
        "ВерсПрог=\"Quillbook, версия 3.1.0.0\" ВерсФорм=\"5.08\">\r\n  <Документ Индекс=\"0000090\" НомКорр=\"0\">\r\n"
        "    <КнигаПрод СтПродБезНДС20=\"1000\" СтПродБезНДС18=\"0\" СтПродБезНДС10=\"0\" СтПродБезНДС0=\"0\" "
        "СумНДСВсКПр20=\"200\" СумНДСВсКПр18=\"0\" СумНДСВсКПр10=\"0\" СтПродОсвВсКПр=\"0\">\r\n";
    // Only the line number varies, in three places of each element. The totals written above stay
    // 1000 and 200 for any number of lines, so the text does not suit a check that adds the lines
    // up.
    for (int i = 1; i <= lines; ++i) {
        const std::string n = std::to_string(i);
        xml +=
            "      <КнПродСтр НомерПор=\"" + n + "\" НомСчФПрод=\"СФ-" + n +
            "\" ДатаСчФПрод=\"15.01.2025\" ОКВ=\"643\" СтоимПродСФ=\"1200.00\" СтоимПродСФ20=\"1000.00\" "
            "СумНДССФ20=\"200.00\">\r\n"
            "        <КодВидОпер>01</КодВидОпер>\r\n"
            "        <ДокПдтвОпл НомДокПдтвОпл=\"п/п " +
            n +
            "\" ДатаДокПдтвОпл=\"10.01.2025\"/>\r\n"
            "        <СвПокуп>\r\n          <СведЮЛ ИННЮЛ=\"7701234567\" КПП=\"770101001\"/>\r\n        </СвПокуп>\r\n"
            "      </КнПродСтр>\r\n";
    }
    xml += "    </КнигаПрод>\r\n  </Документ>\r\n</Файл>\r\n";
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n" + EncodeWindows1251(xml);
}

void BM_LoadAndValidate(benchmark::State& state) {
    const std::string text = SalesBook(static_cast<int>(state.range(0)));
    TXSDValidator validator;
    // The text and the compiled schema are prepared once and used in all iterations, so neither is
    // in the time; BM_CompileCarriedSchema measures the schema.
    validator.AddXsd(CarriedSchemaByName(kBookSchema508).text);
    for (auto _ : state) {
        // Valid runs only after ParseXml has succeeded. A failure of either marks the benchmark as
        // an error, so a rejected book does not pass for a fast one.
        if (!validator.ParseXml(text) || !validator.Valid()) state.SkipWithError(validator.Error().c_str());
    }
    // The rate counts encoded bytes, where a Cyrillic letter takes one byte instead of the two of
    // UTF-8.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadAndValidate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CompileCarriedSchema(benchmark::State& state) {
    for (auto _ : state) {
        // A new validator in each iteration makes AddXsd start from an empty one; its construction
        // and destruction are timed too.
        TXSDValidator validator;
        benchmark::DoNotOptimize(validator.AddXsd(CarriedSchemaByName(kBookSchema508).text));
    }
}
BENCHMARK(BM_CompileCarriedSchema)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
