// Formatting properties shared by cells, rows and columns. No item holds its
// own formatting: each holds one index into the workbook's XF table, and a
// write loads that record into the table's edit buffer, changes one field and
// saves it back, getting the index of an equal record (copy-on-write).
//
// D (the item type) provides:
//   TCommonWorkbookCellData& Common() const;
//   int XFTableIndex() const;
//   void AssignXFIndex(int index, bool store);  // store: the item joins its collection
//   template <class F> void ForEachLineCell(F f);  // rows and columns: each stored cell
#pragma once

#include <string>
#include <string_view>

#include "workbook/format_tables.h"
#include "workbook/workbook_common.h"

namespace quill {

// Gives an item type its formatting getters and setters, with the values held in tables shared by
// the workbook. Reads go from the item's index to its XF record, and from there to the font table
// or the palette. Setters hand a small lambda to EditXF or EditFont, which load a record, change
// it, save it and assign the resulting index to the item. For rows and columns the same lambda can
// then run on the stored cells, so a cell keeps its other settings. Each table has a single edit
// buffer, so one edit must be saved before the next begins.
template <class D>
class TCustomXLSItem {
public:
    // ---- reads -----------------------------------------------------------
    const TXFData& XF() const { return Self().Common().XFTable->GetXF(Self().XFTableIndex()); }
    // Two lookups: the item's XF record gives FontIndex, which selects the font. The reference
    // points into the font table, and adding a font can move its records, so do not hold it across
    // a setter call.
    const TFontData& Font() const { return Self().Common().FontTable->GetFont(XF().FontIndex); }
    const TXLPalette& Palette() const { return *Self().Common().Palette; }

    // A position in TFormatStrings, not a format number; pass it to FormatAt, not to
    // GetFormatByIfmt.
    int FormatStringIndex() const { return XF().FormatIndex; }
    int FontTableIndex() const { return XF().FontIndex; }
    TCellHAlignment HAlign() const { return XF().HAlign; }
    TCellVAlignment VAlign() const { return XF().VAlign; }
    bool Wrap() const { return XF().Wrap; }
    uint8_t Rotation() const { return XF().Rotation; }
    uint8_t Indent() const { return XF().Indent; }
    bool Locked() const { return XF().Locked; }
    TXLPattern FillPattern() const { return XF().FillPattern; }
    TXLColorIndex FillPatternFGColorIndex() const { return XF().FgColor; }
    TXLColorIndex FillPatternBGColorIndex() const { return XF().BgColor; }
    uint32_t FillPatternFGColorRGB() const { return Palette().Color(XF().FgColor); }
    uint32_t FillPatternBGColorRGB() const { return Palette().Color(XF().BgColor); }
    TXLColorIndex GetBorderColorIndex(TCellBorderIndex b) const {
        const TXFData& x = XF();
        switch (b) {
        case xlBorderLeft: return x.LeftBorderColor;
        case xlBorderRight: return x.RightBorderColor;
        case xlBorderTop: return x.TopBorderColor;
        case xlBorderBottom: return x.BottomBorderColor;
        // xlBorderAll lands here: the four sides may differ, so there is no single colour to
        // report, and the automatic background index is returned.
        default: return kAutoBgColor;
        }
    }
    uint32_t GetBorderColorRGB(TCellBorderIndex b) const { return Palette().Color(GetBorderColorIndex(b)); }
    TXLBorderStyle GetBorderStyle(TCellBorderIndex b) const {
        const TXFData& x = XF();
        switch (b) {
        case xlBorderLeft: return x.LeftBorderStyle;
        case xlBorderRight: return x.RightBorderStyle;
        case xlBorderTop: return x.TopBorderStyle;
        case xlBorderBottom: return x.BottomBorderStyle;
        // As with the colours, xlBorderAll has no single answer and reads as bsNone, even when all
        // four sides have a line.
        default: return bsNone;
        }
    }
    bool FontBold() const { return Font().Bold; }
    bool FontItalic() const { return Font().Italic; }
    bool FontUnderline() const { return Font().Underline; }
    bool FontStrikeOut() const { return Font().StrikeOut; }
    TXLFontUnderlineStyle FontUnderlineStyle() const { return Font().UnderlineStyle; }
    TXLFontSSStyle FontSSStyle() const { return Font().SSStyle; }
    const std::string& FontName() const { return Font().Name; }
    TXLColorIndex FontColorIndex() const { return Font().ColorIndex; }
    uint32_t FontColorRGB() const { return Palette().Color(Font().ColorIndex); }
    uint16_t FontHeight() const { return Font().Height; }

