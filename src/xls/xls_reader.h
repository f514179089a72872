// TXLSReader: loads one Excel 97-2003 workbook (BIFF8 records in the
// "Workbook" stream of a compound document) into the workbook of a TXLSFile.
// A record loop with one-record push-back routes every record by id to its
// handler; handlers that read split strings fetch CONTINUE records ahead.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "numfmt/value_type.h"
#include "workbook/workbook.h"
#include "xls/biff_stream.h"
#include "xls/cfile.h"

namespace quill {

class TXLSFile;
class TCellsAhead;

struct TReaderOptions {
    bool ReadEmptyCells = true;
    bool ReadRowFormats = true;
    bool ReadColumnFormats = true;
    bool ReadFormulas = true;
    bool RaiseErrorOnReadUnknownFormula = false;
    bool ReadDrawings = true;
    // A sheet of at least this many bytes of records has its second half
    // read on a second thread (the same cells either way); 0 reads every
    // sheet so, a negative size none.
    int64_t ReadAheadBytes = int64_t(1) << 20;
    // Tried when the given password does not open an encrypted workbook.
    std::u16string DefaultPassword{kDefaultFilePassword};
};

// Called with the fraction of the stream read, 0..1.
using TProgressEvent = std::function<void(double progressRate)>;

// One entry of the shared string table: UTF-8 text when wide, else the
// bytes, kept in the workbook's shared texts, which cells point into.
// Twelve bytes, as a table of a few hundred thousand strings is common; the
// rare formatting runs are kept beside the table.
struct SSTEntry {
    uint32_t Offset = 0, Length = 0;  // of the text in the shared texts
    bool IsWide = false;
    bool HasRuns = false;  // its runs' description is in the reader's FSSTRuns
};

// Formula tokens are kept as read; turning them into text is not needed by
// any reader of the model, so every decode answers false.
class TPtgParser {
public:
    void AddSharedFormula(int sheetIndex, std::string_view data);
    bool Decode(int sheetIndex, uint32_t row, std::string_view tokens, uint16_t options, uint16_t col,
                std::string& text);

private:
    size_t FSharedCount = 0;
};

// Collects drawing records; pictures and comments are not taken over.
class TMSOData {
public:
    void AddDrawingGroup(std::string_view data) { FGroupBytes += data.size(); }
    void AddDrawing(int sheet, std::string_view data) { Add(sheet, data); }
    void AddObject(int sheet, std::string_view data) { Add(sheet, data); }
    void AddTextObject(int sheet, int part, std::string_view data) {
        (void)part;
        Add(sheet, data);
    }
    void AddNote(int sheet, std::string_view data) { Add(sheet, data); }
    size_t RecordCount() const { return FRecords; }

private:
    void Add(int, std::string_view data) {
        ++FRecords;
        FBytes += data.size();
    }
    size_t FGroupBytes = 0;
    size_t FBytes = 0;
    size_t FRecords = 0;
};

class TXLSReader {
public:
    explicit TXLSReader(TXLSFile& xlsFile);
    ~TXLSReader();

    void ReadFromFile(const std::string& fileName, std::u16string_view password, const TReaderOptions& options);
    // The stream must hold a whole workbook file; no stream does nothing.
    void ReadFromStream(std::istream* stream, std::u16string_view password, const TReaderOptions& options);
    void ReadFromBytes(std::string_view bytes, std::u16string_view password, const TReaderOptions& options);

    void SetOnProgress(TProgressEvent onProgress) { FOnProgress = std::move(onProgress); }

    // 8 when the file opens as a compound document with a "Workbook" stream, else 0.
    static int GetFileVersion(const std::string& fileName);
    // 0: no FILEPASS among the first five records, or the default password
    // opens the file; 10: another password is needed; -1: not standard RC4.
    static int GetFileProtectionMethod(const std::string& fileName,
                                       std::u16string_view defaultPassword = kDefaultFilePassword);

    // The record loop's steps (also used by the string building blocks).
    bool FetchRecord();
    bool FetchContinue();
    void DispatchRecord();

    // RK number -> double.
    static double DecodeRK(uint32_t v);
    // The date-time a serial number in a date format stands for.
    static double DateTimeOfSerial(double serial, bool date1904);

private:
    void Read(TCFile& cfile);
    void ReadWorkbookStream(TCFileStream& stream);
    void Closing();
    void CloseNames();
    void CloseFormulas();

