// Workbook-wide format tables: the deduplicating XF (cell format) and font
// tables, and the number-format table with Excel's built-in formats. Cells,
// rows and columns refer into them by index; a formatting change is a
// copy-on-write of a whole record.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "numfmt/builtin_formats.h"
#include "workbook/list_error.h"
#include "workbook/palette.h"

namespace quill {

enum TCellHAlignment : uint8_t {
    xlHAlignGeneral,
    xlHAlignLeft,
    xlHAlignCenter,
    xlHAlignRight,
    xlHAlignFill,
    xlHAlignJustify,
    xlHAlignCenterAcrossSelection,
};
enum TCellVAlignment : uint8_t { xlVAlignTop, xlVAlignCenter, xlVAlignBottom, xlVAlignJustify };
enum TCellBorderIndex : uint8_t { xlBorderLeft, xlBorderRight, xlBorderTop, xlBorderBottom, xlBorderAll };
enum TXLBorderStyle : uint8_t {
    bsNone,
    bsThin,
    bsMedium,
    bsDashed,
    bsDotted,
    bsThick,
    bsDouble,
    bsHair,
    bsMediumDashed,
    bsDashDot,
    bsMediumDashDot,
    bsDashDotDot,
    bsMediumDashDotDot,
    bsSlantedDashDot,
};
enum TXLPattern : uint8_t {
    xlPatternNone,
    xlPatternSolid,
    xlPatternGray50,
    xlPatternGray75,
    xlPatternGray25,
    xlPatternHorizontal,
    xlPatternVertical,
    xlPatternDown,
    xlPatternUp,
    xlPatternCrissCross,
    xlPatternChecker,
    xlPatternLightHorizontal,
    xlPatternLightVertical,
    xlPatternLightDown,
    xlPatternLightUp,
    xlPatternGrid,
    xlPatternSemiGray75,
    xlPatternGray16,
    xlPatternGray8,
};
enum TXLFontUnderlineStyle : uint8_t {
    xlFontUnderlineNone,
    xlFontUnderlineSingle,
    xlFontUnderlineDouble,
    xlFontUnderlineSingleAcc,
    xlFontUnderlineDoubleAcc,
};
enum TXLFontSSStyle : uint8_t { xlFontSSNone, xlFontSSSuper, xlFontSSSub };

// 1..56 palette colours, 57 automatic foreground, 58 automatic background.
inline constexpr TXLColorIndex kAutoFgColor = 57;
inline constexpr TXLColorIndex kAutoBgColor = 58;

// A colour number of the file (8..65) -> colour index; anything else -> 1.
inline TXLColorIndex ColorIndexFromFile(unsigned fileColor) {
    return fileColor >= 8 && fileColor <= 65 ? static_cast<TXLColorIndex>(fileColor - 7) : 1;
}

// One cell format. The fields are laid out without padding so that a record
// compares and hashes as its bytes.
struct TXFData {
    uint16_t FontIndex = 0;
    uint16_t FormatIndex = 0;  // list index into TFormatStrings, not the format number
    TCellHAlignment HAlign = xlHAlignGeneral;
    TCellVAlignment VAlign = xlVAlignBottom;
    uint8_t Rotation = 0;
    bool Wrap = false;
    TXLPattern FillPattern = xlPatternNone;
    TXLColorIndex FgColor = kAutoFgColor;
    TXLColorIndex BgColor = kAutoBgColor;
    bool Merge = false;
    uint8_t Indent = 0;
    TXLColorIndex LeftBorderColor = kAutoBgColor;
    TXLColorIndex RightBorderColor = kAutoBgColor;
    TXLColorIndex TopBorderColor = kAutoBgColor;
    TXLColorIndex BottomBorderColor = kAutoBgColor;
    TXLBorderStyle LeftBorderStyle = bsNone;
    TXLBorderStyle RightBorderStyle = bsNone;
    TXLBorderStyle TopBorderStyle = bsNone;
    TXLBorderStyle BottomBorderStyle = bsNone;
    bool StyleXF = false;
    bool Locked = true;
    uint8_t Reserved = 0;  // keeps the record free of padding

    bool operator==(const TXFData&) const = default;
};
static_assert(sizeof(TXFData) == 24);

struct TFontData {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TXLFontUnderlineStyle UnderlineStyle = xlFontUnderlineNone;
    TXLFontSSStyle SSStyle = xlFontSSNone;
    TXLColorIndex ColorIndex = kAutoFgColor;
    uint16_t Height = 10;  // points
    std::string Name;      // UTF-8, at most 100 UTF-16 code units

    bool operator==(const TFontData&) const = default;
};

struct TXFDataHash {
    size_t operator()(const TXFData& r) const {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&r), sizeof(TXFData)));
    }
};
struct TFontDataHash {
    size_t operator()(const TFontData& r) const {
        const uint64_t flags = uint64_t(r.Bold) | uint64_t(r.Italic) << 1 | uint64_t(r.Underline) << 2 |
                               uint64_t(r.StrikeOut) << 3 | uint64_t(r.UnderlineStyle) << 8 |
                               uint64_t(r.SSStyle) << 16 | uint64_t(r.ColorIndex) << 24 | uint64_t(r.Height) << 32;
        return std::hash<std::string>()(r.Name) ^ (flags * 0x9E3779B97F4A7C15ull);
    }
};

