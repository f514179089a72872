// Sheet settings and auxiliary records: fonts and palette, rows and columns,
// window, print and page settings, protection, hyperlinks, validations,
// defined names and external references, drawings.
#include <cmath>

#include "common/text.h"
#include "workbook/link_table.h"
#include "xls/xls_error.h"
#include "xls/xls_reader.h"
#include "xls/xls_strings.h"

namespace quill {

namespace {

// Covers the whole record, whatever has been read of it already. It is a view into the record's
// memory, so anything kept longer needs a copy, as ReadDV makes.
std::string_view RecordBytes(TEasyStream& d) {
    return std::string_view(reinterpret_cast<const char*>(d.Memory()), static_cast<size_t>(d.Size()));
}

// The text of one section of a header or footer: after code, up to the
// first of the other two codes, or the end.
bool HeaderSection(const std::string& text, char code, std::string& out) {
    // In "&LLeft&CMid" the section L starts at 0 and ends at 6, which gives "Left". When the code
    // is missing, out is not touched and keeps its former text.
    const std::string marker = std::string("&") + code;
    const size_t start = text.find(marker);
    if (start == std::string::npos) return false;
    size_t end = text.size();
    for (char other : {'L', 'C', 'R'}) {
        if (other == code) continue;
        // The search begins behind this section's own code, so sections standing before it do not
        // count. The nearest code found ends the section.
        const size_t at = text.find(std::string("&") + other, start + 2);
        if (at != std::string::npos && at < end) end = at;
    }
    out = text.substr(start + 2, end - start - 2);
    return true;
}

}  // namespace

void TXLSReader::ReadFont() {
    TVirtualFontTable& fonts = FWorkbook.FontTable();
    // The first FONT record drops the fonts the table held before, so that the file's fonts are
    // numbered from the start; later records add to them.
    if (!FFontRecordsExist) {
        fonts.Clear();
        FFontRecordsExist = true;
    }
    TEasyStream& d = Data();
    uint16_t height = 0, options = 0, color = 0, weight = 0, escapement = 0;
    uint8_t underline = 0, cch = 0, flags = 0;
    d.ReadWord(height);
    d.ReadWord(options);
    d.ReadWord(color);
    d.ReadWord(weight);
    d.ReadWord(escapement);
    d.ReadByte(underline);
    d.SkipBytes(3);
    d.ReadByte(cch);
    d.ReadByte(flags);
    TFontData& f = fonts.ClearBuffer();
    // The file counts in twentieths of a point and the model in whole points, halves rounded up:
    // 200 gives 10, and 210 gives 11.
    f.Height = static_cast<uint16_t>(std::lround(height / 20.0));
    f.Italic = (options & 0x02) != 0;
    f.StrikeOut = (options & 0x08) != 0;
    f.ColorIndex = ColorIndexFromFile(color);
    f.Bold = weight == 700;
    f.SSStyle = escapement == 1 ? xlFontSSSuper : escapement == 2 ? xlFontSSSub : xlFontSSNone;
    f.Underline = underline != 0;
    switch (underline) {
    case 0x01: f.UnderlineStyle = xlFontUnderlineSingle; break;
    case 0x02: f.UnderlineStyle = xlFontUnderlineDouble; break;
    case 0x21: f.UnderlineStyle = xlFontUnderlineSingleAcc; break;
    case 0x22: f.UnderlineStyle = xlFontUnderlineDoubleAcc; break;
    default: f.UnderlineStyle = xlFontUnderlineNone; break;
    }
    const bool wide = (flags & 1) != 0;
    // The length byte counts characters, so a wide name needs twice as many bytes, up to 510. The
    // two limits below cut it to 200 bytes, then to what the record still holds; a cut name is
    // kept, not refused.
    int64_t bytes = wide ? int64_t(cch) * 2 : cch;
    if (bytes > 200) bytes = 200;
    if (bytes > d.ReadableSize()) bytes = d.ReadableSize() > 0 ? d.ReadableSize() : 0;
    std::string raw;
    d.ReadString(raw, bytes);
    if (wide) {
        std::u16string units(raw.size() / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                             static_cast<unsigned char>(raw[2 * i + 1]) << 8);
        f.Name = Utf16ToUtf8(units);
    } else {
        // Narrow names are taken as Latin-1, where each byte is the character of the same number,
        // and not by the workbook's code page.
        f.Name = Utf16ToUtf8(WidenLatin1(raw));
    }
    // Equal fonts are stored again and not merged, because XF records refer to fonts by their
    // position and a merged one would shift all that follow.
    fonts.SaveChangedBufferWithDuplicates();
    Consumed();
}

void TXLSReader::ReadPalette() {
    TEasyStream& d = Data();
    uint16_t count = 0;
    d.ReadWord(count);
    TXLPalette& palette = FWorkbook.Palette();
    // The count is only a claim: the loop also stops at entry 58 and when fewer than four bytes
    // are left. Colours not reached stay as they were.
    for (unsigned i = 1; i <= count && i <= 58 && d.ReadableSize() >= 4; ++i) {
        uint8_t rgb[4] = {};
        d.ReadBytes(rgb, 4);
        // Red comes first in the file and ends up in the high byte: 0x12 0x34 0x56 gives 0x123456.
        // The fourth byte is not used.
        palette.SetColor(int(i), uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
    }
    Consumed();
}

void TXLSReader::ReadRow() {
    if (FOptions.ReadRowFormats) {
        TEasyStream& d = Data();
        uint16_t index = 0, height = 0, options = 0, xfWord = 0;
        d.ReadWord(index);
        d.SkipBytes(4);
        d.ReadWord(height);
        d.SkipBytes(4);
        d.ReadWord(options);
        d.ReadWord(xfWord);
        TSheet& sheet = CurrentSheet();
        TRow row = sheet.Rows().GetRow(index);
        // Heights are in twentieths of a point, so 300 gives 15.0.
        row.SetHeight(height / 20.0);
        if (options & 0x20) row.SetHidden(true);
        // Each call adds one outline level, so a row at level 2 is grouped twice.
        for (unsigned level = options & 0x7; level > 0; --level) sheet.GroupRows(index, index);
        // Bit 0x40 marks a height set by hand. Without it the row is given to AutoFit, after
        // SetHeight has stored the file's height.
        if (!(options & 0x40)) row.AutoFit();
        // The upper four bits of the word are not part of the XF number: 0x100F means XF 15. The
        // number counts only when bit 0x80 of the options is set.
        const int xf = xfWord & 0x0FFF;
        if ((options & 0x80) && xf < FWorkbook.XFTable().Count()) row.SetXFTableIndex(xf);
    }
    Consumed();
}

void TXLSReader::ReadColInfo() {
    if (FOptions.ReadColumnFormats) {
        TEasyStream& d = Data();
        uint16_t first = 0, last = 0, width = 0, xf = 0, options = 0;
        d.ReadWord(first);
        d.ReadWord(last);
        d.ReadWord(width);
        d.ReadWord(xf);
        d.ReadWord(options);
        // A sheet has columns 0 to 255, and a range reaching beyond is cut. The first column is
        // not cut: a range from 300 on becomes 300 to 255, and the loop below does nothing.
        if (last >= 256) last = 255;
        TSheet& sheet = CurrentSheet();
        for (uint32_t c = first; c <= last; ++c) {
            TColumn column = sheet.Columns().GetColumn(c);
            column.SetWidth(sizes::Width256ToChars(width));
            if (options & 1) column.SetHidden(true);
            if (xf < FWorkbook.XFTable().Count()) column.SetXFTableIndex(xf);
        }
        // Keeps a range that is reversed, or became so by the cut above, away from GroupColumns.
        // The level lies in bits 8 to 10, so options of 0x0200 group the range twice.
        if (first <= last)
            for (unsigned level = (options >> 8) & 0x7; level > 0; --level) sheet.GroupColumns(first, last);
    }
    Consumed();
}

void TXLSReader::ReadWindow2() {
    uint16_t options = 0;
    Data().ReadWord(options);
    TSheet& sheet = CurrentSheet();
    TSheetWindowOptions& w = sheet.WindowOptions();
    // Every flag is assigned whether its bit is set or clear, so the file's state replaces the
    // defaults.
    w.DisplayGrids = (options & 0x0002) != 0;
    w.DisplayRowColHeaders = (options & 0x0004) != 0;
    w.DisplayZero = (options & 0x0010) != 0;
    w.DisplayRightToLeft = (options & 0x0040) != 0;
    w.PageBreakPreview = (options & 0x0800) != 0;
    sheet.SetSelected((options & 0x0200) != 0);
    Consumed();
}

void TXLSReader::ReadSetup() {
    TEasyStream& d = Data();
    TPageSetup& p = CurrentSheet().PageSetup();
    uint16_t paper = 0, options = 0;
    d.ReadWord(paper);
    p.PaperSize = static_cast<uint8_t>(paper);
    d.ReadWord(p.Scale);
    d.ReadWord(p.StartPageNum);
    d.ReadWord(p.FitPagesWidth);
    d.ReadWord(p.FitPagesHeight);
    d.ReadWord(options);
    p.PrintPagesOrder = (options & 0x01) != 0;
    p.Orientation = (options & 0x02) != 0;
    p.BlackAndWhite = (options & 0x08) != 0;
    p.Draft = (options & 0x10) != 0;
    // Bit 0x80 says that the start page number is to be used; without it the number just read is
    // replaced by 0xFFFF. This has to wait until here, as the options come after the number in the
    // record.
    if (!(options & 0x80)) p.StartPageNum = 0xFFFF;
    d.SkipBytes(4);
    // The margins are read straight into the page setup, so both fields have to remain 8-byte
    // doubles.
    d.ReadBytes(&p.HeaderMargin, 8);
    d.ReadBytes(&p.FooterMargin, 8);
    Consumed();
}

void TXLSReader::ReadHeaderFooter(bool header) {
    // An empty record leaves all three texts as they are. Otherwise one string holds all sections,
    // which HeaderSection takes apart; the fields without Left or Right in their names take the
    // centre.
    if (Data().Size() > 0) {
        const std::string text = ReadXLUnicodeString(Data()).DecodedUtf8(FWorkbook.CodePage());
        TPageSetup& p = CurrentSheet().PageSetup();
        HeaderSection(text, 'L', header ? p.HeaderTextLeft : p.FooterTextLeft);
        HeaderSection(text, 'C', header ? p.HeaderText : p.FooterText);
        HeaderSection(text, 'R', header ? p.HeaderTextRight : p.FooterTextRight);
    }
    Consumed();
}

void TXLSReader::ReadSimpleSheetRecord(int id) {
    TEasyStream& d = Data();
    uint16_t w1 = 0, w2 = 0;
    double number = 0;
    switch (id) {
    case 0x0013:  // PASSWORD
        d.ReadWord(w1);
        // The same record occurs in the workbook's globals and in sheets. Until the globals have
        // been read through, the hash belongs to the workbook, and afterwards to the current
        // sheet.
        if (!FGlobalSubstreamRead)
            FWorkbook.SetProtectPasswordHash(w1);
        else
            CurrentSheet().SetProtectPasswordHash(w1);
        break;
    case 0x0026:
        d.ReadBytes(&number, 8);
        CurrentSheet().PageSetup().LeftMargin = number;
        break;
    case 0x0027:
        d.ReadBytes(&number, 8);
        CurrentSheet().PageSetup().RightMargin = number;
        break;
    case 0x0028:
        d.ReadBytes(&number, 8);
        CurrentSheet().PageSetup().TopMargin = number;
        break;
    case 0x0029:
        d.ReadBytes(&number, 8);
        CurrentSheet().PageSetup().BottomMargin = number;
        break;
    case 0x002A:
        d.ReadWord(w1);
        CurrentSheet().PageSetup().PrintRowColLabels = w1 == 1;
        break;
    case 0x002B:
        d.ReadWord(w1);
        CurrentSheet().PageSetup().PrintGrid = w1 == 1;
        break;
    case 0x0041: {  // PANE
        d.ReadWord(w1);
        d.ReadWord(w2);
        TCellCoord& freeze = CurrentSheet().WindowOptions().FreezePoint;
        // Eight bits are enough for a column number from 0 to 255; the row keeps its full word.
        freeze.Column = static_cast<uint8_t>(w1);
        freeze.Row = w2;
        break;
    }
    case 0x0081: {  // WSBOOL
        uint8_t b0 = 0, b1 = 0;
        d.ReadByte(b0);
        d.ReadByte(b1);
        TPageSetup& p = CurrentSheet().PageSetup();
        // The file's bits say the opposite of these fields: summary rows below, summary columns to
        // the right, and fit to pages. That is why each one is negated.
        p.RowGroupAtTop = !(b0 & 0x40);
        p.ColumnGroupAtLeft = !(b0 & 0x80);
        p.Zoom = !(b1 & 0x01);
        break;
    }
    case 0x0083:
        d.ReadWord(w1);
        CurrentSheet().PageSetup().CenterHorizontally = w1 == 1;
        break;
    case 0x0084:
        d.ReadWord(w1);
        CurrentSheet().PageSetup().CenterVertically = w1 == 1;
        break;
    case 0x00A0:  // SCL
        d.ReadWord(w1);
        d.ReadWord(w2);
        // The zoom is a fraction, turned into percent by multiplying before dividing: 3 over 4
        // gives 300 / 4 = 75, where 3 / 4 first would give 0. A zero denominator leaves the zoom
        // unchanged.
        if (w2 != 0) CurrentSheet().WindowOptions().ZoomPercent = static_cast<uint8_t>(w1 * 100u / w2);
        break;
    case 0x0867:  // FEATHEADR
        // The word wanted lies at bytes 19 and 20, so a record needs at least 21 bytes to have it.
        // A shorter one leaves the protection mode alone.
        if (d.Size() > 20) {
            d.SkipBytes(19);
            d.ReadWord(w1);
            CurrentSheet().SetProtectMode(w1);
        }
        break;
    default: break;
    }
    Consumed();
}

void TXLSReader::ReadLinkRecord(int id) {
    TXLSLinkTable& links = FWorkbook.LinkTable();
    const std::string_view data = RecordBytes(Data());
    switch (id) {
    case 0x0017: links.AddExternSheet(data); break;
    // Gets the code page as it is known at this moment, so the record that sets it has to be read
    // before the names.
    case 0x0018: links.AddName(data, FWorkbook.CodePage()); break;
    case 0x0023: links.AddExternName(data); break;
    case 0x01AE: links.AddSupBook(data); break;
    default: break;
    }
    Consumed();
}

void TXLSReader::ReadHLink() {
    // The cell area (8 bytes), the link object's class id (16), its version
    // and flags (4 + 4): a record without them cannot be a hyperlink. The
    // link targets are not taken over.
    if (Data().Size() < 32) throw EXLSError(EXLS_INVALIDHLINK);
    Consumed();
}

void TXLSReader::ReadDV() {
    CurrentSheet().CellValidations().push_back({std::string(RecordBytes(Data()))});
    Consumed();
}

void TXLSReader::ReadDrawingGroup() {
    // Marked first so that the return below leaves a finished record. With drawings off, the
    // records that follow are left to the record loop.
    Consumed();
    if (!FOptions.ReadDrawings) return;
    FMSOData->AddDrawingGroup(RecordBytes(Data()));
    // Directly following CONTINUE and MSODRAWINGGROUP records belong to it.
    for (;;) {
        // The record has to be marked as done before each fetch, or the fetch would not move on. A
        // record of another kind ends the loop unmarked, and so is still dispatched.
        Consumed();
        if (!FetchRecord()) return;
        const int id = Rec().RecNum;
        if (id != 0x003C && id != 0x00EB) return;  // stays current for the loop
        FMSOData->AddDrawingGroup(RecordBytes(Data()));
    }
}

void TXLSReader::ReadDrawingRecord(int id) {
    if (FOptions.ReadDrawings) {
        if (id == 0x00EC)
            FMSOData->AddDrawing(FCurrentSheetIndex, RecordBytes(Data()));
        else
            FMSOData->AddNote(FCurrentSheetIndex, RecordBytes(Data()));
    }
    Consumed();
}

void TXLSReader::ReadObj() {
    if (!FOptions.ReadDrawings) {
        Consumed();
        return;
    }
    FMSOData->AddObject(FCurrentSheetIndex, RecordBytes(Data()));
    // A CONTINUE behind an OBJ carries drawing data.
    if (FetchContinue()) Rec().RecNum = 0x00EC;
}

void TXLSReader::ReadTxo() {
    if (!FOptions.ReadDrawings) {
        Consumed();
        return;
    }
    FMSOData->AddTextObject(FCurrentSheetIndex, 0, RecordBytes(Data()));
    // Part 0 is the record itself, and up to two CONTINUE records behind it become parts 1 and 2.
    // If one is missing, the record met instead is left for the record loop.
    for (int part = 1; part <= 2; ++part) {
        if (!FetchContinue()) return;
        FMSOData->AddTextObject(FCurrentSheetIndex, part, RecordBytes(Data()));
    }
    // A third CONTINUE is drawing data and is renamed and left to the record loop as in ReadObj.
    if (FetchContinue()) Rec().RecNum = 0x00EC;
}

}  // namespace quill