    // ---- writes ----------------------------------------------------------
    void SetFormatStringIndex(int v) {
        // Checked before the cast below, which would otherwise wrap a large index into a
        // valid-looking one: 65536 would become 0.
        if (v < 0 || v >= FormatStringsCount()) RaiseListIndexError(v);
        EditXF([v](TXFData& x) { return Put(x.FormatIndex, static_cast<uint16_t>(v)); }, true, true);
    }
    void SetHAlign(TCellHAlignment v) {
        // General is the default alignment, so setting it is no reason for a temporary item to
        // join its collection; the other alignments are.
        EditXF([v](TXFData& x) { return Put(x.HAlign, v); }, v != xlHAlignGeneral, true);
    }
    void SetVAlign(TCellVAlignment v) {
        EditXF([v](TXFData& x) { return Put(x.VAlign, v); }, v != xlVAlignTop, true);
    }
    void SetWrap(bool v) {
        EditXF([v](TXFData& x) { return Put(x.Wrap, v); }, v, true);
    }
    void SetRotation(uint8_t v) {
        EditXF([v](TXFData& x) { return Put(x.Rotation, v); }, v != 0, true);
    }
    void SetIndent(uint8_t v) {
        // Larger values are capped rather than rejected: 20 is saved as 15.
        if (v > 15) v = 15;
        EditXF([v](TXFData& x) { return Put(x.Indent, v); }, v != 0, true);
    }
    // Rows and columns do not pass Merged and Locked on to their cells.
    void SetMergedMark(bool v) {
        EditXF([v](TXFData& x) { return Put(x.Merge, v); }, v, false);
    }
    void SetLocked(bool v) {
        // The store flag is inverted because records are locked by default: unlocking is the
        // departure from the default that makes a temporary item worth storing.
        EditXF([v](TXFData& x) { return Put(x.Locked, v); }, !v, false);
    }
    void SetFillPattern(TXLPattern v) {
        EditXF([v](TXFData& x) { return Put(x.FillPattern, v); }, v != xlPatternNone, true);
    }
    void SetFillPatternFGColorIndex(TXLColorIndex v) {
        EditXF([v](TXFData& x) { return Put(x.FgColor, v); }, v != kAutoFgColor, true);
    }
    void SetFillPatternBGColorIndex(TXLColorIndex v) {
        EditXF([v](TXFData& x) { return Put(x.BgColor, v); }, v != kAutoBgColor, true);
    }
    // Only a palette index is saved, so FillPatternFGColorRGB afterwards returns the chosen
    // palette colour, which may differ from rgb.
    void SetFillPatternFGColorRGB(uint32_t rgb) { SetFillPatternFGColorIndex(Palette().NearestColorIndex(rgb)); }
    void SetFillPatternBGColorRGB(uint32_t rgb) { SetFillPatternBGColorIndex(Palette().NearestColorIndex(rgb)); }
    void SetBorderColorIndex(TCellBorderIndex b, TXLColorIndex v) {
        EditXF(
            [b, v](TXFData& x) {
                // The results are combined with |= so that Put runs for each selected side. A
                // short-circuiting || would stop at the first side that changed and leave the
                // others with their old colour.
                bool changed = false;
                if (b == xlBorderLeft || b == xlBorderAll) changed |= Put(x.LeftBorderColor, v);
                if (b == xlBorderRight || b == xlBorderAll) changed |= Put(x.RightBorderColor, v);
                if (b == xlBorderTop || b == xlBorderAll) changed |= Put(x.TopBorderColor, v);
                if (b == xlBorderBottom || b == xlBorderAll) changed |= Put(x.BottomBorderColor, v);
                return changed;
            },
            true, true);
    }
    void SetBorderColorRGB(TCellBorderIndex b, uint32_t rgb) {
        SetBorderColorIndex(b, Palette().NearestColorIndex(rgb));
    }
    void SetBorderStyle(TCellBorderIndex b, TXLBorderStyle v) {
        EditXF(
            [b, v](TXFData& x) {
                // The sides are reported together: with xlBorderAll, one differing side is enough
                // to save the record, even if the other three already had the style.
                bool changed = false;
                if (b == xlBorderLeft || b == xlBorderAll) changed |= Put(x.LeftBorderStyle, v);
                if (b == xlBorderRight || b == xlBorderAll) changed |= Put(x.RightBorderStyle, v);
                if (b == xlBorderTop || b == xlBorderAll) changed |= Put(x.TopBorderStyle, v);
                if (b == xlBorderBottom || b == xlBorderAll) changed |= Put(x.BottomBorderStyle, v);
                return changed;
            },
            true, true);
    }
    void SetFontBold(bool v) {
        EditFont([v](TFontData& f) { return Put(f.Bold, v); });
    }
    void SetFontItalic(bool v) {
        EditFont([v](TFontData& f) { return Put(f.Italic, v); });
    }
    void SetFontUnderline(bool v) {
        EditFont([v](TFontData& f) { return Put(f.Underline, v); });
    }
    void SetFontStrikeOut(bool v) {
        EditFont([v](TFontData& f) { return Put(f.StrikeOut, v); });
    }
    void SetFontUnderlineStyle(TXLFontUnderlineStyle v) {
        EditFont([v](TFontData& f) { return Put(f.UnderlineStyle, v); });
    }
    void SetFontSSStyle(TXLFontSSStyle v) {
        EditFont([v](TFontData& f) { return Put(f.SSStyle, v); });
    }
    void SetFontName(std::string_view v) {
        EditFont([v](TFontData& f) {
            // Written out because Put needs the field and the value to have one type, and here
            // they are std::string and std::string_view. The lambda holds only a view and may run
            // again for stored cells, so the caller's text must stay valid and unchanged for the
            // whole call.
            if (f.Name == v) return false;
            f.Name = std::string(v);
            return true;
        });
    }
    void SetFontColorIndex(TXLColorIndex v) {
        EditFont([v](TFontData& f) { return Put(f.ColorIndex, v); });
    }
    void SetFontColorRGB(uint32_t rgb) { SetFontColorIndex(Palette().NearestColorIndex(rgb)); }
    void SetFontHeight(uint16_t v) {
        EditFont([v](TFontData& f) { return Put(f.Height, v); });
    }

