// Fuzz target: arbitrary cell texts through the document builder. Whatever
// the values, the checks must not crash and the file must be well-formed XML
// that reads back as windows-1251.
#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/message_log.h"
#include "document/sales_book.h"

namespace {

struct Field {
    quill::TextColumn StrValues;
};

}  // namespace

// The first byte holds option bits and the rest is cut into texts. The same texts are used more
// than once: as row cells, as columns to sum and as typed sums.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quill;
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    // Fields are separated by 0xFF bytes, which UTF-8 never holds.
    std::vector<std::string> values(1);
    // Starts at 1 because byte 0 holds the flags. Two separators in a row keep an empty text
    // between them: after the flags byte, 61 FF FF 62 gives "a", "" and "b".
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF)
            values.emplace_back();
        else
            values.back() += static_cast<char>(data[i]);
    }
    // An index past the end reads as an empty text, so a last row with fewer than 32 values still
    // fills its line.
    auto value = [&](size_t i) { return i < values.size() ? values[i] : std::string(); };

    RecordingLog log;
    RecordingPrompts prompts;
    TXMLSalesBook book(log, prompts);
    const int dataType = flags & 1;
    // Flags 0x0E, for example, give data type 0, a second argument of 3 and a third of true; bits
    // 4 to 6 are used further down.
    book.Create("/tmp/NO_NDS.9_" + value(0) + ".xml", (flags >> 2) & 3, (flags & 2) != 0, dataType);
    book.SetFormWithErrors((flags & 16) != 0);
    book.SetUseBook((flags & 32) != 0);

    // Rows of 32 values each: 22 for the line, then the children.
    for (size_t base = 1; base < values.size(); base += 32) {
        // Value 0 went into the file name, so rows start at 1: in the second row base is 33 and
        // v(2) is values[35].
        auto v = [&](size_t k) { return value(base + k); };
        std::string date = book.CheckShortDate(v(2));
        const InvoiceLine line{v(0),
                               v(1),
                               date,
                               v(3),
                               v(4),
                               v(5),
                               v(6),
                               v(7),
                               v(8),
                               v(9),
                               v(10),
                               v(11),
                               {v(12), v(13), v(14), v(15), v(16), v(17), v(18), v(19)},
                               v(20),
                               v(21)};
        // The children are written only after WriteInvoice has returned true for their line.
        if (book.WriteInvoice(line, dataType)) {
            if (!v(22).empty()) book.WriteSvedTovProsled(v(22), v(23), v(24), v(25), dataType);
            book.WriteKodTov(v(21));
            book.WritePayDoc(v(26), v(27));
            book.WriteBuyer(v(28), v(29), v(30), 1);
            book.WriteBuyer("", "", v(31), 2);
        }
    }
    std::vector<std::string> sums;
    for (size_t k = 0; k < 8; ++k) {
        Field column;
        // Every eighth value belongs to one column: for k = 0 these are values 1, 9, 17 and so on,
        // cutting across the rows of 32 above.
        for (size_t i = 1 + k; i < values.size(); i += 8) column.StrValues.push_back(values[i]);
        sums.push_back(book.SumColumn(column, "caption", value(k + 1)));
    }
    const RateSums columns{sums[0], sums[1], sums[2], sums[3], sums[4], sums[5], sums[6], sums[7]};
    const RateSums typed{value(1), value(2), value(3), value(4), value(5), value(6), value(7), value(8)};
    book.WriteSummary(columns, dataType, (flags & 64) != 0, typed);

    const std::string text = book.SaveToString();
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "doc.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // A null tree means the saved text did not parse. The abort turns that into a crash, which the
    // fuzzer reports with its input.
    if (!doc) std::abort();
    xmlFreeDoc(doc);
    return 0;
}
