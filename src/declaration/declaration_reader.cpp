// Reading a declaration file back as the printed form's table: the file is
// streamed through libxml2's xmlTextReader; each line element becomes a row
// as soon as it ends.
#include <libxml/xmlreader.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "declaration/declaration_layout.h"
#include "declaration/declaration_table.h"
#include "document/format_versions.h"
#include "numfmt/iso_value_text.h"

namespace quill {

namespace {

// The validator's limits on untrusted XML.
constexpr int kMaxDepth = 100;
// Counted per start tag: 256 attributes pass, the 257th refuses the file.
constexpr size_t kMaxAttributes = 256;

// Shared by the byte scan and the node check in `Next()`, so both give the same message.
const char* const kDoctypeRefusal =
    "документ содержит объявление DTD (DOCTYPE); такие документы не принимаются, внешние сущности и DTD не читаются";

using TAttributes = std::vector<std::pair<std::string, std::string>>;

// A missing attribute and an empty one look alike to the callers. The result refers into `attrs`,
// or to a static empty string, so it must not outlive the list it was taken from.
const std::string& Attr(const TAttributes& attrs, std::string_view name) {
    static const std::string kNone;
    for (const auto& [n, v] : attrs)
        if (n == name) return v;
    return kNone;
}

// Empty text gives a default cell with its kind left alone, so absent attributes can be passed
// straight in.
TTableCell Text(const std::string& text) {
    TTableCell cell;
    if (text.empty()) return cell;
    cell.Kind = TTableCell::TKind::Text;
    cell.Text = text;
    return cell;
}

// A number cell only when the number reads back to the very text of the file
// (and is small enough to show without an exponent); anything else stays text.
TTableCell NumberCell(const std::string& text, TTableCell::TKind kind) {
    // The cell starts as text, and each failed test below returns it in that state, so the file's
    // own spelling is kept.
    TTableCell cell = Text(text);
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value) ||
        std::fabs(value) >= 1e15)
        return cell;
    char buffer[64];
    const auto w = std::to_chars(buffer, buffer + sizeof buffer, value);
    // "1500.5" is written back as "1500.5" and becomes a number. "1500.50" and "007" come back
    // shorter and stay text, so no zero of the file is lost.
    if (std::string_view(buffer, static_cast<size_t>(w.ptr - buffer)) != text) return cell;
    cell.Kind = kind;
    cell.Number = value;
    return cell;
}

// The attribute names of the sums, each with its printed column, as the
// known format versions name them: on a line, and in the book's totals.
struct TSumColumns {
    // The second member is a zero-based index into `kPrintedColumns`, not the printed number: 15
    // is the column printed as "14", 22 the one printed as "19". The names are views into the
    // format table, which has to stay in place as long as these lists.
    std::vector<std::pair<std::string_view, size_t>> line, totals;
};

// Built on the first call and shared afterwards; initialisation of a function's static is
// thread-safe.
const TSumColumns& SumColumns() {
    static const TSumColumns columns = [] {
        // Printed columns 14..19 of the sums at 20, 18, 10 and 0 %; 19 the exempt sales.
        const auto baseColumn = [](std::string_view rate) -> size_t {
            // Any rate other than 20, 18 and 10 lands on index 18, the 0 % column.
            return rate == "20" ? 15 : rate == "18" ? 16 : rate == "10" ? 17 : 18;
        };
        // The last branch stands for 10 %. A rate without a tax name does not get here wrongly
        // placed, because `add` drops empty names.
        const auto taxColumn = [](std::string_view rate) -> size_t {
            return rate == "20" ? 19 : rate == "18" ? 20 : 21;
        };
        TSumColumns c;
        const auto add = [](auto& list, std::string_view name, size_t column) {
            if (name.empty()) return;
            // Versions can share attribute names. The first entry wins, so that a total is not
            // collected twice in `ReadTotals`.
            for (const auto& [known, at] : list)
                if (known == name) return;
            list.emplace_back(name, column);
        };
        for (const FormatVersion& format : FormatVersions()) {
            for (const RateNames& r : format.rates) {
                add(c.line, r.lineBase, baseColumn(r.rate));
                add(c.line, r.lineTax, taxColumn(r.rate));
                add(c.totals, r.bookBase, baseColumn(r.rate));
                add(c.totals, r.bookTax, taxColumn(r.rate));
                // The additional sheet's totals use the same printed columns as the book's, so one
                // total row serves both sections.
                add(c.totals, r.sheetBase, baseColumn(r.rate));
                add(c.totals, r.sheetTax, taxColumn(r.rate));
            }
            add(c.line, format.taxFree.line, 22);
            add(c.totals, format.taxFree.book, 22);
            add(c.totals, format.taxFree.sheet, 22);
        }
        return c;
    }();
    return columns;
}

