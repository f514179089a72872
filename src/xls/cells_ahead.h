// The cell records of a big sheet's second half, read on a thread of their
// own while the reader goes through the first half. The thread starts at a
// place in the middle of the sheet, finds where a record begins there, and
// reads on for as long as the records are the plain cell records that come
// by the hundred thousand, holding the cells they make. When the reader's
// own next record begins exactly where the thread began, what the thread
// read is what the reader would have read from there: it takes the cells
// and goes on where the thread stopped. Anywhere else, it drops them and
// reads on itself; the result is the same either way.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/large_allocator.h"
#include "workbook/cells.h"
#include "xls/biff_stream.h"
#include "xls/cfile.h"
#include "xls/xls_reader.h"

namespace quill {

// What the records' cells are made with, fixed while the thread reads: the
// reader changes none of it until it has taken or dropped the thread's work.
struct TCellsAheadBasis {
    const SSTEntry* SST = nullptr;  // the shared strings and their count
    size_t SSTCount = 0;
    uint64_t SharedTextSize = 0;  // bytes of the workbook's shared texts
    // Per XF below XFCount: how a number in it is stored.
    enum class XFKind : uint8_t { Number, Date, Unknown };
    std::vector<XFKind> XFKinds;  // XFs past its end count as Unknown
    uint32_t XFCount = 0;         // XFs of the workbook; a cell's XF past them stores DefaultXF
    uint32_t DefaultXF = 0;
    uint32_t MaxRow = 0, MaxColumn = 0;
    bool Date1904 = false;
    bool ReadEmptyCells = true, ReadRowFormats = true;
};

class TCellsAhead {
public:
    // Reads on a thread of its own from about `from` to at most `to` of the
    // stream (not encrypted) that `stream` is a twin of.
    TCellsAhead(std::unique_ptr<TCFileStream> stream, int64_t from, int64_t to, TCellsAheadBasis basis);
    // Stops the thread and waits for it.
    ~TCellsAhead();
    TCellsAhead(const TCellsAhead&) = delete;
    TCellsAhead& operator=(const TCellsAhead&) = delete;

    // What the cells are made with.
    const TCellsAheadBasis& Basis() const { return FBasis; }

    struct Result {
        int64_t First = -1;  // where the first record read lies; -1 when none was found
        int64_t End = -1;    // where the first record not read lies
        uint32_t Records = 0;
        LargeVector<TCellRec> Cells;  // in (row, column) order
    };
    // Waits for the thread, calling `waiting` every 50 ms meanwhile (it may
    // raise, to give up waiting), and hands over its work.
    template <class Waiting>
    Result& Finish(Waiting waiting) {
        while (!WaitDone()) waiting();
        if (FThread.joinable()) FThread.join();
        return FResult;
    }

private:
    void Run();
    // True once the thread is done; waits up to 50 ms for it.
    bool WaitDone();
    // The first place in [FFrom, FFrom + a few KiB) where a run of plain
    // cell records begins; -1 when there is none.
    int64_t FindRecordStart();
    // Reads from `first` on, up to the first record it does not read (or `FTo`).
    void ReadFrom(int64_t first);
    // The cells of one record, added to FResult.Cells; false, nothing added,
    // when the record is not one the thread reads.
    bool TakeRecord(int id, const uint8_t* data, int size);
    bool AddCell(uint32_t row, uint32_t col, uint16_t xf, TCellValueKind kind, double number);

    std::unique_ptr<TCFileStream> FStream;
    const int64_t FFrom, FTo;
    const TCellsAheadBasis FBasis;
    Result FResult;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::condition_variable FDoneChanged;
    bool FDone = false;
    std::thread FThread;
};

}  // namespace quill
