// Cell records read ahead on a second thread: finding where a record begins
// in the middle of a sheet, and the plain cell records made into cells as
// the reader's own short way makes them.
#include "xls/cells_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "xls/biff_records.h"

namespace quill {

namespace {

// A record of one of the plain cell kinds whose length fits its kind: what
// a place must be followed by to be taken for the start of a record.
bool PlainCellRecord(int id, int size, const uint8_t* data) {
    switch (id) {
    case rec::LABELSST:
    case rec::RK: return size == 10;
    case rec::NUMBER: return size == 14;
    case rec::BLANK: return size == 6;
    case rec::ROW: return size == 16;
    case rec::MULRK:
        return size >= 12 && (size - 6) % 6 == 0 && WordAt(data + size - 2) == WordAt(data + 2) + (size - 6) / 6 - 1;
    case rec::MULBLANK:
        return size >= 8 && size % 2 == 0 && WordAt(data + size - 2) == WordAt(data + 2) + (size - 6) / 2 - 1;
    default: return false;
    }
}

// Records in a row that a place must begin to be taken for a record's start.
constexpr int kRecordsToAgree = 8;
// How far past the middle a record's start is looked for.
constexpr int64_t kSearchBytes = 4096;
// The bytes read to look in: the search and the records that follow it.
constexpr int64_t kLookBytes = kSearchBytes + kRecordsToAgree * 1024;

}  // namespace

TCellsAhead::TCellsAhead(std::unique_ptr<TCFileStream> stream, int64_t from, int64_t to, TCellsAheadBasis basis)
    : FStream(std::move(stream)), FFrom(from), FTo(to), FBasis(std::move(basis)) {
    FThread = std::thread([this] { Run(); });
}

TCellsAhead::~TCellsAhead() {
    FStop.store(true, std::memory_order_relaxed);
    if (FThread.joinable()) FThread.join();
}

bool TCellsAhead::WaitDone() {
    std::unique_lock<std::mutex> lock(FMutex);
    return FDoneChanged.wait_for(lock, std::chrono::milliseconds(50), [this] { return FDone; });
}

void TCellsAhead::Run() {
    // Whatever goes wrong here (a file cut short, no memory) leaves the
    // records to the reader, which meets it in its own time.
    try {
        const int64_t first = FindRecordStart();
        if (first >= 0) ReadFrom(first);
    } catch (...) {
        FResult = Result{};
    }
    std::lock_guard<std::mutex> lock(FMutex);
    FDone = true;
    FDoneChanged.notify_all();
}

int64_t TCellsAhead::FindRecordStart() {
    const int64_t size = std::min(kLookBytes, FTo - FFrom);
    if (size < 4) return -1;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    FStream->SetPosition(FFrom);
    const int got = FStream->Read(bytes.data(), static_cast<int>(size));
    const uint8_t* const data = bytes.data();
    for (int64_t start = 0; start < std::min<int64_t>(kSearchBytes, got); ++start) {
        int64_t at = start;
        int agreed = 0;
        while (agreed < kRecordsToAgree && at + 4 <= got) {
            const int id = WordAt(data + at), length = WordAt(data + at + 2);
            if (at + 4 + length > got || !PlainCellRecord(id, length, data + at + 4)) break;
            at += 4 + length;
            ++agreed;
        }
        if (agreed == kRecordsToAgree) return FFrom + start;
    }
    return -1;
}

void TCellsAhead::ReadFrom(int64_t first) {
    TBIFFStream stream(FStream.get());
    stream.StartAt(first);
    FResult.First = first;
    // Room for the cells the bytes can hold (a MULRK takes six bytes a
    // cell); memory is only taken as it is filled.
    FResult.Cells.reserve(static_cast<size_t>((FTo - first) / 6 + 16));
    for (;;) {
        const int64_t at = stream.NextRecordOffset();
        FResult.End = at;
        if (at >= FTo || ((FResult.Records & 1023) == 0 && FStop.load(std::memory_order_relaxed))) return;
        TBIFFStream::TInPlaceRecord r;
        const bool inPlace = stream.PeekInPlace(r);
        if (!inPlace) {
            // A record across two blocks: read as a copy, as the reader reads it.
            if (!stream.ReadBIFFRecord()) return;
            TBIFFRecord& copy = stream.BIFFRecord();
            r = {copy.RecNum, copy.Size, copy.Data.Memory()};
        }
        const size_t mark = FResult.Cells.size();
        if (!TakeRecord(r.RecNum, r.Data, r.Size)) {
            FResult.Cells.resize(mark);
            return;
        }
        if (inPlace) stream.SkipInPlace(r);
        ++FResult.Records;
    }
}

bool TCellsAhead::TakeRecord(int id, const uint8_t* data, int size) {
    const TCellsAheadBasis& b = FBasis;
    switch (id) {
    case rec::LABELSST: {
        if (size < 10) return false;
        const uint32_t index = DWordAt(data + 6);
        if (index >= b.SSTCount) return false;
        const SSTEntry& e = b.SST[index];
        if (e.HasRuns || e.Length > 65535 || uint64_t(e.Offset) + e.Length > b.SharedTextSize) return false;
        if (!AddCell(WordAt(data), WordAt(data + 2), WordAt(data + 4),
                     e.IsWide ? TCellValueKind::WideText : TCellValueKind::AnsiText, 0))
            return false;
        TCellRec& cell = FResult.Cells.back();
        cell.Flags = TCellRec::kSharedText;
        cell.Text.Offset = e.Offset;
        cell.Text.Length = e.Length;
        return true;
    }
    case rec::RK:
        return size >= 10 && AddCell(WordAt(data), WordAt(data + 2), WordAt(data + 4), TCellValueKind::Number,
                                     TXLSReader::DecodeRK(DWordAt(data + 6)));
    case rec::NUMBER: {
        if (size < 14) return false;
        double number;
        std::memcpy(&number, data + 6, sizeof number);
        return AddCell(WordAt(data), WordAt(data + 2), WordAt(data + 4), TCellValueKind::Number, number);
    }
    case rec::MULRK: {
        if (size < 4) return false;
        const uint16_t row = WordAt(data);
        uint32_t col = WordAt(data + 2);
        for (int at = 4; size - at > 6; at += 6, ++col)
            if (!AddCell(row, col, WordAt(data + at), TCellValueKind::Number,
                         TXLSReader::DecodeRK(DWordAt(data + at + 2))))
                return false;
        return true;
    }
    case rec::BLANK:
    case rec::MULBLANK: return !b.ReadEmptyCells;
    case rec::ROW: return !b.ReadRowFormats;
    default: return false;
    }
}

bool TCellsAhead::AddCell(uint32_t row, uint32_t col, uint16_t xf, TCellValueKind kind, double number) {
    const TCellsAheadBasis& b = FBasis;
    if (row > b.MaxRow || col > b.MaxColumn) return false;
    const auto key = [](uint32_t r, uint32_t c) { return uint64_t(r) << 16 | c; };
    const LargeVector<TCellRec>& cells = FResult.Cells;
    if (!cells.empty() && key(row, col) <= key(cells.back().Row, cells.back().Col)) return false;
    TCellRec cell{};
    cell.Row = row;
    cell.Col = static_cast<uint16_t>(col);
    cell.Kind = kind;
    cell.XF = xf < b.XFCount ? xf : b.DefaultXF;
    if (kind == TCellValueKind::Number && xf < b.XFCount) {
        const auto xfKind = xf < b.XFKinds.size() ? b.XFKinds[xf] : TCellsAheadBasis::XFKind::Unknown;
        if (xfKind == TCellsAheadBasis::XFKind::Unknown) return false;
        // A number in a date format is stored as the date-time it stands for.
        if (xfKind == TCellsAheadBasis::XFKind::Date) {
            cell.Kind = TCellValueKind::DateTime;
            number = TXLSReader::DateTimeOfSerial(number, b.Date1904);
        }
    }
    if (kind == TCellValueKind::Number) cell.Number = number;
    FResult.Cells.push_back(cell);
    return true;
}

}  // namespace quill