// 9 for the sales book's element, 91 for the additional sheet's, of any known version.
std::optional<int> BookSection(std::string_view element) {
    // The versions are tried in table order and the first match decides; nothing is returned for
    // an element that is no book element, which lets `Read` go on to its next test.
    for (const FormatVersion& format : FormatVersions()) {
        if (element == format.book.bookElement) return 9;
        if (element == format.additional.bookElement) return 91;
    }
    return std::nullopt;
}

bool IsLineElement(std::string_view element) {
    for (const FormatVersion& format : FormatVersions())
        if (element == format.book.lineElement || element == format.additional.lineElement) return true;
    return false;
}

// "DD.MM.YYYY" of a real day from 1900 on -> a date cell; else text.
TTableCell DateCell(const std::string& text) {
    TTableCell cell = Text(text);
    if (text.size() != 10 || text[2] != '.' || text[5] != '.') return cell;
    unsigned v[3] = {};
    // Start and length of day, month and year: "31.12.2023" is read from offsets 0, 3 and 6 as 31,
    // 12 and 2023. A non-digit in any of them leaves the cell as text.
    const size_t at[3] = {0, 3, 6}, len[3] = {2, 2, 4};
    for (int k = 0; k < 3; ++k)
        for (size_t i = at[k]; i < at[k] + len[k]; ++i) {
            if (text[i] < '0' || text[i] > '9') return cell;
            v[k] = v[k] * 10 + static_cast<unsigned>(text[i] - '0');
        }
    const unsigned d = v[0], m = v[1], y = v[2];
    // February has 29 here, so the leap rule is needed for that one day.
    static const unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is checked before it indexes `kDays`, where 0 or 13 would be out of range.
    // 29.02.2000 passes, while 29.02.1900 stays text because 1900 is divisible by 100 but not by
    // 400.
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) return cell;
    cell.Kind = TTableCell::TKind::Date;
    cell.Number = static_cast<double>(SerialDay(y, m, d));
    return cell;
}

// The file's bytes for libxml2, scanned on the way for start tags with too
// many attributes: libxml2 compares each attribute of a tag with every
// earlier one, so such a tag would cost quadratic time.
class TScannedFile {
public:
    // A failed opening leaves a null handle. `Read()` of the reader tests `IsOpen()` before
    // libxml2 gets a callback that would use it.
    explicit TScannedFile(const std::string& path) : FFile(std::fopen(path.c_str(), "rb")) {}
    ~TScannedFile() {
        if (FFile) std::fclose(FFile);
    }
    bool IsOpen() const { return FFile != nullptr; }
    const std::string& Refusal() const { return FRefusal; }