    // Loads the item's XF record into the table's edit buffer, lets mutate
    // change it (it answers false when the field already had the value), and
    // gives the item the index of the saved record. store: a temporary item
    // joins its collection; propagate: rows and columns pass the same change
    // on to their stored cells.
    template <class Mutate>
    void EditXF(Mutate mutate, bool store, bool propagate) {
        D& self = Self();
        TVirtualXFTable& table = *self.Common().XFTable;
        // This is a reference to the table's only XF buffer, not a private copy. The cell edits
        // below load their own records into it, so this item's record has to be saved first.
        TXFData& buffer = table.LoadXFToBuffer(self.XFTableIndex());
        if (!mutate(buffer)) return;
        // Other items may share the loaded record, so it is never changed in place. If two cells
        // hold index 5 and one gets wrapped text, that cell moves to the index of an equal record,
        // or to a new one at the end, while the other stays at 5.
        self.AssignXFIndex(table.SaveChangedBuffer(), store);
        // Runs the change on each cell's own record instead of handing out this item's index,
        // which would overwrite the cell's other formatting. Passing false for propagate keeps the
        // pass one level deep.
        if (propagate) self.ForEachLineCell([&](auto& cell) { cell.EditXF(mutate, true, false); });
    }

    template <class Mutate>
    void EditFont(Mutate mutate) {
        D& self = Self();
        TVirtualFontTable& fonts = *self.Common().FontTable;
        // Fonts have a buffer of their own, so this edit does not disturb the XF buffer that
        // EditXF loads below.
        TFontData& buffer = fonts.LoadFontToBuffer(XF().FontIndex);
        if (!mutate(buffer)) return;
        // The font is saved first because the XF record can only refer to it by index. For
        // example, if the changed font is saved at index 3, the item then needs an XF record equal
        // to its old one but with FontIndex 3.
        const auto fontIndex = static_cast<uint16_t>(fonts.SaveChangedBuffer());
        // Not propagated: giving the cells this FontIndex would replace their whole font. Making a
        // row bold must leave a cell's own font name and height alone.
        EditXF([fontIndex](TXFData& x) { return Put(x.FontIndex, fontIndex); }, true, false);
        // Repeats the font change on each cell's own font. The cell's EditFont calls
        // ForEachLineCell in turn, so the cell type has to provide that method too.
        self.ForEachLineCell([&](auto& cell) { cell.EditFont(mutate); });
    }

protected:
    // The return value tells EditXF and EditFont whether there is anything to save. Both arguments
    // must have the same type T, which is why indexes are cast to uint16_t before they get here.
    template <class T>
    static bool Put(T& field, T value) {
        if (field == value) return false;
        field = value;
        return true;
    }

private:
    // The cast is valid only when D itself derives from TCustomXLSItem<D>; it gives access to the
    // item's own methods without virtual calls.
    D& Self() { return static_cast<D&>(*this); }
    const D& Self() const { return static_cast<const D&>(*this); }
    int FormatStringsCount() const { return Self().Common().FormatStringsTable->FormatsCount(); }
};

}  // namespace quill
