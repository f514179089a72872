// The record loop of the workbook reader: opening, substreams, dispatch, the
// workbook-structure handlers (sheets, shared strings, number formats, cell
// formats, encryption, merged areas) and the closing steps.
#include "xls/xls_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "common/code_page.h"
#include "common/text.h"
#include "workbook/link_table.h"
#include "xls/biff_records.h"
#include "xls/cells_ahead.h"
#include "xls/xls_error.h"
#include "xls/xls_file.h"
#include "xls/xls_strings.h"

namespace quill {

// ---- formula decoder -------------------------------------------------------

void TPtgParser::AddSharedFormula(int, std::string_view) { ++FSharedCount; }

bool TPtgParser::Decode(int, uint32_t, std::string_view, uint16_t, uint16_t, std::string&) { return false; }

// ---- life -----------------------------------------------------------------

TXLSReader::TXLSReader(TXLSFile& xlsFile)
    : FXLSFile(xlsFile), FWorkbook(xlsFile.Workbook()), FMSOData(std::make_unique<TMSOData>()) {}

// Defined here, where the types held by the unique_ptr members are complete, as their deleters
// require.
TXLSReader::~TXLSReader() = default;

// Options and password are copied first, then the workbook is emptied, and only then is the file
// opened. A file that can not be opened therefore still leaves the previous contents gone.
void TXLSReader::ReadFromFile(const std::string& fileName, std::u16string_view password,
                              const TReaderOptions& options) {
    FOptions = options;
    FPassword = std::u16string(password);
    FXLSFile.Clear();
    try {
        TCFile cfile(cfCreateFromFile, fileName);
        Read(cfile);
    } catch (ECoreError& e) {
        // The error is caught by reference and rethrown with a bare throw, so it keeps its own
        // type and code while gaining the file name.
        e.SetFileIfUnknown(fileName);
        throw;
    }
}

void TXLSReader::ReadFromStream(std::istream* stream, std::u16string_view password, const TReaderOptions& options) {
    // A null stream returns before anything is changed: the workbook keeps its contents.
    if (!stream) return;
    FOptions = options;
    FPassword = std::u16string(password);
    FXLSFile.Clear();
    std::unique_ptr<TCFile> cfile = TCFile::CreateFromStream(*stream);
    Read(*cfile);
}

void TXLSReader::ReadFromBytes(std::string_view bytes, std::u16string_view password, const TReaderOptions& options) {
    FOptions = options;
    FPassword = std::u16string(password);
    FXLSFile.Clear();
    std::unique_ptr<TCFile> cfile = TCFile::CreateFromBytes(bytes);
    Read(*cfile);
}

namespace {

// Returns the stream or throws, so callers may dereference the result without a check. A storage
// that bears the name counts as not found, since the cast is valid for a stream only.
TCFileStream* FindWorkbookStream(TCFile& cfile) {
    TCFileItem* item = cfile.Root().FindItem("Workbook");
    if (item && !item->IsStorage()) return static_cast<TCFileStream*>(item);
    EXLSError error = EXLSError::CreateFmt(EXLS_STREAMNOTFOUND, {"Workbook"});
    // What the document holds instead tells the user what to do.
    if (cfile.Root().FindItem("Book"))
        error.SetFault(TFileFault::OldFormat);
    else if (cfile.Root().FindItem("EncryptedPackage"))
        error.SetFault(TFileFault::Encrypted);
    throw error;
}

}  // namespace

// Reads the stream, then runs the closing steps. These stand outside the try block, so an error
// from them gets no stream name or record offset here.
void TXLSReader::Read(TCFile& cfile) {
    TCFileStream& stream = *FindWorkbookStream(cfile);
    try {
        ReadWorkbookStream(stream);
    } catch (ECoreError& e) {
        // The cells ahead are read from a twin of this document's stream, and the document is a
        // local of the caller that unwinding destroys. They have to be dropped before the rethrow.
        FCellsAhead.reset();
        // Where the read stopped, for whoever explains the failure.
        TErrorPlace& place = e.Place();
        // Only what is still unset gets filled in, so a more exact place noted deeper down
        // survives. FWorkbookStream still exists here because ReadWorkbookStream releases it on
        // success only.
        if (place.Stream.empty()) place.Stream = stream.Name();
        if (place.RecordOffset < 0 && FWorkbookStream) place.RecordOffset = FWorkbookStream->RecordOffset();
        throw;
    }
    Closing();
}

void TXLSReader::ReadWorkbookStream(TCFileStream& stream) {
    FWorkbook.SetProcessingState(psReading);
    // PALETTE records change the colours of this read only.
    FWorkbook.Palette().Reset();
    FWorkbookStream = std::make_unique<TBIFFStream>(&stream);
    FWorkbookStream->Reset();
    // With no record pending, the first FetchRecord reads from the stream instead of offering a
    // record that was never read.
    FBIFFRecordProcessed = true;
    for (;;) {
        // Joining the cells ahead, like reading in place, is allowed only between records: while a
        // record is pending, its handler has yet to see it.
        if (FCellsAhead && FBIFFRecordProcessed && !FEndReached && FWorkbookStream->NextRecordOffset() >= FCellsAheadAt)
            MeetCellsAhead();
        // The short way is tried first; whatever it declines is still unread in the stream and
        // goes through FetchRecord and DispatchRecord.
        if (FBIFFRecordProcessed && !FEndReached && ReadCellInPlace()) continue;
        if (!FetchRecord()) break;
        DispatchRecord();
    }
    FCellsAhead.reset();
    FWorkbookStream.reset();
    FWorkbook.SetProcessingState(psDataFromFile);
}

// Gives 8 if the document has a "Workbook" stream and 0 otherwise. A file that is missing or is no
// compound document also gives 0, since exceptions end here.
int TXLSReader::GetFileVersion(const std::string& fileName) {
    try {
        TCFile cfile(cfCreateFromFile, fileName);
        TCFileItem* item = cfile.Root().FindItem("Workbook");
        return item && !item->IsStorage() ? 8 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Gives 0 if no password is needed or the default one opens the file, 10 if another password is
// needed, and -1 for an encryption that ReadFilePass would refuse. Unlike GetFileVersion it lets
// exceptions through, such as the one for a missing "Workbook" stream.
int TXLSReader::GetFileProtectionMethod(const std::string& fileName, std::u16string_view defaultPassword) {
    TCFile cfile(cfCreateFromFile, fileName);
    TBIFFStream stream(FindWorkbookStream(cfile));
    stream.Reset();
    // FILEPASS is looked for among the first five records only; if it is not there, the answer is
    // 0.
    for (int i = 0; i < 5 && stream.ReadBIFFRecord(); ++i) {
        TBIFFRecord& r = stream.BIFFRecord();
        if (r.RecNum != rec::FILEPASS) continue;
        uint16_t type = 0, major = 0, minor = 0;
        r.Data.ReadWord(type);
        r.Data.ReadWord(major);
        r.Data.ReadWord(minor);
        if (type != 1 || minor != 1) return -1;
        uint8_t salt[16], verifier[16], hash[16];
        r.Data.ReadBytes(salt, 16);
        r.Data.ReadBytes(verifier, 16);
        r.Data.ReadBytes(hash, 16);
        TMD5Digest digest;
        return VerifyRC4Password(defaultPassword, salt, verifier, hash, digest) ? 0 : 10;
    }
    return 0;
}

// ---- record loop ----------------------------------------------------------

bool TXLSReader::FetchRecord() {
    if (FEndReached) return false;
    // A record that its handler did not consume is offered once more. The count goes from 0 to 1
    // on that second offer and to 2 on the next fetch, which throws; this keeps the loop from
    // spinning on one record.
    if (!FBIFFRecordProcessed) {
        if (++FBIFFRecordFetchCount > 1) throw EXLSRecordError();
        return true;
    }
    const bool read = FWorkbookStream->ReadBIFFRecord();
    // The record is pending from here on, until a handler calls Consumed().
    FBIFFRecordProcessed = false;
    FBIFFRecordFetchCount = 0;
    if (!read) FEndReached = true;
    CountRecord(read);
    return read;
}

void TXLSReader::CountRecord(bool read) {
    // Progress (and the check for a cancel) every 64 records and at the end.
    if ((++FRecordsFetched & 63) == 0 || !read) ReportProgress();
}

void TXLSReader::ReportProgress() {
    if (!FOnProgress) return;
    const int64_t size = FWorkbookStream->Size();
    // An empty stream reports 1.0, which avoids a division by zero.
    FOnProgress(size == 0 ? 1.0 : double(FWorkbookStream->Position()) / double(size));
}

// Handles frequent cell records straight from the stream's memory, without making them the current
// record. The record is only peeked at: returning false leaves it in place for the general
// handler, so a short way must not have stored the cell when it declines.
bool TXLSReader::ReadCellInPlace() {
    TBIFFStream::TInPlaceRecord r;
    if (!FWorkbookStream->PeekInPlace(r)) return false;
    switch (r.RecNum) {
    case rec::LABELSST:
        if (!LabelSSTShortWay(r.Data, r.Size)) return false;
        break;
    case rec::RK:
        if (!RKShortWay(r.Data, r.Size)) return false;
        break;
    case rec::NUMBER:
        if (!NumberShortWay(r.Data, r.Size)) return false;
        break;
    case rec::MULRK: {
        // The row and the first column take four bytes, so a shorter record is left to the general
        // handler.
        TCells* cells = r.Size >= 4 ? CurrentCellsOrNull() : nullptr;
        if (!cells) return false;
        MulRKCells(*cells, r.Data, r.Size);
        break;
    }
    // What these handlers do with their options off: nothing.
    case rec::BLANK:
    case rec::MULBLANK:
        if (FOptions.ReadEmptyCells) return false;
        break;
    case rec::ROW:
        if (FOptions.ReadRowFormats) return false;
        break;
    default: return false;
    }
    FWorkbookStream->SkipInPlace(r);
    FBIFFRecordFetchCount = 0;
    // Records taken in place count like fetched ones, so progress and the check for a cancel keep
    // their pace in sheets made up of cells.
    CountRecord(true);
    return true;
}

// Finishes the current record and moves to the next. When that one is not a CONTINUE the result is
// false, but the record stays current and pending, and the main loop dispatches it as usual. A
// caller must therefore not call Consumed() after a failure.
bool TXLSReader::FetchContinue() {
    Consumed();
    return FetchRecord() && Rec().RecNum == rec::CONTINUE;
}

TSheet& TXLSReader::CurrentSheet() { return FWorkbook.Sheets().GetSheet(FCurrentSheetIndex); }

void TXLSReader::DispatchRecord() {
    const int id = Rec().RecNum;
    // What the thread reading ahead makes its cells with must not change
    // under it; a new substream ends its sheet.
    if (FCellsAhead && (id == rec::SST || id == rec::FORMAT || id == rec::XF || id == rec::FILEPASS ||
                        id == rec::DATEMODE || id == rec::BOF))
        FCellsAhead.reset();
    // A handler has to call Consumed() or, like ReadSST, leave a later record pending for the
    // loop.
    switch (id) {
    case rec::BOF: ReadBOF(); break;
    case rec::EOF_: ReadEOF(); break;
    case rec::BOUNDSHEET: ReadBoundSheet(); break;
    case rec::SST: ReadSST(); break;
    // A format or XF read after cells (not where writers put them) is seen by the cells after it.
    case rec::FORMAT:
        FXFBaseTypes.clear();
        ReadFormat();
        break;
    case rec::XF:
        FXFBaseTypes.clear();
        ReadXF();
        break;
    case rec::FILEPASS: ReadFilePass(); break;
    case rec::MERGEDCELLS: ReadMergedCells(); break;
    case rec::DATEMODE: ReadDateMode(); break;

    case rec::LABELSST: ReadLabelSST(); break;
    case rec::LABEL: ReadLabel(); break;
    case rec::NUMBER: ReadNumber(); break;
    case rec::RK: ReadRK(); break;
    case rec::MULRK: ReadMulRK(); break;
    case rec::BOOLERR: ReadBoolErr(); break;
    case rec::BLANK: ReadBlank(); break;
    case rec::MULBLANK: ReadMulBlank(); break;
    case rec::DIMENSIONS: ReadDimensions(); break;
    case rec::FORMULA: ReadFormula(); break;
    case rec::STRING: ReadString(); break;
    case rec::SHRFMLA: ReadShrFmla(); break;

    case rec::FONT: ReadFont(); break;
    case rec::PALETTE: ReadPalette(); break;
    case rec::ROW: ReadRow(); break;
    case rec::COLINFO: ReadColInfo(); break;
    case rec::WINDOW2: ReadWindow2(); break;
    case rec::SETUP: ReadSetup(); break;
    case rec::HEADER: ReadHeaderFooter(true); break;
    case rec::FOOTER: ReadHeaderFooter(false); break;
    case rec::PASSWORD:
    case rec::LEFTMARGIN:
    case rec::RIGHTMARGIN:
    case rec::TOPMARGIN:
    case rec::BOTTOMMARGIN:
    case rec::PRINTHEADERS:
    case rec::PRINTGRIDLINES:
    case rec::PANE:
    case rec::WSBOOL:
    case rec::HCENTER:
    case rec::VCENTER:
    case rec::SCL:
    case rec::FEATHEADR: ReadSimpleSheetRecord(id); break;
    case rec::EXTERNSHEET:
    case rec::NAME:
    case rec::EXTERNNAME:
    case rec::SUPBOOK: ReadLinkRecord(id); break;
    case rec::HLINK: ReadHLink(); break;
    case rec::DV: ReadDV(); break;
    case rec::MSODRAWINGGROUP: ReadDrawingGroup(); break;
    case rec::MSODRAWING:
    case rec::NOTE: ReadDrawingRecord(id); break;
    case rec::OBJ: ReadObj(); break;
    case rec::TXO: ReadTxo(); break;
    // Records without a handler must be consumed as well; otherwise FetchRecord would offer them
    // again and then throw EXLSRecordError.
    default: Consumed(); break;
    }
}

// ---- workbook structure ---------------------------------------------------

void TXLSReader::ReadBOF() {
    ++FBOFEOFCounter;
    if (FBOFEOFCounter == 0) {
        if (!FGlobalSubstreamRead)
            FGlobalSubstreamRead = true;
        else
            ++FCurrentSheetIndex;
    }
    Consumed();
    // Depth 1 after the globals is the start of a sheet. A substream nested in a sheet has depth 2
    // or more and starts no reading ahead.
    if (FGlobalSubstreamRead && FBOFEOFCounter == 1) StartCellsAhead();
}

void TXLSReader::StartCellsAhead() {
    // The sheet ends where the next one starts, or with the stream.
    constexpr int kKnownXFs = 4096;
    TCells* cells = CurrentCellsOrNull();
    // A negative ReadAheadBytes switches reading ahead off, and an encrypted stream is read in one
    // pass.
    if (!cells || FWorkbookStream->Encrypted() || FOptions.ReadAheadBytes < 0) return;
    const int64_t start = FWorkbookStream->RecordOffset();
    int64_t end = FWorkbookStream->Size();
    // Takes the nearest start beyond this one, whatever the order of the list. With starts 9000,
    // 1000 and 5000, the sheet at 5000 ends at 9000 and the sheet at 9000 ends with the stream.
    for (uint32_t next : FSheetStarts)
        if (next > start) end = std::min<int64_t>(end, next);
    // Small sheets are not worth splitting. Even with the option at 0, at least 4 bytes, the size
    // of a record header, are required.
    if (end - start < std::max<int64_t>(FOptions.ReadAheadBytes, 4)) return;

    TCellsAheadBasis basis;
    // This is a bare pointer into FSST, so the table must not grow while the cells ahead are being
    // read. That is why DispatchRecord drops them before an SST record.
    basis.SST = FSST.data();
    basis.SSTCount = FSST.size();
    const TCommonWorkbookCellData& common = *cells->CommonData();
    basis.SharedTextSize = common.SharedText.size();
    basis.MaxRow = common.MaxRow;
    basis.MaxColumn = common.MaxColumn;
    const TVirtualXFTable& xfs = FWorkbook.XFTable();
    basis.XFCount = static_cast<uint32_t>(std::max(xfs.Count(), 0));
    basis.DefaultXF = StoredXF(-1);
    // A date format over list index 0 would change the cell's format as
    // its value is set: such numbers are left to the general way.
    for (int xf = 0; xf < std::min(xfs.Count(), kKnownXFs); ++xf) {
        using Kind = TCellsAheadBasis::XFKind;
        const bool date = XFBaseType(xf) == BaseValueType::Date;
        basis.XFKinds.push_back(!date ? Kind::Number : xfs.GetXF(xf).FormatIndex != 0 ? Kind::Date : Kind::Unknown);
    }
    basis.Date1904 = FDate1904;
    basis.ReadEmptyCells = FOptions.ReadEmptyCells;
    basis.ReadRowFormats = FOptions.ReadRowFormats;
    // The reader keeps the first half and the second is read ahead: a sheet from 10000 to 50000 is
    // split at 30000. The middle may fall inside a record, so the first record found there can lie
    // somewhat further on.
    const int64_t middle = start + (end - start) / 2;
    FCellsAhead = std::make_unique<TCellsAhead>(FWorkbookStream->CFileStream().Twin(), middle, end, std::move(basis));
    FCellsAheadAt = middle;
}

// Called when the reader reaches the meeting point. It either moves that point, takes over the
// cells ahead and jumps past them, or drops them and lets the reader go on by itself.
void TXLSReader::MeetCellsAhead() {
    const int64_t next = FWorkbookStream->NextRecordOffset();
    TCellsAhead::Result& ahead = FCellsAhead->Finish([this] { ReportProgress(); });
    // If the reader's next record is at 30004 and the cells ahead begin at 30020, the records
    // between belong to neither half yet. The reader goes on and meets them at 30020.
    if (ahead.First >= 0 && next < ahead.First) {
        FCellsAheadAt = ahead.First;  // not there yet
        return;
    }
    // The general way of a date in a "General" cell adds an XF: the cells
    // read ahead would then store other formats than the reader would.
    TCells* cells = CurrentCellsOrNull();
    // The offsets must match exactly, or records would be lost or stored twice. AppendRecords
    // comes last, so nothing is appended when an earlier condition fails.
    if (next == ahead.First && cells && uint32_t(FWorkbook.XFTable().Count()) == FCellsAhead->Basis().XFCount &&
        cells->AppendRecords(ahead.Cells.data(), ahead.Cells.size())) {
        // The reader continues where the cells ahead stopped, and their records are added to the
        // count as if it had fetched them.
        FWorkbookStream->StartAt(ahead.End);
        FRecordsFetched += ahead.Records;
        FCellsAhead.reset();
        ReportProgress();
        return;
    }
    // Dropping the result loses nothing: the reader's position has not moved, so it reads the same
    // records itself.
    FCellsAhead.reset();
}

// Depth 0 closes an outermost substream. The first one is the globals and only sets the flag; each
// later one moves on to the next sheet. Handlers of cells rely on this index, so it changes at the
// end of a sheet, not at its start.
void TXLSReader::ReadEOF() {
    --FBOFEOFCounter;
    if (FBOFEOFCounter == 0) {
        if (!FGlobalSubstreamRead)
            FGlobalSubstreamRead = true;
        else
            ++FCurrentSheetIndex;
    }
    Consumed();
}

void TXLSReader::ReadBoundSheet() {
    TEasyStream& d = Data();
    uint32_t start = 0;
    // The start offset serves StartCellsAhead alone, to find where a sheet ends; a record too
    // short to hold it adds no entry.
    if (d.Size() >= 4 && d.ReadDWord(start))
        FSheetStarts.push_back(start);
    else
        d.SkipBytes(4);
    uint8_t visibility = 0, type = 0;
    d.ReadByte(visibility);
    d.ReadByte(type);
    const std::string name = ReadShortXLUnicodeString(d).DecodedUtf8(FWorkbook.CodePage());
    FWorkbook.Sheets().CheckName(name);
    // The link table and the sheet list are filled in step, in the order of the BOUNDSHEET
    // records, so an index means the same sheet in both.
    FWorkbook.LinkTable().AddLocalSheetName(name);
    TSheet& sheet = FWorkbook.Sheets().Add(name);
    if (visibility & 1) sheet.SetVisible(false);
    Consumed();
}

namespace {

// The formatting runs of a shared string as "first-last:font" segments
// (characters counted from 1), the runs that the cell rich text builds on.
std::string RichRunsText(const std::vector<TRichRun>& runs, size_t length) {
    // For a text of 8 characters with runs at 0 in font 5 and at 3 in font 0, the result is
    // "1-3:4": the first run covers characters 1 to 3, and the second is left out because font 0
    // needs no segment.
    std::string out;
    for (size_t i = 0; i < runs.size(); ++i) {
        unsigned font = runs[i].FontIndex;
        // The file format has no font 4, so numbers above 3 move down by one, as in ReadXF.
        if (font > 3) --font;
        const size_t from = size_t(runs[i].CharIndex) + 1;
        const size_t to = i + 1 < runs.size() ? runs[i + 1].CharIndex : length;
        // A run that starts where the next one starts, or at the end of the text, covers no
        // characters and is left out.
        if (font == 0 || to < from) continue;
        if (!out.empty()) out += ';';
        out += std::to_string(from) + '-' + std::to_string(to) + ':' + std::to_string(font);
    }
    return out;
}

}  // namespace

void TXLSReader::ReadSST() {
    // The count of unique strings makes room for the table up front. It is
    // only a claim: a string takes at least three bytes of the stream, and a
    // larger table grows as it is read.
    TEasyStream& d = Data();
    const int64_t start = d.Position();
    uint32_t unique = 0;
    d.SkipBytes(4);
    // The first count, skipped above, is the total number of references; the second is the number
    // of unique strings. The position is then set back so that the strings start exactly 8 bytes
    // in.
    d.ReadDWord(unique);
    d.SetPosition(start);
    d.SkipBytes(8);
    const int64_t rest = FWorkbookStream->Size() - FWorkbookStream->Position() + Rec().Size;
    const uint64_t possible = std::min<uint64_t>(rest > 0 ? uint64_t(rest) / 3 : 0, uint64_t(1) << 20);
    // With 3000 bytes left and a claim of four billion strings, room is made for 1000. The cap of
    // 2^20 limits the reservation, not the table.
    FSST.reserve(FSST.size() + std::min<uint64_t>(unique, possible));
    const TFetchContinue fetch = [this] { return FetchContinue(); };
    std::string utf8;
    for (;;) {
        // A string that lies whole in the current record takes the short way. One with runs or
        // extended data, or one that crosses into a CONTINUE record, needs ReadSSTString, which
        // fetches further records through the callback.
        if (TakeWholeSSTString(utf8)) continue;
        TSSTString s;
        bool continueFailed = false;
        const bool got = ReadSSTString(Rec(), fetch, s, continueFailed);
        if (got) {
            SSTEntry e;
            e.IsWide = s.Text.IsWide;
            // The runs first: they end at the text's length, which moving its bytes clears.
            if (!s.Runs.empty()) {
                std::string runs = RichRunsText(s.Runs, s.Text.Length());
                e.HasRuns = !runs.empty();
                // The key is the index that the entry is about to get, so this must come before
                // the push_back.
                if (e.HasRuns) FSSTRuns[static_cast<uint32_t>(FSST.size())] = std::move(runs);
            }
            // Wide text is stored as UTF-8, 8-bit text as the bytes of the file. IsWide records
            // which of the two it is.
            const std::string text = s.Text.IsWide ? Utf16ToUtf8(s.Text.Wide) : std::move(s.Text.Bytes);
            e.Offset = FWorkbook.AddSharedText(text);
            e.Length = static_cast<uint32_t>(text.size());
            FSST.push_back(e);
        }
        // A complete string can arrive together with the news that no CONTINUE follows; it is
        // stored first and then the loop ends. The end of the data stops the loop, not the claimed
        // count.
        if (!got || continueFailed) break;
    }
    // The record that ended the table stays current for the loop.
}

// Checks everything before it moves the position, so after a false the same string can be read
// again from its start by ReadSSTString.
bool TXLSReader::TakeWholeSSTString(std::string& utf8) {
    TEasyStream& d = Data();
    const int64_t left = d.ReadableSize();
    if (left < 3) return false;
    const uint8_t* const at = d.Memory() + d.Position();
    const uint16_t cch = WordAt(at);
    const uint8_t flags = at[2];
    if (flags & 0x0C) return false;  // formatting runs or extended data
    // The length counts characters, not bytes: 10 wide characters take 20 bytes and, with the 3
    // bytes of header, need 23 readable ones.
    const int64_t bytes = flags & 0x01 ? 2 * int64_t(cch) : cch;
    if (left - 3 < bytes) return false;
    // An empty string counts as 8-bit whatever its flag, as ReadSSTString reads it.
    SSTEntry e;
    e.IsWide = (flags & 0x01) && cch > 0;
    const std::string_view text =
        e.IsWide ? Utf16LeToUtf8(at + 3, cch, utf8) : std::string_view(reinterpret_cast<const char*>(at + 3), cch);
    e.Offset = FWorkbook.AddSharedText(text);
    e.Length = static_cast<uint32_t>(text.size());
    FSST.push_back(e);
    d.SkipBytes(3 + bytes);
    return true;
}

void TXLSReader::ReadFormat() {
    TEasyStream& d = Data();
    uint16_t ifmt = 0;
    d.ReadWord(ifmt);
    FWorkbook.FormatStrings().AddFormatAndIfmt(ReadXLUnicodeString(d).DecodedUtf8(FWorkbook.CodePage()), ifmt);
    Consumed();
}

void TXLSReader::ReadXF() {
    TVirtualXFTable& table = FWorkbook.XFTable();
    // The first XF of the file replaces what the table held, so that the numbers in cell records
    // count from the file's own first XF. A workbook without XF records keeps the table as it was.
    if (!FXFRecordsExist) {
        table.Clear();
        FXFRecordsExist = true;
    }
    TEasyStream& d = Data();
    uint16_t font = 0, ifmt = 0, w4 = 0, w6 = 0, w8 = 0, w10 = 0, w12 = 0, w18 = 0;
    uint32_t d14 = 0;
    d.ReadWord(font);
    d.ReadWord(ifmt);
    d.ReadWord(w4);
    d.ReadWord(w6);
    d.ReadWord(w8);
    d.ReadWord(w10);
    d.ReadWord(w12);
    d.ReadDWord(d14);
    d.ReadWord(w18);

    TXFData& x = table.ClearBuffer();
    x.FontIndex = font >= 4 ? font - 1 : font;
    // The file names a format by its number, while the table stores its place in the format list.
    // A number not in the list, for instance because its FORMAT record comes later, becomes place
    // 0.
    const int formatIndex = FWorkbook.FormatStrings().GetIndexByIfmt(ifmt);
    x.FormatIndex = static_cast<uint16_t>(formatIndex < 0 ? 0 : formatIndex);
    x.Locked = (w4 & 0x0001) != 0;
    x.StyleXF = (w4 & 0x0004) != 0;
    const unsigned halign = w6 & 0x7;
    x.HAlign =
        static_cast<TCellHAlignment>(halign <= xlHAlignCenterAcrossSelection ? halign : unsigned(xlHAlignGeneral));
    x.Wrap = (w6 & 0x0008) != 0;
    const unsigned valign = (w6 >> 4) & 0x7;
    x.VAlign = static_cast<TCellVAlignment>(valign <= xlVAlignJustify ? valign : unsigned(xlVAlignBottom));
    x.Rotation = static_cast<uint8_t>(w6 >> 8);
    x.Indent = static_cast<uint8_t>(w8 & 0x0F);
    // Four bits can hold more values than there are styles; those beyond the last one become no
    // border.
    auto style = [](unsigned v) { return static_cast<TXLBorderStyle>(v <= bsSlantedDashDot ? v : unsigned(bsNone)); };
    x.LeftBorderStyle = style(w10 & 0xF);
    x.RightBorderStyle = style((w10 >> 4) & 0xF);
    x.TopBorderStyle = style((w10 >> 8) & 0xF);
    x.BottomBorderStyle = style((w10 >> 12) & 0xF);
    // Colours are packed in 7 bits each: 0x0408 gives 8 for the left border from the low bits, and
    // 8 for the right one after the shift by 7.
    x.LeftBorderColor = ColorIndexFromFile(w12 & 0x7F);
    x.RightBorderColor = ColorIndexFromFile((w12 >> 7) & 0x7F);
    x.TopBorderColor = ColorIndexFromFile(d14 & 0x7F);
    x.BottomBorderColor = ColorIndexFromFile((d14 >> 7) & 0x7F);
    const unsigned pattern = (d14 >> 26) & 0x3F;
    x.FillPattern = static_cast<TXLPattern>(pattern <= xlPatternGray8 ? pattern : unsigned(xlPatternNone));
    const TXLColorIndex fore = ColorIndexFromFile(w18 & 0x7F);
    const TXLColorIndex back = ColorIndexFromFile((w18 >> 7) & 0x7F);
    // In a solid fill the file keeps the visible colour as the pattern's foreground, while here it
    // belongs in BgColor, so the two change places.
    if (x.FillPattern == xlPatternSolid) {
        x.BgColor = fore;
        x.FgColor = back;
    } else {
        x.FgColor = fore;
        x.BgColor = back;
    }
    x.Merge = false;
    // Equal XFs must keep separate entries: cells refer to them by position, and merging two would
    // shift all that follow.
    table.SaveChangedBufferWithDuplicates();
    Consumed();
}

void TXLSReader::ReadFilePass() {
    TEasyStream& d = Data();
    uint16_t type = 0, minor = 0;
    d.ReadWord(type);
    if (type != 1) throw EXLSEncryptionError(TXLSEncryptionFault::UnsupportedType);
    d.SkipBytes(2);
    d.ReadWord(minor);
    if (minor != 1) throw EXLSEncryptionError(TXLSEncryptionFault::StrongEncryption);
    uint8_t salt[16], verifier[16], hash[16];
    d.ReadBytes(salt, 16);
    d.ReadBytes(verifier, 16);
    d.ReadBytes(hash, 16);
    TMD5Digest digest{};
    // The given password is tried first and the default one only if it fails. The digest comes
    // from the attempt that succeeded and becomes the key material below.
    if (!VerifyRC4Password(FPassword, salt, verifier, hash, digest) &&
        !VerifyRC4Password(FOptions.DefaultPassword, salt, verifier, hash, digest))
        throw EXLSEncryptionError(TXLSEncryptionFault::WrongPassword);
    // This has to be set before the next record is read, since the records after FILEPASS are
    // encrypted.
    FWorkbookStream->SetBIFF8Encryption(digest);
    Consumed();
}

void TXLSReader::ReadMergedCells() {
    TEasyStream& d = Data();
    d.SkipBytes(2);
    TSheet& sheet = CurrentSheet();
    // The stored count is skipped and the size of the record decides: 16 bytes after the count
    // make two ranges, and a remainder of less than 8 bytes is ignored.
    while (d.ReadableSize() >= 8) {
        uint16_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
        d.ReadWord(r1);
        d.ReadWord(r2);
        d.ReadWord(c1);
        d.ReadWord(c2);
        TRange& range = sheet.Ranges().Add();
        range.AddRect(r1, r2, c1 & 0xFF, c2 & 0xFF);  // columns are 8-bit in .xls areas
        range.MergeCells();
    }
    Consumed();
}

void TXLSReader::ReadDateMode() {
    // The 1904 date system shifts every date read afterwards by 1462 days.
    uint16_t mode = 0;
    Data().ReadWord(mode);
    // Only the globals set the date system; the record is ignored inside a sheet, where cells may
    // already have been read.
    if (!FGlobalSubstreamRead) FDate1904 = mode == 1;
    Consumed();
}

// ---- closing steps --------------------------------------------------------

void TXLSReader::Closing() {
    // Names and formulas wait until all sheets are read, since they refer to sheets and cells by
    // index. CloseNames must run before ClearLocalDocumentData, as it takes its names from the
    // link table.
    CloseNames();
    CloseFormulas();
    FWorkbook.XFTable().UpdateDefaultIndex();
    FWorkbook.LinkTable().ClearLocalDocumentData();
    // Drawings: the collector keeps no shapes, so no images or comments arise.
}

void TXLSReader::CloseNames() {
    TSheets& sheets = FWorkbook.Sheets();
    for (const TDefinedName& name : FWorkbook.LinkTable().Names()) {
        // Names that belong to no sheet, or to one beyond the last, create no range.
        if (name.SheetIndex < 0 || name.SheetIndex >= sheets.Count()) continue;
        TSheet& sheet = sheets.GetSheet(name.SheetIndex);
        if (name.BuiltIn) {
            if (name.Name == "Print_Area") {
                for (const TRangeRect& r : name.Areas) sheet.PageSetup().PrintArea.AddRectRec(r);
            } else if (name.Name == "Print_Titles" && !name.Areas.empty()) {
                sheet.PageSetup().PrintRowsOnEachPageFrom = static_cast<int>(name.Areas[0].RowFrom);
                sheet.PageSetup().PrintRowsOnEachPageTo = static_cast<int>(name.Areas[0].RowTo);
                if (name.Areas.size() > 1) {
                    sheet.PageSetup().PrintColumnsOnEachPageFrom = name.Areas[1].ColumnFrom;
                    sheet.PageSetup().PrintColumnsOnEachPageTo = name.Areas[1].ColumnTo;
                }
            }
            continue;
        }
        TRange& range = sheet.Ranges().Add();
        range.SetName(name.Name);
        for (const TRangeRect& r : name.Areas) range.AddRectRec(r);
    }
}

void TXLSReader::CloseFormulas() {
    if (FFormulas.empty()) return;
    if (!FPtgParser) FPtgParser = std::make_unique<TPtgParser>();
    // Cells in the order of their sheets, and in file order within a sheet.
    std::stable_sort(FFormulaCells.begin(), FFormulaCells.end(),
                     [](const FormulaCell& a, const FormulaCell& b) { return a.Sheet < b.Sheet; });
    TSheets& sheets = FWorkbook.Sheets();
    for (const FormulaCell& f : FFormulaCells) {
        if (f.Sheet < 0 || f.Sheet >= sheets.Count()) continue;
        const int s = f.Sheet;
        TCells& cells = sheets.GetSheet(s).Cells();
        TCell cell;
        // A formula whose cell was not stored is passed over.
        if (!cells.FindCell(f.Row, f.Col, cell)) continue;
        const std::string& entry = FFormulas[f.Index];
        // An entry starts with its options word, low byte first, and the tokens follow: the bytes
        // 08 00 give options 8, with tokens from the third byte on. An entry of less than two
        // bytes counts as options 0 without tokens.
        const uint16_t options = entry.size() >= 2 ? static_cast<uint16_t>(static_cast<unsigned char>(entry[0]) |
                                                                           static_cast<unsigned char>(entry[1]) << 8)
                                                   : 0;
        const std::string_view tokens = entry.size() >= 2 ? std::string_view(entry).substr(2) : std::string_view();
        std::string text;
        bool decoded = false;
        try {
            decoded = FPtgParser->Decode(s, f.Row, tokens, options, f.Col, text);
        } catch (const std::exception&) {
            // An exception from the decoder counts as a formula that can not be decoded, so the
            // option below decides whether the read fails.
            decoded = false;
        }
        if (decoded) {
            cell.SetFormula(text);
        } else if (FOptions.RaiseErrorOnReadUnknownFormula) {
            throw EXLSError(EXLS_UNKNOWNFORMULA);
        } else {
            cell.SetFormula({});
        }
    }
}

}  // namespace quill
