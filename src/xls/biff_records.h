// The ids of the BIFF8 records that the workbook reader handles, and the
// little-endian words of their data read where they lie.
#pragma once

#include <cstdint>

namespace quill {

// Reads 16-bit and 32-bit words from raw record bytes and names the record ids to compare them
// with. Words are put together byte by byte, so neither the alignment of the pointer nor the byte
// order of the machine matters: bytes 09 08 give 0x0809, which is BOF. Neither reader checks a
// length; the caller must have 2 or 4 bytes there.
inline uint16_t WordAt(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t DWordAt(const uint8_t* p) {
    // Each byte is widened first, as a top byte of 0x80 or more would not fit a signed int once
    // shifted by 24.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

namespace rec {
// EOF_ has its underscore because EOF is a macro of the C library.
constexpr int FORMULA = 0x0006, EOF_ = 0x000A, PASSWORD = 0x0013, HEADER = 0x0014, FOOTER = 0x0015,
              EXTERNSHEET = 0x0017, NAME = 0x0018, NOTE = 0x001C, DATEMODE = 0x0022, EXTERNNAME = 0x0023,
              LEFTMARGIN = 0x0026, RIGHTMARGIN = 0x0027, TOPMARGIN = 0x0028, BOTTOMMARGIN = 0x0029,
              PRINTHEADERS = 0x002A, PRINTGRIDLINES = 0x002B, FILEPASS = 0x002F, FONT = 0x0031, CONTINUE = 0x003C,
              PANE = 0x0041, OBJ = 0x005D, COLINFO = 0x007D, WSBOOL = 0x0081, HCENTER = 0x0083, VCENTER = 0x0084,
              BOUNDSHEET = 0x0085, PALETTE = 0x0092, SCL = 0x00A0, SETUP = 0x00A1, MULRK = 0x00BD, MULBLANK = 0x00BE,
              XF = 0x00E0, MERGEDCELLS = 0x00E5, MSODRAWINGGROUP = 0x00EB, MSODRAWING = 0x00EC, SST = 0x00FC,
              LABELSST = 0x00FD, SUPBOOK = 0x01AE, TXO = 0x01B6, HLINK = 0x01B8, DV = 0x01BE, DIMENSIONS = 0x0200,
              BLANK = 0x0201, NUMBER = 0x0203, LABEL = 0x0204, BOOLERR = 0x0205, STRING = 0x0207, ROW = 0x0208,
              WINDOW2 = 0x023E, RK = 0x027E, FORMAT = 0x041E, SHRFMLA = 0x04BC, BOF = 0x0809, FEATHEADR = 0x0867;
}  // namespace rec

}  // namespace quill