    // The read callback of libxml2: the number of bytes, 0 at the end of the file, -1 on failure.
    // `context` is the object passed to `xmlReaderForIO`.
    static int Read(void* context, char* buffer, int length) {
        auto* self = static_cast<TScannedFile*>(context);
        // A refusal is lasting: each later call fails too, so the parser gets no more bytes of
        // that file.
        if (!self->FRefusal.empty() || length <= 0) return self->FRefusal.empty() ? 0 : -1;
        const size_t got = std::fread(buffer, 1, static_cast<size_t>(length), self->FFile);
        // `fread` gives 0 both at the end and on an error; `ferror` tells them apart.
        if (got == 0 && std::ferror(self->FFile)) return -1;
        // The block is scanned before its length is reported, so a block with a refused tag is not
        // handed over as read.
        if (!self->Scan(buffer, got)) return -1;
        return static_cast<int>(got);
    }

private:
    // Walks the bytes with its state in fields, because a tag may be split between two blocks. In
    // `<a b="x>y">` the "=" counts one attribute, the quote hides the inner ">", and the last ">"
    // ends the tag.
    bool Scan(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n') ++FLine;
            // Inside a value nothing but the same kind of quote matters, so "=", "<" and ">" there
            // are passed over.
            if (FQuote) {
                if (c == FQuote) FQuote = 0;
            } else if (FInTag) {
                if (c == '>')
                    FInTag = false;
                else if (FCounting && (c == '"' || c == '\''))
                    FQuote = c;
                else if (FCounting && c == '=' && ++FAttributes > kMaxAttributes) {
                    FRefusal = "в открывающем теге в строке " + std::to_string(FLine) + " больше " +
                               std::to_string(kMaxAttributes) + " атрибутов";
                    return false;
                } else if (FTagStart) {
                    // Decided by the first character after "<", which is why `FTagStart` is
                    // dropped right below.
                    FCounting = c != '!' && c != '?';  // comments, declarations, processing instructions
                }
                FTagStart = false;
                // A document type declaration is refused before libxml2
                // reads its internal subset (and any entity in it).
                if (FHead.size() < 8) {
                    // "!DOCTYPE" is exactly eight characters, so the comparison can succeed only
                    // when the head is full. It may also be gathered over two blocks.
                    FHead += c;
                    if (FHead == "!DOCTYPE") {
                        FRefusal = kDoctypeRefusal;
                        return false;
                    }
                }
            } else if (c == '<') {
                // A new tag starts with a fresh attribute count and head; `FCounting` is settled
                // by its next character.
                FInTag = FTagStart = true;
                FAttributes = 0;
                FHead.clear();
            }
        }
        return true;
    }

    FILE* FFile;
    std::string FRefusal;
    std::string FHead;  // the first characters of the current tag
    // Counted from 1 for the refusal message; line breaks inside tags and values count as well.
    size_t FLine = 1;
    size_t FAttributes = 0;
    // The quote that opened the current value, 0 outside values.
    char FQuote = 0;
    bool FInTag = false, FTagStart = false, FCounting = true;
};

class TDeclarationReader {
public:
    TDeclarationReader(const std::string& path, TTableSink& sink) : FPath(path), FFile(path), FSink(sink) {}

