// The cell source through which sheet reading sees one worksheet of a
// workbook, the first unless another was chosen. Two kinds keep the two historical ways of reading: the
// "automation" source (numbering from 1, a small header search range,
// digits-only header match, log lines and progress) and the workbook source
// (numbering from 0, wide search, exact header match, gap check).
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "common/message_log.h"
#include "conversion/column_map.h"  // CellSourceKind

namespace quill {

class CellSource {
public:
    virtual ~CellSource() = default;
    virtual CellSourceKind Kind() const = 0;
    // Loads the workbook and attaches the chosen sheet; any failure is thrown
    // (the caller shows the opening-failure box), a sheet the workbook does
    // not have as MissingSheetError.
    virtual void Open(const std::string& path) = 0;
    // Text for header matching and the row-number checks.
    virtual std::string CellText(int row, int column) = 0;
    // Text used as a data value.
    virtual std::string DataText(int row, int column) = 0;
    // The same, read with the reading thread's own place in the sheet
    // (`cursor`, from 0); the text stays valid until the next call with the
    // same `buffer`. Where SharedReading() is true, several threads may call
    // it at once, and nothing else meanwhile.
    virtual std::string_view SharedDataText(int row, int column, uint32_t& /*cursor*/, std::string& buffer) {
        buffer = DataText(row, column);
        return buffer;
    }
    virtual bool SharedReading() const { return false; }
    // Readies the source for many SharedDataText calls in any order, of rows
    // [firstRow, endRow), before the threads start.
    virtual void PrepareSharedReading(int /*firstRow*/, int /*endRow*/) {}
    // False when none of those rows holds a value in the column (every
    // SharedDataText of it is empty); true when that is not known. Asked
    // after PrepareSharedReading.
    virtual bool ColumnMayHoldValues(int /*column*/) { return true; }
    virtual bool IsMerged(int row, int column) = 0;
    // The name of the sheet read, for the locations of findings.
    virtual std::string SheetName() { return {}; }
    virtual void Close() = 0;

    // For the next Open: the sheet (empty for the first, else as
    // ChosenSheetIndex reads it) and the password of an encrypted .xls.
    void ChooseSheet(std::string sheet) { sheet_ = std::move(sheet); }
    void SetPassword(std::string password) { password_ = std::move(password); }

    // Where Open reports the loading and the token that cancels it; a source
    // that loads nothing may ignore them.
    void WatchLoading(ProgressSink* sink, std::stop_token stop) {
        loadingSink_ = sink;
        loadingStop_ = std::move(stop);
    }

protected:
    std::string sheet_;
    std::string password_;
    ProgressSink* loadingSink_ = nullptr;
    std::stop_token loadingStop_;
};

}  // namespace quill