    // Counts a record read (or the end) for the progress.
    void CountRecord(bool read);
    // Tells the progress how far the stream is read (and so lets it cancel).
    void ReportProgress();
    // The next record when it is one of the cell records that come by the
    // hundred thousand and lies whole in the stream's block: read where it
    // lies and stored the short way, as its handler would store it. False,
    // nothing done, when the record takes the general way (FetchRecord and
    // DispatchRecord), which then reads this same record.
    bool ReadCellInPlace();
    // A cell record's data stored the short way: a new cell after every
    // stored one, whole in the record. False, nothing done, when its
    // handler must take the general way (a short record, a date format, a
    // string with formatting runs, a cell out of order).
    bool LabelSSTShortWay(const uint8_t* data, int size);
    bool RKShortWay(const uint8_t* data, int size);
    bool NumberShortWay(const uint8_t* data, int size);
    // The cells of a MULRK record of at least 4 bytes.
    void MulRKCells(TCells& cells, const uint8_t* data, int64_t size);
    // The cells of the sheet being read, or null when there is no such sheet.
    TCells* CurrentCellsOrNull();
    // At the start of a big sheet: its second half read ahead on another
    // thread (cells_ahead.h).
    void StartCellsAhead();
    // When the next record lies where that thread began reading: its cells
    // taken and the reading gone on from where it stopped, or its work
    // dropped when the next record lies elsewhere.
    void MeetCellsAhead();

    TBIFFRecord& Rec() { return FWorkbookStream->BIFFRecord(); }
    TEasyStream& Data() { return Rec().Data; }
    void Consumed() { FBIFFRecordProcessed = true; }
    TSheet& CurrentSheet();

    // Handlers of the workbook structure.
    void ReadBOF();
    void ReadEOF();
    void ReadBoundSheet();
    void ReadSST();
    // The next shared string when it lies whole in the current record and
    // has no formatting runs or extended data (most do): taken from where it
    // lies, its UTF-8 made in `utf8`. False, nothing read, otherwise.
    bool TakeWholeSSTString(std::string& utf8);
    void ReadFormat();
    void ReadXF();
    void ReadFilePass();
    void ReadMergedCells();
    void ReadDateMode();
    // Cell values.
    void ReadLabelSST();
    void ReadLabel();
    void ReadNumber();
    void ReadRK();
    void ReadMulRK();
    void ReadBoolErr();
    void ReadBlank();
    void ReadMulBlank();
    void ReadDimensions();
    void ReadFormula();
    void ReadString();
    void ReadShrFmla();
    void ApplyCellXF(TCell& cell, int xf);
    // The kind of value the number format of XF xf (a valid index) shows.
    BaseValueType XFBaseType(int xf);
    // Stores a new cell of a number with its format the short way
    // when it comes after every stored cell; false when GetCell must take it.
    bool AppendNumber(TCells& cells, uint32_t row, uint32_t col, double number, int xf);
    // The format a cell stores for XF xf: xf when valid, else the default.
    uint32_t StoredXF(int xf);
    void BlankCell(uint32_t row, uint32_t col, int xf);
    // Sheet settings and auxiliary records.
    void ReadFont();
    void ReadPalette();
    void ReadRow();
    void ReadColInfo();
    void ReadWindow2();
    void ReadSetup();
    void ReadHeaderFooter(bool header);
    void ReadSimpleSheetRecord(int id);
    void ReadLinkRecord(int id);
    void ReadHLink();
    void ReadDV();
    void ReadDrawingGroup();
    void ReadDrawingRecord(int id);
    void ReadObj();
    void ReadTxo();

    TXLSFile& FXLSFile;
    TWorkbook& FWorkbook;
    TProgressEvent FOnProgress;
    TReaderOptions FOptions;
    std::u16string FPassword;
    std::unique_ptr<TBIFFStream> FWorkbookStream;
    bool FBIFFRecordProcessed = true;
    int FBIFFRecordFetchCount = 0;
    uint32_t FRecordsFetched = 0;  // records read, for the progress
    bool FEndReached = false;
    int FBOFEOFCounter = 0;
    bool FGlobalSubstreamRead = false;
    int FCurrentSheetIndex = 0;
    bool FFontRecordsExist = false;
    bool FXFRecordsExist = false;
    bool FDate1904 = false;
    LargeVector<SSTEntry> FSST;  // often megabytes: on large pages
    // The description of the formatting runs of the shared strings that have
    // them, by index in FSST.
    std::unordered_map<uint32_t, std::string> FSSTRuns;
    std::vector<std::string> FFormulas;
    struct FormulaCell {
        int Sheet;
        uint32_t Row;
        uint16_t Col;
        uint32_t Index;
    };
    std::vector<FormulaCell> FFormulaCells;
    int FRow = -1, FColumn = -1, FXFIndex = -1;
    // The value type of each XF's number format, as found (cells of a row
    // take turns between a few formats).
    std::vector<std::optional<BaseValueType>> FXFBaseTypes;
    std::unique_ptr<TPtgParser> FPtgParser;
    std::unique_ptr<TMSOData> FMSOData;
    std::vector<uint32_t> FSheetStarts;  // where each sheet's BOF lies, as its BOUNDSHEET says
    // The thread reading ahead, and where the reader meets it; last, so
    // that it stops before what it reads from goes.
    int64_t FCellsAheadAt = -1;
    std::unique_ptr<TCellsAhead> FCellsAhead;
};

}  // namespace quill