    TDeclarationSummary Read() {
        if (!FFile.IsOpen()) throw EDeclarationReadError("Невозможно открыть файл \"" + FPath + "\".");
        // No close callback is given, since `FFile` closes its own handle. `XML_PARSE_NONET`
        // forbids network access, and as entity substitution is not asked for, references arrive
        // as nodes that `Next()` refuses.
        FReader.reset(xmlReaderForIO(&TScannedFile::Read, nullptr, &FFile, FPath.c_str(), nullptr, XML_PARSE_NONET));
        if (!FReader) Fail("не удалось начать чтение XML");
        // Installed before the first read, so that `FError` holds the parser's own message when
        // `Next()` fails.
        xmlTextReaderSetStructuredErrorHandler(FReader.get(), &TDeclarationReader::OnError, this);
        bool root = true;
        while (Next()) {
            if (xmlTextReaderNodeType(FReader.get()) != XML_READER_TYPE_ELEMENT) continue;
            const std::string name = Name();
            if (root) {
                if (name != "Файл") Fail("корневой элемент <" + name + ">, а не <Файл>");
                root = false;
                const TAttributes attrs = Attributes();
                // `FInfo` keeps the order of insertion, which becomes the order of the rows above
                // the table.
                FInfo.emplace_back("ИдФайл", Attr(attrs, "ИдФайл"));
                FSummary.Version = Attr(attrs, "ВерсФорм");
                FInfo.emplace_back("ВерсФорм", FSummary.Version);
            } else if (name == "Документ") {
                const TAttributes attrs = Attributes();
                FInfo.emplace_back("Индекс", Attr(attrs, "Индекс"));
                FInfo.emplace_back("НомКорр", Attr(attrs, "НомКорр"));
                // Matched by prefix, so each attribute whose name begins this way is listed under
                // its full name.
                for (const auto& [n, v] : attrs)
                    if (n.rfind("ПризнСвед", 0) == 0) FInfo.emplace_back(n, v);
                // A first answer from the index of the written format. The book element, when it
                // comes, overrides it by its own name.
                FSummary.Section = Attr(attrs, "Индекс") == WrittenFormat().additional.index ? 91 : 9;
                FDocument = true;
            } else if (const std::optional<int> section = BookSection(name)) {
                FSummary.Section = *section;
                // Collected now but written last: the totals stand on the book's start tag, ahead
                // of the lines, while the total row closes the table.
                ReadTotals(Attributes());
            } else if (IsLineElement(name)) {
                // Returns with the reader on the end of the line element, or still on it when it
                // is empty, so the loop goes on with what follows.
                ReadLine();
            }
        }
        if (root) Fail("в файле нет XML-документа");
        if (!FDocument) Fail("в файле нет элемента <Документ> книги продаж");
        // Does nothing when a line has already written the head; a book without lines still gets
        // its header rows.
        EmitHead();
        std::vector<TTableCell> total(kSheetColumns.Width);
        total[kSheetColumns.First[7]] = Text("Всего");
        bool any = false;
        for (const auto& [column, value] : FTotals) {
            // `column` is an index into `kPrintedColumns`, turned into a sheet column here. A
            // later total for the same column replaces the earlier one.
            total[kSheetColumns.First[column]] = NumberCell(value, TTableCell::TKind::Amount);
            any = true;
        }
        // A book with neither lines nor totals gets no total row.
        if (any || FSummary.Lines > 0) FSink.Row(total);
        return FSummary;
    }

private:
    struct TReaderFree {
        void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
    };

    [[noreturn]] void Fail(const std::string& reason) const {
        throw EDeclarationReadError("Файл \"" + FPath + "\" не прочитан: " + reason + ".");
    }

    static void OnError(void* context, xmlErrorPtr error) {
        auto* self = static_cast<TDeclarationReader*>(context);
        // Warnings are passed over and the first error is kept, since later ones are often
        // consequences of it.
        if (!error || error->level < XML_ERR_ERROR || !self->FError.empty()) return;
        std::string message = error->message ? error->message : "unknown error";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        self->FError = "строка " + std::to_string(error->line) + ": " + message;
    }

