// The table of entry limits and the check of entries against it.
#include "conversion/entry_limits.h"

#include <array>

#include "common/text.h"

namespace quill {

namespace {

// Keeps one limit per conversion entry and finds the first text entry that breaks its own.
// FirstEntryBeyondLimit walks the EntryField values, taking the text from EntryText and the limit
// from EntryLimitOf. The table is indexed by the enum value, so a new field needs its row at the
// same position. The required setting is only stored here; the walk does not test it.
constexpr EntryLimit kTotalLimit{12, false, Requirement::Optional};

// In the order of EntryField.
constexpr std::array<EntryLimit, kEntryFieldCount> kLimits = {{
    {12, false, Requirement::Always},      // SellerInn
    {9, false, Requirement::UnlessInn12},  // SellerKpp
    {4, false, Requirement::Always},       // MriCode
    {4, false, Requirement::Always},       // IfnsCode
    {0, false, Requirement::Always},       // SourcePath
    {0, false, Requirement::Always},       // TargetFolder
    {30, false, Requirement::Always},      // NumDateDivider
    {3, true, Requirement::Optional},      // CorrNumber
    {},                                    // DataType
    {},                                    // Layout
    {},                                    // LastActual
    {},                                    // Force
    {},                                    // UseAdditionalTotals
    {},                                    // Sheet
    kTotalLimit,
    kTotalLimit,
    kTotalLimit,
    kTotalLimit,
    kTotalLimit,
    kTotalLimit,
    kTotalLimit,
    kTotalLimit,
}};

}  // namespace

// Relies on the eight totals being consecutive in EntryField. The index is not checked: 7, giving
// AdditionalTotal8, is the last valid one.
EntryField AdditionalTotalField(size_t index) {
    return static_cast<EntryField>(static_cast<size_t>(EntryField::AdditionalTotal1) + index);
}

const EntryLimit& EntryLimitOf(EntryField field) { return kLimits[static_cast<size_t>(field)]; }

const std::string* EntryText(const ConversionEntries& e, EntryField field) {
    switch (field) {
    case EntryField::SellerInn: return &e.sellerInn;
    case EntryField::SellerKpp: return &e.sellerKpp;
    case EntryField::MriCode: return &e.mriCode;
    case EntryField::IfnsCode: return &e.ifnsCode;
    case EntryField::SourcePath: return &e.sourcePath;
    case EntryField::TargetFolder: return &e.targetFolder;
    case EntryField::NumDateDivider: return &e.numDateDivider;
    case EntryField::CorrNumber: return &e.corrNumber;
    case EntryField::Sheet: return &e.sheet;
    case EntryField::DataType:
    case EntryField::Layout:
    case EntryField::LastActual:
    case EntryField::Force:
    case EntryField::UseAdditionalTotals: return nullptr;
    default: break;
    }
    // A field ahead of AdditionalTotal1 would wrap to a huge unsigned number, so the one size
    // check below turns away values on both sides; AdditionalTotal3 gives 2.
    const size_t total = static_cast<size_t>(field) - static_cast<size_t>(EntryField::AdditionalTotal1);
    return total < e.additionalTotals.size() ? &e.additionalTotals[total] : nullptr;
}

std::optional<EntryField> FirstEntryBeyondLimit(const ConversionEntries& entries) {
    for (size_t i = 0; i < kEntryFieldCount; ++i) {
        const auto field = static_cast<EntryField>(i);
        const std::string* text = EntryText(entries, field);
        if (!text) continue;
        const EntryLimit& limit = EntryLimitOf(field);
        // A maxLength of 0 means no limit, so a path of any length passes. For the correction
        // number "999" passes, "1000" is stopped here and "1a" by the digits check.
        if (limit.maxLength > 0 && CodePointLength(*text) > limit.maxLength) return field;
        // An empty text is left to the checks of the run.
        if (limit.digitsOnly && !text->empty() && !IsAllDigits(*text)) return field;
    }
    return std::nullopt;
}

}  // namespace quill