// An insertion-ordered table of records with first-match lookup by content.
// Entries are never removed one by one; indexes stay valid until Clear.
template <class Rec, class Hash>
class TVirtualDataTable {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const Rec& GetItem(int index) const {
        if (index < 0 || index >= Count()) RaiseListIndexError(index);
        return FItems[index];
    }
    void Clear() {
        FItems.clear();
        FFirst.clear();
    }
    // Index of the first equal entry, appended when there is none.
    int AddItem(const Rec& rec) {
        const int found = FindItem(rec);
        return found >= 0 ? found : AddItemWithDuplicates(rec);
    }
    int AddItemWithDuplicates(const Rec& rec) {
        const int index = Count();
        FItems.push_back(rec);
        FFirst.emplace(rec, index);  // keeps the first index of equal records
        return index;
    }
    int FindItem(const Rec& rec) const {
        const auto it = FFirst.find(rec);
        return it == FFirst.end() ? -1 : it->second;
    }
    // AddItem of the new record when it differs from the old one, else the
    // first entry equal to the old one.
    int ChangeItem(const std::optional<Rec>& oldItem, const Rec& item) {
        if (!oldItem || !(*oldItem == item)) return AddItem(item);
        return FindItem(*oldItem);
    }

private:
    std::vector<Rec> FItems;
    std::unordered_map<Rec, int, Hash> FFirst;
};

// A record table with one edit buffer: a record (or the default record) is
// loaded into the buffer, changed there, and saved back as the first equal
// record of the table or as a new one. The table starts with the default
// record at index 0.
template <class Rec, class Hash>
class TBufferedDataTable {
public:
    TBufferedDataTable() { FDataTable.AddItemWithDuplicates(FDefaultRecord); }

    int Count() const { return FDataTable.Count(); }
    const Rec& DefaultRecord() const { return FDefaultRecord; }
    // The record at an index; an index outside the table reads as the default
    // record (items only hold indexes the table gave them).
    const Rec& Get(int index) const {
        return index >= 0 && index < Count() ? FDataTable.GetItem(index) : FDefaultRecord;
    }
    // Edit buffer operations.
    Rec& LoadToBuffer(int index) {
        FEdited = Get(index);
        FLoaded = FEdited;
        return FEdited;
    }
    Rec& ClearBuffer() {
        FEdited = FDefaultRecord;
        FLoaded.reset();
        return FEdited;
    }
    Rec& Buffer() { return FEdited; }
    // Index of the first record equal to the edited buffer, appended when new.
    int SaveChangedBuffer() { return FDataTable.ChangeItem(FLoaded, FEdited); }
    // Appends the buffer whatever the table holds (the n-th record of a file is n-1).
    int SaveChangedBufferWithDuplicates() { return FDataTable.AddItemWithDuplicates(FEdited); }
    // Index of a record equal to the buffer, or -1.
    int FindBuffer() const { return FDataTable.FindItem(FEdited); }
    // Index of a record equal to rec, appended when there is none.
    int AddRecord(const Rec& rec) { return FDataTable.AddItem(rec); }
    // Empties the table (the default record too) and the buffer.
    void Clear() {
        FDataTable.Clear();
        ClearBuffer();
    }

protected:
    TVirtualDataTable<Rec, Hash> FDataTable;

private:
    Rec FEdited{};
    std::optional<Rec> FLoaded;  // the record as loaded, absent after ClearBuffer
    Rec FDefaultRecord{};
};

class TVirtualXFTable : public TBufferedDataTable<TXFData, TXFDataHash> {
public:
    int DefaultIndex() const { return FDefaultIndex; }
    const TXFData& GetXF(int index) const { return Get(index); }
    TXFData& LoadXFToBuffer(int index) { return LoadToBuffer(index); }
    // The index of the first record equal to the default one, added when the
    // table lost it.
    void UpdateDefaultIndex() { FDefaultIndex = FDataTable.AddItem(DefaultRecord()); }

private:
    int FDefaultIndex = 0;
};

class TVirtualFontTable : public TBufferedDataTable<TFontData, TFontDataHash> {
public:
    const TFontData& GetFont(int index) const { return Get(index); }
    TFontData& LoadFontToBuffer(int index) { return LoadToBuffer(index); }
};

// Format numbers and texts; the list index is what TXFData::FormatIndex holds.
class TFormatStrings {
public:
    TFormatStrings();

    int FormatsCount() const { return static_cast<int>(FFormats.size()); }
    uint16_t MaxIfmt() const { return FMaxIfmt; }
    // A copy of entry i; i outside the list raises EListError.
    TNumberFormat GetFormat(int i) const { return FormatAt(i); }
    const TNumberFormat& FormatAt(int i) const {
        if (i < 0 || i >= FormatsCount()) RaiseListIndexError(i);
        return FFormats[i];
    }
    std::string GetFormatByIfmt(int ifmt) const;
    int GetIndexByIfmt(int ifmt) const;
    // Replaces the text of the entry with that number, or appends a new entry.
    int AddFormatAndIfmt(std::string_view fmt, int ifmt);
    // Appends under the number max(MaxIfmt + 1, 164).
    int AddFormat(std::string_view fmt);
    int AddOrFindFormat(std::string_view fmt);

private:
    std::vector<TNumberFormat> FFormats;
    uint16_t FMaxIfmt = 0;
};

}  // namespace quill