    // The one way forward through the document: it returns false at the end and throws on a
    // refusal, a parse error or a forbidden node. The nested loops use it too, so the limits hold
    // inside lines as well.
    bool Next() {
        const int r = xmlTextReaderRead(FReader.get());
        if (r < 0 || !FFile.Refusal().empty()) {
            // The scanner's reason goes first because libxml2 knows just that reading failed. It
            // is tested after successful reads too: nodes from earlier blocks may still be
            // arriving.
            if (!FFile.Refusal().empty()) Fail(FFile.Refusal());
            Fail("XML-документ не разобран (" + (FError.empty() ? std::string("ошибка чтения") : FError) + ")");
        }
        if (r == 0) return false;
        const int type = xmlTextReaderNodeType(FReader.get());
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) Fail(kDoctypeRefusal);
        // A custom entity is refused instead of being left out of the text without notice. The
        // built-in ones, such as `&amp;`, arrive as ordinary text.
        if (type == XML_READER_TYPE_ENTITY_REFERENCE)
            Fail("документ ссылается на сущность; такие документы не принимаются");
        if (xmlTextReaderDepth(FReader.get()) > kMaxDepth)
            Fail("вложенность элементов глубже " + std::to_string(kMaxDepth) + " уровней");
        return true;
    }

    // The name without its namespace prefix, copied because libxml2 owns the string and may reuse
    // it on the next read.
    std::string Name() const {
        const xmlChar* n = xmlTextReaderConstLocalName(FReader.get());
        return n ? reinterpret_cast<const char*>(n) : "";
    }

    TAttributes Attributes() {
        TAttributes attrs;
        xmlTextReaderPtr r = FReader.get();
        for (int more = xmlTextReaderMoveToFirstAttribute(r); more == 1; more = xmlTextReaderMoveToNextAttribute(r)) {
            const xmlChar* n = xmlTextReaderConstLocalName(r);
            const xmlChar* v = xmlTextReaderConstValue(r);
            attrs.emplace_back(n ? reinterpret_cast<const char*>(n) : "", v ? reinterpret_cast<const char*>(v) : "");
        }
        // Back from the attributes to their element: callers ask next about its depth and whether
        // it is empty, which must not be answered for an attribute.
        xmlTextReaderMoveToElement(r);
        return attrs;
    }

    // The text inside the current element; the reader is left on its end.
    std::string ElementText() {
        std::string text;
        // An empty element such as `<a/>` has no end node, so the loop would run on past it and
        // swallow its neighbours.
        if (xmlTextReaderIsEmptyElement(FReader.get()) == 1) return text;
        const int depth = xmlTextReaderDepth(FReader.get());
        while (Next()) {
            const int type = xmlTextReaderNodeType(FReader.get());
            // The depth picks out this element's own end from those of nested elements, whose text
            // is added to the same string.
            if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(FReader.get()) == depth) break;
            if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
                // Long text may come in several nodes, hence the appending.
                const xmlChar* v = xmlTextReaderConstValue(FReader.get());
                if (v) text += reinterpret_cast<const char*>(v);
            }
        }
        return text;
    }

    void ReadTotals(const TAttributes& attrs) {
        // The book's totals go to the "Всего" row under their printed
        // columns; any other attribute (the totals of the book an additional
        // sheet amends) is listed above the table.
        for (const auto& [name, value] : attrs) {
            bool placed = false;
            for (const auto& [total, column] : SumColumns().totals)
                if (name == total) {
                    // Stored as text; `Read` decides later whether it can be shown as an amount.
                    FTotals.emplace_back(column, value);
                    placed = true;
                }
            if (!placed) FInfo.emplace_back(name, value);
        }
    }

    // The file's attributes, then the caption row and the numbered row.
    void EmitHead() {
        // Called before each line and once more at the end. `FInfo` is written out on the first
        // call, so an entry has to be collected before the first line to appear in the table.
        if (FHeadDone) return;
        FHeadDone = true;
        const size_t width = kSheetColumns.Width;
        // Follows the sink's row number from 0, because merges and `HeaderRow` need it. With six
        // entries in `FInfo` the blank row is 6, the captions are row 7 and the column numbers row
        // 8.
        uint32_t row = 0;
        for (const auto& [name, value] : FInfo) {
            std::vector<TTableCell> cells(width);
            cells[0] = Text(name);
            cells[1] = Text(value);
            FSink.Row(cells);
            ++row;
        }
        FSink.Row(std::vector<TTableCell>(width));
        row += 1;
        // The first pass writes captions, the second the column numbers, with the same merges in
        // both. For the printed column "3" these are sheet columns 2 and 3.
        for (int pass = 0; pass < 2; ++pass, ++row) {
            std::vector<TTableCell> cells(width);
            for (size_t i = 0; i < kPrintedColumns.size(); ++i) {
                const TPrintedColumn& c = kPrintedColumns[i];
                const size_t first = kSheetColumns.First[i];
                cells[first] = Text(std::string(pass == 0 ? c.Caption : c.Number));
                if (c.Span > 1)
                    FSink.Merge({row, row, static_cast<uint16_t>(first), static_cast<uint16_t>(first + c.Span - 1)});
            }
            FSink.Row(cells);
        }
        // `row` already stands one past the numbered row here, so 9 gives 8 in the example above.
        FSummary.HeaderRow = row - 1;
        FSummary.Columns = width;
    }

    void ReadLine() {
        // The header rows must reach the sink before the first data row; later lines pass straight
        // through.
        EmitHead();
        const TAttributes attrs = Attributes();
        std::string codes, goods, payFirst, payLastDate;
        TAttributes buyer, agent, traced;
        bool tracedSeen = false;
        if (xmlTextReaderIsEmptyElement(FReader.get()) != 1) {
            // The depth of the line itself, by which its own end is recognised among the ends of
            // its children.
            const int depth = xmlTextReaderDepth(FReader.get());
            // Points to `buyer` or `agent` while the reader is inside that element, else null. It
            // ties the nested identity elements to the right party, as both use the same names.
            TAttributes* party = nullptr;
            int partyDepth = -1;
            while (Next()) {
                const int type = xmlTextReaderNodeType(FReader.get());
                const int d = xmlTextReaderDepth(FReader.get());
                if (type == XML_READER_TYPE_END_ELEMENT && d == depth) break;
                if (type == XML_READER_TYPE_END_ELEMENT && d == partyDepth) party = nullptr;
                if (type != XML_READER_TYPE_ELEMENT) continue;
                const std::string name = Name();
                if (name == "КодВидОпер") {
                    // Several codes share one cell: "01" and "26" give "01;26". `ElementText`
                    // stops on the code's end, so the loop continues with the next child.
                    codes += (codes.empty() ? "" : ";") + ElementText();
                } else if (name == "КодВидТовар") {
                    goods += (goods.empty() ? "" : ";") + ElementText();
                } else if (name == "ДокПдтвОпл") {
                    // Every document but the last joined as "number;date," in
                    // the number cell, the last date in the date cell: the
                    // conversion joins the two cells with ";".
                    const TAttributes doc = Attributes();
                    // For documents 1 of 01.01.2021 and 2 of 02.01.2021 the number cell becomes
                    // "1;01.01.2021,2" and the date cell 02.01.2021. Joined by ";" they read
                    // "1;01.01.2021,2;02.01.2021", which splits back at the comma and then at each
                    // ";".
                    if (!payLastDate.empty() || !payFirst.empty()) payFirst += ";" + payLastDate + ",";
                    payFirst += Attr(doc, "НомДокПдтвОпл");
                    payLastDate = Attr(doc, "ДатаДокПдтвОпл");
                } else if ((name == "СвПокуп" || name == "СвПос") && !party) {
                    TAttributes& target = name == "СвПокуп" ? buyer : agent;
                    // The first party of its kind that yields attributes is kept; later ones are
                    // passed over. An empty element is skipped because it has no end node to set
                    // `party` back to null.
                    if (target.empty() && xmlTextReaderIsEmptyElement(FReader.get()) != 1) {
                        party = &target;
                        partyDepth = d;
                    }
                } else if (party && (name == "СведЮЛ" || name == "СведИП")) {
                    // Organisation and individual go into one list; `partyCells` tells them apart
                    // by the attribute names.
                    for (auto& a : Attributes()) party->push_back(std::move(a));
                } else if (name == "СвРегНом" && !tracedSeen) {
                    // The row has one set of goods columns, so the first such element fills them
                    // and the rest are skipped.
                    traced = Attributes();
                    tracedSeen = true;
                }
            }
        }
        std::vector<TTableCell> cells(kSheetColumns.Width);
        // Turns an index of `kPrintedColumns` and a part into a sheet cell. Part 1 is valid for
        // columns with a span of 2; elsewhere it would reach into the next printed column.
        const auto at = [&](size_t column, size_t part = 0) -> TTableCell& {
            return cells[kSheetColumns.First[column] + part];
        };
        const std::string& no = Attr(attrs, "НомерПор");
        at(0) = NumberCell(no, TTableCell::TKind::Number);
        // `NumberCell` accepts values below 1e15; a line number of eleven digits or more goes back
        // to text.
        if (at(0).Kind == TTableCell::TKind::Number && at(0).Number >= 1e10) at(0) = Text(no);
        at(1) = Text(codes);
        // The number stays text even when it is all digits, so leading zeros survive; the date
        // becomes a date cell if it is a real day.
        const auto pair = [&](size_t column, std::string_view number, std::string_view date) {
            at(column, 0) = Text(Attr(attrs, number));
            at(column, 1) = DateCell(Attr(attrs, date));
        };
        pair(2, "НомСчФПрод", "ДатаСчФПрод");
        at(3) = Text(goods);
        pair(4, "НомИспрСчФ", "ДатаИспрСчФ");
        pair(5, "НомКСчФПрод", "ДатаКСчФПрод");
        pair(6, "НомИспрКСчФ", "ДатаИспрКСчФ");
        const auto partyCells = [&](size_t column, const TAttributes& p) {
            // The individual's number is used when the organisation's is absent, and its second
            // cell stays empty. With neither present both cells are empty.
            if (!Attr(p, "ИННФЛ").empty() && Attr(p, "ИННЮЛ").empty()) {
                at(column, 0) = Text(Attr(p, "ИННФЛ"));
            } else {
                at(column, 0) = Text(Attr(p, "ИННЮЛ"));
                at(column, 1) = Text(Attr(p, "КПП"));
            }
        };
        // The name columns beside them, indexes 7 and 9, are left empty on data rows.
        partyCells(8, buyer);
        partyCells(10, agent);
        at(11, 0) = Text(payFirst);
        // Holds the last document's date alone; earlier dates are inside the number cell.
        at(11, 1) = DateCell(payLastDate);
        at(12) = Text(Attr(attrs, "ОКВ"));
        at(13) = NumberCell(Attr(attrs, "СтоимПродСФВ"), TTableCell::TKind::Amount);
        at(14) = NumberCell(Attr(attrs, "СтоимПродСФ"), TTableCell::TKind::Amount);
        for (const auto& [name, column] : SumColumns().line)
            at(column) = NumberCell(Attr(attrs, name), TTableCell::TKind::Amount);
        at(23) = Text(Attr(traced, "РегНомПросл"));
        at(24) = Text(Attr(traced, "ОКЕИ"));
        at(25) = NumberCell(Attr(traced, "КолТовПросл"), TTableCell::TKind::Number);
        at(26) = NumberCell(Attr(traced, "СтоимТовПросл"), TTableCell::TKind::Amount);
        FSink.Row(cells);
        // Counted after the row is handed over; `Read` uses the count to decide on the total row.
        ++FSummary.Lines;
    }

    std::string FPath;
    TScannedFile FFile;
    TTableSink& FSink;
    // Declared after `FFile` and so destroyed before it: the libxml2 reader keeps a pointer to
    // `FFile` for its callback.
    std::unique_ptr<xmlTextReader, TReaderFree> FReader;
    std::string FError;
    TDeclarationSummary FSummary;
    TAttributes FInfo;
    std::vector<std::pair<size_t, std::string>> FTotals;
    bool FDocument = false;
    bool FHeadDone = false;
};

}  // namespace

TDeclarationSummary ReadDeclarationTable(const std::string& path, TTableSink& sink) {
    // The reader lives for this one call, so the file and the parser are released on return and on
    // an exception. Rows go to `sink` as they are read, so after an exception it may hold part of
    // the table.
    return TDeclarationReader(path, sink).Read();
}

}  // namespace quill
