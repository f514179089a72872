// One worksheet part parsed as events into a sheet of the model: the cells of
// sheetData (numbers, shared and inline strings, Booleans, cached formula
// results, ISO dates) and the merged areas of mergeCells.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "common/ordered_runs.h"
#include "numfmt/iso_value_text.h"
#include "numfmt/value_type.h"
#include "workbook/workbook.h"
#include "xlsx/part_prefetch.h"
#include "xlsx/quick_xml_scanner.h"
#include "xlsx/sax_part_parser.h"
#include "xlsx/xlsx_parts.h"
#include "xlsx/xlsx_reader.h"

namespace quill {

namespace {

std::string ColumnName(uint32_t col) {
    std::string name;
    for (uint32_t c = col + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

std::string CellName(uint32_t row, uint32_t col) { return ColumnName(col) + std::to_string(uint64_t(row) + 1); }

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Cell values and attributes may carry spaces around the number.
bool ParseUnsigned(std::string_view text, uint64_t& value) { return ParseWholeText(TrimSpaces(text), value); }

bool ParseNumber(std::string_view text, double& value) { return ParseDecimalText(text, value); }

// A merged area per cell of a 16-million-cell sheet; each costs a range in
// the model.
constexpr size_t kMaxMergedAreas = size_t(1) << 24;

enum class TCellType { Number, Shared, FormulaText, Inline, Boolean, Error, IsoDate };

// The cells of a stretch of the sheet as read, before they are stored.
class TReadCells {
public:
    void Add(uint32_t row, uint32_t col, const TCellValueView& value, uint32_t xf) {
        TCellRead cell{row, col, xf, value.kind, value.boolean, value.number, static_cast<uint32_t>(FTexts.size()),
                       static_cast<uint32_t>(value.text.size())};
        FTexts.append(value.text);
        FCells.push_back(cell);
    }
    template <class Store>
    void ForEach(Store store) const {
        for (const TCellRead& c : FCells) {
            TCellValueView value;
            value.kind = c.Kind;
            value.boolean = c.Boolean;
            value.number = c.Number;
            value.text = std::string_view(FTexts).substr(c.TextOffset, c.TextSize);
            store(c.Row, c.Col, value, c.XF);
        }
    }
    size_t Count() const { return FCells.size(); }
    size_t TextBytes() const { return FTexts.size(); }
    // Empty again, keeping its room for the next stretch.
    void Clear() {
        FCells.clear();
        FTexts.clear();
    }

private:
    struct TCellRead {
        uint32_t Row, Col, XF;
        TCellValueKind Kind;
        bool Boolean;
        double Number;
        uint32_t TextOffset, TextSize;
    };
    std::vector<TCellRead> FCells;
    std::string FTexts;
};

// Raised by a handler reading a stretch on its own at what it cannot tell
// alone (a merged area, a row without its number first): the sheet is then
// read on one thread.
struct TStretchRefused {};

}  // namespace

bool ParseCellRef(std::string_view ref, uint32_t& row, uint32_t& col) {
    // One to three letters, then one to seven digits and nothing else.
    const char* p = ref.data();
    const char* const end = p + ref.size();
    const char* const lettersEnd = p + std::min<size_t>(ref.size(), 4);
    uint32_t c = 0;
    for (; p < lettersEnd; ++p) {
        const auto letter = static_cast<uint32_t>(static_cast<unsigned char>(*p)) - 'A';
        if (letter >= 26) break;
        c = c * 26 + letter + 1;
    }
    if (p == ref.data() || p - ref.data() > 3 || c - 1 > kXlsxMaxColumn) return false;
    if (p == end || end - p > 7) return false;
    uint32_t r = 0;
    for (; p < end; ++p) {
        const auto digit = static_cast<uint32_t>(static_cast<unsigned char>(*p)) - '0';
        if (digit > 9) return false;
        r = r * 10 + digit;
    }
    if (r == 0 || r - 1 > kXlsxMaxRow) return false;
    row = r - 1;
    col = c - 1;
    return true;
}

namespace {

// The worksheet's events turned into cells and merged areas. Inside a cell
// only its direct children count: <v> (all the text within it) and, for an
// inline string, <is> with the text of its <t> elements, plain or in rich
// runs (<r>); anything else (<f>, phonetic runs, extLst) is passed over whole.
class TWorksheetHandler : public TSaxHandler {
public:
    // A handler that stores into the sheet; or, given `stretch`, one that
    // keeps the cells of a stretch read on its own there and touches nothing
    // else. defaultXF: the sheet's default format index.
    TWorksheetHandler(const TXlsxSheetContext& context, TSaxPartParser& parser, TSheet& sheet,
                      std::function<void()> onRows, uint32_t defaultXF, TReadCells* stretch = nullptr)
        : FContext(context),
          FParser(parser),
          FSheet(sheet),
          FCells(sheet.Cells()),
          FOnRows(std::move(onRows)),
          FDefaultXF(defaultXF),
          FStretch(stretch) {}

    // Between two rows inside sheetData, where a stretch may start or end.
    bool BetweenRows() const { return FInSheetData && !FInCell; }
    bool HaveRow() const { return FHaveRow; }
    uint32_t Row() const { return FRow; }
    // The cells of a stretch read elsewhere, stored in order; the rows after
    // it follow its last row.
    void StoreStretch(const TReadCells& cells, bool haveRow, uint32_t lastRow) {
        cells.ForEach([this](uint32_t row, uint32_t col, const TCellValueView& value, uint32_t xf) {
            Store(row, col, value, xf);
        });
        if (haveRow) {
            FRow = lastRow;
            FHaveRow = true;
        }
    }

    void OnStart(std::string_view name, int depth, const TSaxAttribute* attributes) override {
        if (FInCell) {
            CellChildStart(name, depth);
            return;
        }
        if (name == "sheetData") {
            FInSheetData = true;
        } else if (name == "row" && FInSheetData) {
            RowStart(attributes);
        } else if (name == "c" && FInSheetData) {
            CellStart(depth, attributes);
        } else if (name == "mergeCell") {
            MergeCell(attributes);
        }
    }

    void OnEnd(std::string_view name, int depth) override {
        if (FInCell) {
            if (depth == FCellDepth) {
                FInCell = false;
                CellEnd();
            } else if (FChild != TChild::None && depth == FChildDepth) {
                FChild = TChild::None;
            } else if (FChild == TChild::Item) {
                if (depth == FItemTextDepth) FItemTextDepth = -1;
                if (depth == FItemSkipDepth) FItemSkipDepth = -1;
            }
            return;
        }
        if (name == "sheetData") FInSheetData = false;
    }

    void OnText(std::string_view text) override {
        if (FChild == TChild::Value || (FChild == TChild::Item && FItemTextDepth >= 0 && FItemSkipDepth < 0))
            FText.append(text);
    }

    // The sheet as it was before the part was read: no cells, no merged areas.
    void Restart() override {
        FCells.Reset();
        FSheet.Ranges().Clear();
        FInSheetData = FHaveRow = FInCell = false;
        FRow = 0;
        FNextCol = 0;
        FMergedAreas = 0;
        FChild = TChild::None;
    }

private:
    // A failure at the current cell: the message ends with the cell's name,
    // which the error also keeps as data.
    [[noreturn]] void FailAtCell(const std::string& what) const {
        const std::string cell = CellName(FCellRow, FCellCol);
        FParser.FailAtCell(cell, what + " in cell " + cell);
    }

    enum class TChild { None, Value, Item, Skip };

    void RowStart(const TSaxAttribute* attributes) {
        if (FOnRows && (++FRowsSeen & 0xFF) == 0) FOnRows();  // progress and cancellation
        // A row without its number follows the one before.
        uint64_t number = FHaveRow ? uint64_t(FRow) + 2 : 1;
        bool numbered = false;
        for (const TSaxAttribute* a = attributes; !a->Name.empty(); ++a) {
            if (a->Name != "r") continue;
            numbered = true;
            if (!ParseUnsigned(a->Value, number))
                FParser.Fail("has the invalid row number \"" + std::string(a->Value) + "\"");
        }
        if (FStretch && !numbered && !FHaveRow) throw TStretchRefused{};  // the row before is elsewhere
        if (number == 0 || number - 1 > kXlsxMaxRow)
            FParser.Fail("has a row beyond the sheet's limits (row " + std::to_string(number) + ")");
        FRow = static_cast<uint32_t>(number - 1);
        FHaveRow = true;
        FNextCol = 0;
    }

    void CellStart(int depth, const TSaxAttribute* attributes) {
        FCellRow = FRow;
        FCellCol = 0;
        bool haveRef = false, badStyle = false;
        FStyle = 0;
        FType = TCellType::Number;
        FBadType.clear();
        for (const TSaxAttribute* a = attributes; !a->Name.empty(); ++a) {
            const std::string_view value = a->Value;
            if (a->Name == "r") {
                haveRef = ParseCellRef(value, FCellRow, FCellCol);
                if (!haveRef)
                    FParser.Fail("has a cell reference beyond the sheet's limits or malformed: \"" +
                                 std::string(value) + "\"");
            } else if (a->Name == "t") {
                if (value == "s")
                    FType = TCellType::Shared;
                else if (value == "n")
                    FType = TCellType::Number;
                else if (value == "str")
                    FType = TCellType::FormulaText;
                else if (value == "inlineStr")
                    FType = TCellType::Inline;
                else if (value == "b")
                    FType = TCellType::Boolean;
                else if (value == "e")
                    FType = TCellType::Error;
                else if (value == "d")
                    FType = TCellType::IsoDate;
                else
                    FBadType = std::string(value);
            } else if (a->Name == "s") {
                badStyle = !ParseUnsigned(value, FStyle);
            }
        }
        if (!haveRef) {
            if (FNextCol > kXlsxMaxColumn) FParser.Fail("has a cell beyond the sheet's last column");
            FCellCol = static_cast<uint32_t>(FNextCol);
        }
        FNextCol = uint64_t(FCellCol) + 1;
        if (!FBadType.empty()) FailAtCell("has the unknown cell type \"" + FBadType + "\"");
        // Without a styles part every cell has the default format.
        if (FContext.Formats.XF.empty())
            FStyle = 0;
        else if (badStyle || FStyle >= FContext.Formats.XF.size())
            FailAtCell("has a style index out of range");
        FInCell = true;
        FCellDepth = depth;
        FChild = TChild::None;
        FHaveValue = false;
        FText.clear();
    }

    void CellChildStart(std::string_view name, int depth) {
        if (depth == FCellDepth + 1) {
            FChildDepth = depth;
            if (name == "v" && FType != TCellType::Inline) {
                FChild = TChild::Value;
            } else if (name == "is" && FType == TCellType::Inline) {
                FChild = TChild::Item;
                FItemTextDepth = FItemSkipDepth = -1;
            } else {
                FChild = TChild::Skip;  // f, extLst
                return;
            }
            FText.clear();
            FHaveValue = true;
        } else if (FChild == TChild::Item && FItemTextDepth < 0 && FItemSkipDepth < 0) {
            if (name == "t")
                FItemTextDepth = depth;
            else if (name != "r")
                FItemSkipDepth = depth;  // rPh, phoneticPr, rPr
        }
    }

    void CellEnd() {
        if (!FHaveValue || FType == TCellType::Error) return;
        TCellValueView value;
        const TXlsxCellFormats& formats = FContext.Formats;
        const bool isDate = !formats.IsDate.empty() && formats.IsDate[FStyle];
        switch (FType) {
        case TCellType::Number: {
            if (TrimSpaces(FText).empty()) return;
            double number = 0;
            if (!ParseNumber(FText, number)) FailAtCell("has the invalid number \"" + FText + "\"");
            value.kind = isDate ? TCellValueKind::DateTime : TCellValueKind::Number;
            value.number = isDate ? SerialToDateTime(number, FContext.Date1904) : number;
            break;
        }
        case TCellType::Shared: {
            uint64_t index = 0;
            if (!ParseUnsigned(FText, index) || index >= FContext.Strings.Count())
                FailAtCell("refers to a shared string out of range");
            value.kind = TCellValueKind::WideText;
            value.text = FContext.Strings.Get(index);
            break;
        }
        case TCellType::FormulaText:
        case TCellType::Inline:
            DecodeXString(FText);
            value.kind = TCellValueKind::WideText;
            value.text = FText;
            break;
        case TCellType::Boolean: {
            const std::string_view b = TrimSpaces(FText);
            if (b != "0" && b != "1" && b != "true" && b != "false")
                FailAtCell("has the invalid Boolean \"" + FText + "\"");
            value.kind = TCellValueKind::Boolean;
            value.boolean = b == "1" || b == "true";
            break;
        }
        case TCellType::IsoDate: {
            if (TrimSpaces(FText).empty()) return;
            if (!ParseIsoDateText(FText, value.number)) FailAtCell("has the invalid date \"" + FText + "\"");
            value.kind = TCellValueKind::DateTime;
            break;
        }
        case TCellType::Error: return;
        }

        const uint32_t xf = formats.XF.empty() ? FDefaultXF : formats.XF[FStyle];
        if (FStretch)
            FStretch->Add(FCellRow, FCellCol, value, xf);
        else
            Store(FCellRow, FCellCol, value, xf);
    }

    void Store(uint32_t row, uint32_t col, const TCellValueView& value, uint32_t xf) {
        // A cell after the last one stored goes straight to the end; any other
        // takes the general way, which gives the same record.
        if (!FCells.AppendValue(row, col, value, xf)) {
            TCell cell = FCells.GetCell(row, col);
            if (!FContext.Formats.XF.empty()) cell.SetXFTableIndex(static_cast<int>(xf));
            cell.SetValue(value);
        }
        if (static_cast<uint64_t>(FCells.Count()) > FContext.MaxCells)
            FParser.Fail("holds more than " + std::to_string(FContext.MaxCells) + " cells");
    }

    void MergeCell(const TSaxAttribute* attributes) {
        if (FStretch) throw TStretchRefused{};
        std::string ref;
        for (const TSaxAttribute* a = attributes; !a->Name.empty(); ++a)
            if (a->Name == "ref") ref = a->Value;
        const size_t colon = ref.find(':');
        const std::string_view all(ref);
        const std::string_view first = all.substr(0, colon);
        const std::string_view last = colon == std::string::npos ? first : all.substr(colon + 1);
        uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        if (!ParseCellRef(first, r1, c1) || !ParseCellRef(last, r2, c2))
            FParser.Fail("has a merged area beyond the sheet's limits or malformed: \"" + ref + "\"");
        if (++FMergedAreas > kMaxMergedAreas) FParser.Fail("has too many merged areas");
        TRange& range = FSheet.Ranges().Add();
        range.AddRect(std::min(r1, r2), std::max(r1, r2), std::min(c1, c2), std::max(c1, c2));
        range.MergeCells();
    }

    const TXlsxSheetContext& FContext;
    TSaxPartParser& FParser;
    TSheet& FSheet;
    TCells& FCells;
    std::function<void()> FOnRows;
    const uint32_t FDefaultXF;
    TReadCells* const FStretch;
    uint32_t FRowsSeen = 0;
    bool FInSheetData = false;
    uint32_t FRow = 0;
    bool FHaveRow = false;
    uint64_t FNextCol = 0;
    size_t FMergedAreas = 0;
    // The cell being read.
    bool FInCell = false;
    int FCellDepth = 0;
    uint32_t FCellRow = 0, FCellCol = 0;
    uint64_t FStyle = 0;
    TCellType FType = TCellType::Number;
    std::string FBadType;
    bool FHaveValue = false;
    std::string FText;
    // The cell child being read, and within a string item the <t> whose text
    // counts and the element passed over.
    TChild FChild = TChild::None;
    int FChildDepth = 0;
    int FItemTextDepth = -1;
    int FItemSkipDepth = -1;
};

}  // namespace

namespace {

// Where a row's start tag begins in `bytes` at or after `from`; npos when
// none does, or when the bytes end before it can be told.
size_t RowStartAt(std::string_view bytes, size_t from) {
    for (size_t at = bytes.find("<row", from); at != std::string_view::npos; at = bytes.find("<row", at + 1)) {
        if (at + 4 >= bytes.size()) return std::string_view::npos;
        const char next = bytes[at + 4];
        if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r') return at;
    }
    return std::string_view::npos;
}

constexpr size_t kMaxPreamble = size_t(1) << 20;  // bytes before the first row read in stretches
constexpr size_t kMaxStretch = size_t(16) << 20;  // a stretch without a row start ends the stretches
constexpr size_t kStretchesAhead = 4;

enum class TStretchReading { Read, Unsure, OneThread };

// The buffers of stretches that have been stored, given to the next ones:
// fresh megabytes would cost a page fault every few kilobytes as they fill.
// Shared by the reading threads; it holds no more than were ever in flight.
class TStretchRoom {
public:
    std::string TakeBytes() { return Take(FBytes); }
    TReadCells TakeCells() { return Take(FCells); }
    void Give(std::string bytes) {
        bytes.clear();
        const std::lock_guard lock(FMutex);
        FBytes.push_back(std::move(bytes));
    }
    void Give(TReadCells cells) {
        cells.Clear();
        const std::lock_guard lock(FMutex);
        FCells.push_back(std::move(cells));
    }

private:
    template <class T>
    T Take(std::vector<T>& free) {
        const std::lock_guard lock(FMutex);
        if (free.empty()) return T();
        T taken = std::move(free.back());
        free.pop_back();
        return taken;
    }
    std::mutex FMutex;
    std::vector<std::string> FBytes;
    std::vector<TReadCells> FCells;
};

// A stretch of rows read on its own: the cells, and where its rows ended.
struct TStretch {
    bool Read = false;  // read to its end, ending between rows as it began
    size_t Bytes = 0;   // of the part
    TReadCells Cells;
    bool HaveRow = false;
    uint32_t LastRow = 0;
};

// Room for the whole sheet's cells at once, guessed from its first stretch
// and the part's size, so that millions of records are not moved as they
// grow (room not filled costs no memory). A guess refused is no loss.
void ReserveForPart(TCells& cells, const TStretch& first, uint64_t partBytes) {
    if (first.Bytes == 0) return;
    const double size = static_cast<double>(partBytes);
    const double scale = 1.125 * size / static_cast<double>(first.Bytes);
    // A cell takes 4 bytes of the part at least, and its text no more bytes
    // than it took there.
    const auto count = static_cast<size_t>(std::min(static_cast<double>(first.Cells.Count()) * scale, size / 4));
    const auto text = static_cast<size_t>(std::min(static_cast<double>(first.Cells.TextBytes()) * scale, size));
    try {
        cells.Reserve(count, text);
    } catch (const std::bad_alloc&) {
    }
}

// The sheet read with the quick scanner as one reading does, but with the
// rows cut into stretches at row starts, each read on either of two threads
// by a scanner and a handler of its own that begin as the part's begin (the
// bytes before the first row are read again) and stored here in order. The
// cells, merged areas, failures and the point where the scanner gives up
// are those of one reading: a stretch that does not end between rows as it
// began, or that meets anything its reading alone cannot tell (a failure
// included), ends in OneThread, and the caller reads the part again.
TStretchReading ReadInStretches(const TXlsxSheetContext& context, TSaxPartParser& parser, TSheet& sheet,
                                TWorksheetHandler& handler, uint32_t defaultXF, const std::function<void()>& progress) {
    const auto tooDeep = [&parser] { parser.CheckDepth(TSaxPartParser::kMaxDepth + 1); };
    TQuickXmlScanner scanner(handler, TSaxPartParser::kMaxDepth, tooDeep);
    const std::unique_ptr<TPartPrefetch> prefetch = parser.StartQuickReading();
    std::string pending;  // bytes read and not yet fed or cut off
    bool end = false;
    std::exception_ptr streamFailure;  // raised where one reading would meet it
    const auto readMore = [&] {
        try {
            const std::string_view chunk = prefetch->Next();
            if (chunk.empty()) return !(end = true);
            pending.append(chunk);
            return true;
        } catch (...) {
            streamFailure = std::current_exception();
            return !(end = true);
        }
    };
    // The rest of the part on this thread, as one reading goes on.
    const auto readRest = [&] {
        const bool fed = scanner.Feed(pending);
        pending.clear();
        if (!fed) return TStretchReading::Unsure;
        while (!end) {
            if (streamFailure) std::rethrow_exception(streamFailure);
            const std::string_view chunk = prefetch->Next();
            if (chunk.empty()) break;
            if (!scanner.Feed(chunk)) return TStretchReading::Unsure;
        }
        if (streamFailure) std::rethrow_exception(streamFailure);
        return scanner.Finish() ? TStretchReading::Read : TStretchReading::Unsure;
    };

    // The bytes before the first row, read here.
    size_t first = std::string::npos;
    while ((first = RowStartAt(pending, 0)) == std::string::npos && pending.size() <= kMaxPreamble && readMore()) {
    }
    if (first == std::string::npos) return readRest();
    const std::string preamble = pending.substr(0, first);
    pending.erase(0, first);
    if (!scanner.Feed(preamble)) return TStretchReading::Unsure;
    if (!scanner.AtRest() || !handler.BetweenRows()) return readRest();
    const std::string openNames(scanner.OpenNames());
    const size_t depth = scanner.Depth();

    // Stretches of at least StretchBytes, cut at row starts.
    TStretchRoom room;
    size_t searched = 0;
    const auto nextStretch = [&]() -> std::optional<std::string> {
        for (;;) {
            if (pending.size() > context.StretchBytes) {
                const size_t at = RowStartAt(pending, std::max(context.StretchBytes, searched));
                if (at != std::string::npos) {
                    std::string stretch = std::move(pending);
                    // Room for the next stretch at once: the chunks are copied once.
                    pending = room.TakeBytes();
                    pending.reserve(context.StretchBytes + TPartPrefetch::kChunkBytes);
                    pending.assign(stretch, at);
                    stretch.resize(at);
                    searched = 0;
                    return stretch;
                }
                // A "<row" cut off at the end is looked at again.
                searched = pending.size() >= 4 ? pending.size() - 4 : 0;
                if (pending.size() > kMaxStretch) return std::nullopt;  // the rest on one thread
            }
            if (end || !readMore()) return std::nullopt;
        }
    };
    const auto readStretch = [&](std::string bytes) {
        TStretch stretch;
        stretch.Bytes = bytes.size();
        stretch.Cells = room.TakeCells();
        try {
            TWorksheetHandler own(context, parser, sheet, nullptr, defaultXF, &stretch.Cells);
            TQuickXmlScanner ownScanner(own, TSaxPartParser::kMaxDepth, tooDeep);
            if (!ownScanner.Feed(preamble) || !ownScanner.Feed(bytes)) return stretch;
            stretch.Read = ownScanner.AtRest() && ownScanner.Depth() == depth && ownScanner.OpenNames() == openNames &&
                           own.BetweenRows();
            stretch.HaveRow = own.HaveRow();
            stretch.LastRow = own.Row();
        } catch (...) {
            stretch.Read = false;  // one reading tells what went wrong, and where
        }
        room.Give(std::move(bytes));
        return stretch;
    };
    bool oneThread = false;
    MakeInOrderFrom<TStretch>(kStretchesAhead, nextStretch, readStretch, [&](size_t index, TStretch& stretch) {
        if (!stretch.Read) return !(oneThread = true);
        if (index == 0) ReserveForPart(sheet.Cells(), stretch, parser.DeclaredSize());
        handler.StoreStretch(stretch.Cells, stretch.HaveRow, stretch.LastRow);
        room.Give(std::move(stretch.Cells));
        if (progress) progress();
        return true;
    });
    if (oneThread) return TStretchReading::OneThread;
    return readRest();
}

}  // namespace

void ReadWorksheet(const TXlsxSheetContext& context, const std::string& part, TSheet& sheet) {
    TSaxPartParser parser(context.Package, part, kMaxSheetBytes);
    std::function<void()> progress;
    if (context.OnProgress) {
        progress = [&] { (*context.OnProgress)(parser.Progress()); };
        progress();
    }
    const auto defaultXF = static_cast<uint32_t>(sheet.Cells().CommonData()->XFTable->DefaultIndex());
    TWorksheetHandler handler(context, parser, sheet, progress, defaultXF);
    if (context.TwoThreadsFrom == 0 || context.StretchBytes == 0 || parser.DeclaredSize() < context.TwoThreadsFrom) {
        parser.Parse(handler);
    } else {
        switch (ReadInStretches(context, parser, sheet, handler, defaultXF, progress)) {
        case TStretchReading::Read: break;
        case TStretchReading::Unsure:  // libxml2 reads it, as after one quick reading
            handler.Restart();
            parser.ParseFull(handler);
            break;
        case TStretchReading::OneThread:
            handler.Restart();
            parser.Parse(handler);
            break;
        }
    }
    if (context.OnProgress) (*context.OnProgress)(1.0);
}

}  // namespace quill
