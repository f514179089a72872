// The entries of one conversion with their domain names, and the enum that
// names each of them (for input checks, limits and a front end's mapping to
// its widgets or options).
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace quill {

enum class Layout {
    OneC,     // ИНН/КПП of a party in one column, split at "/"
    General,  // ИНН and КПП in separate columns
};

// What the user entered for one conversion, texts exactly as typed.
struct ConversionEntries {
    std::string sellerInn;
    std::string sellerKpp;
    std::string mriCode;
    std::string ifnsCode;
    std::string sourcePath;
    std::string targetFolder;
    std::string numDateDivider = "от";
    std::string corrNumber = "0";  // as typed; made an integer when row conversion starts
    int dataType = 0;              // 0 sales book, 1 its additional sheet
    Layout layout = Layout::OneC;
    bool lastActual = false;
    bool force = false;  // write the file even when errors were found
    bool useAdditionalTotals = false;
    // Sales without tax at 20 %, 18 %, 10 %, 0 %; tax at 20 %, 18 %, 10 %;
    // tax-free sales.
    std::array<std::string, 8> additionalTotals;
    bool extraChecks = false;        // the checks beyond the format (warnings)
    bool validateAfterSave = false;  // the saved file against its schema
    // The sheet to read: empty for the first, else a sheet's name or its
    // index from 0 (see ChosenSheetIndex).
    std::string sheet;
    // The password of an encrypted .xls; never logged or stored.
    std::string password;
};

// One value per entry of the conversion, the eight totals distinguished.
enum class EntryField {
    SellerInn,
    SellerKpp,
    MriCode,
    IfnsCode,
    SourcePath,
    TargetFolder,
    NumDateDivider,
    CorrNumber,
    DataType,
    Layout,
    LastActual,
    Force,
    UseAdditionalTotals,
    Sheet,
    AdditionalTotal1,
    AdditionalTotal2,
    AdditionalTotal3,
    AdditionalTotal4,
    AdditionalTotal5,
    AdditionalTotal6,
    AdditionalTotal7,
    AdditionalTotal8,
};

inline constexpr size_t kEntryFieldCount = static_cast<size_t>(EntryField::AdditionalTotal8) + 1;

// The field of the total at `index` (0 … 7).
EntryField AdditionalTotalField(size_t index);

}  // namespace quill
