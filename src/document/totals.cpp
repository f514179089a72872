// The totals of the book element: summing the columns of the sheet and
// writing the eight sums (and for the additional sheet the book's own totals).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/ordered_runs.h"
#include "common/text.h"
#include "document/format_versions.h"
#include "document/sales_book.h"

namespace quill {

namespace {

const char* kNoBreakSpace = "\xC2\xA0";

void ReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
    size_t pos = s.find(from);
    if (pos != std::string::npos) s.replace(pos, from.size(), to);
}

}  // namespace

bool ParseLocaleFloat(std::string_view aText, std::string_view aSeparator, long double& aValue) {
    // The syntax is checked first, the digits gathered as an integer for the
    // exact case below; only other numbers are rebuilt in the C locale's
    // form for strtold.
    size_t i = 0;
    bool negative = false;
    if (i < aText.size() && (aText[i] == '+' || aText[i] == '-')) negative = aText[i++] == '-';
    size_t digits = 0, decimals = 0;
    uint64_t mantissa = 0;
    const auto takeDigits = [&](size_t& count) {
        for (; i < aText.size() && aText[i] >= '0' && aText[i] <= '9'; ++i, ++count, ++digits)
            mantissa = mantissa * 10 + static_cast<uint64_t>(aText[i] - '0');
    };
    size_t whole = 0;
    takeDigits(whole);
    size_t separatorAt = std::string_view::npos;
    if (!aSeparator.empty() && aText.substr(i, aSeparator.size()) == aSeparator) {
        separatorAt = i;
        i += aSeparator.size();
        takeDigits(decimals);
    }
    if (digits == 0) return false;
    bool exponent = false;
    if (i < aText.size() && (aText[i] == 'e' || aText[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < aText.size() && (aText[i] == '+' || aText[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < aText.size() && aText[i] >= '0' && aText[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != aText.size()) return false;
    // Up to 19 digits without an exponent: the digits as an integer are exact
    // in a long double, so is a power of ten up to 10^27, and one correctly
    // rounded division gives the long double nearest to the decimal, which
    // is what strtold gives.
    if (!exponent && digits <= 19) {
        long double scale = 1;
        for (size_t k = 0; k < decimals; ++k) scale *= 10;
        const long double value = static_cast<long double>(mantissa) / scale;
        aValue = negative ? -value : value;
        return true;
    }
    std::string plain(aText.substr(0, separatorAt));
    if (separatorAt != std::string_view::npos) {
        plain += '.';
        plain.append(aText.substr(separatorAt + aSeparator.size()));
    }
    char* end = nullptr;
    long double value = std::strtold(plain.c_str(), &end);
    if (!std::isfinite(value)) return false;
    aValue = value;
    return true;
}

bool ReadSumCell(std::string_view aText, std::string_view aSeparator, long double& aValue, std::string& aNormalized) {
    // An ASCII cell and a one-character separator (the common case): points
    // and commas become the separator and spaces go, in one pass.
    if (aSeparator.size() == 1 && IsAscii(aText)) {
        NormalizeAsciiNumber(aText, aSeparator[0], aNormalized);
        return ParseLocaleFloat(aNormalized, aSeparator, aValue);
    }
    std::string s = Trim(aText);
    const std::string sep(aSeparator);
    ReplaceAll(s, ".", sep);
    ReplaceAll(s, ",", sep);
    ReplaceAll(s, " ", "");
    ReplaceAll(s, kNoBreakSpace, "");
    aNormalized = s;
    return ParseLocaleFloat(s, aSeparator, aValue);
}

bool ReadExtraValue(std::string_view aText, std::string_view aSeparator, long double& aValue) {
    std::string s = Trim(aText);
    ReplaceFirst(s, ".", aSeparator);
    ReplaceFirst(s, ",", aSeparator);
    ReplaceFirst(s, " ", "");
    return ParseLocaleFloat(s, aSeparator, aValue);
}

std::string FormatSum(long double aValue) {
    // Two places, halves to the even neighbour (the default rounding mode).
    long double rounded = std::nearbyint(aValue * 100.0L) / 100.0L;
    if (rounded == 0) rounded = 0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15Lg", rounded);
    std::string text = buf;
    // An exponent is written as "E" + its value, without a plus or leading zeros.
    size_t e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        int exponent = std::atoi(text.c_str() + e + 1);
        text = mantissa + "E" + std::to_string(exponent);
    }
    ReplaceAll(text, ",", ".");
    return text;
}

std::string TXMLSalesBook::SumValues(const TextColumn& aValues, const std::string& aErrCaption,
                                     const std::string& aExtraValue, const TextColumn* aRowNumbers) {
    return ReportSum(SumAhead(aValues, aExtraValue), aValues, aErrCaption, aExtraValue, aRowNumbers);
}

TXMLSalesBook::ColumnSum TXMLSalesBook::SumAhead(const TextColumn& aValues, const std::string& aExtraValue) const {
    return std::move(SumAhead({{&aValues, &aExtraValue}}).front());
}

std::vector<TXMLSalesBook::ColumnSum> TXMLSalesBook::SumAhead(const std::vector<SummedColumn>& aColumns) const {
    const std::string sep = LocaleDecimalSeparator();
    std::vector<ColumnSum> results(aColumns.size());
    std::vector<long double> columns(aColumns.size(), 0), extras(aColumns.size(), 0);
    // The cells are read in runs and added in row order: the sum is the one
    // of adding them one after another. A blank cell adds nothing; a cell
    // that is not a number reads as NaN and is kept for its message. The
    // runs of every column are numbered one after another (the column's
    // first run after the previous column's last), so that the two threads
    // share the work however it lies among the columns.
    constexpr size_t kRun = 8192;
    struct Run {
        size_t column, first, end;
    };
    std::vector<Run> runs;
    for (size_t c = 0; c < aColumns.size(); ++c) {
        const TextColumn& values = *aColumns[c].values;
        // A column of blank cells adds nothing: it is not read.
        if (!values.all_texts_empty())
            for (size_t first = 0; first < values.size(); first += kRun)
                runs.push_back({c, first, std::min(values.size(), first + kRun)});
        // The typed totals belong to the additional sheet; a blank one adds nothing.
        const std::string& extraValue = *aColumns[c].extraValue;
        if (FUseBook && FDataType != 0 && !IsBlank(extraValue) && !ReadExtraValue(extraValue, sep, extras[c])) {
            results[c].extraUnreadable = true;
            extras[c] = 0;
        }
    }
    using Values = std::vector<long double>;
    const auto read = [&](size_t k) {
        const Run& run = runs[k];
        const TextColumn& cells = *aColumns[run.column].values;
        Values values;
        std::string scratch;
        values.reserve(run.end - run.first);
        for (size_t row = run.first; row < run.end; ++row) {
            const std::string_view cell = cells[row];
            long double value = 0;
            if (!IsBlank(cell) && !ReadSumCell(cell, sep, value, scratch)) value = std::nanl("");
            values.push_back(value);
        }
        return values;
    };
    const auto add = [&](size_t k, const Values& values) {
        const Run& run = runs[k];
        for (size_t i = 0; i < values.size(); ++i) {
            if (std::isnan(values[i]))
                results[run.column].notNumbers.push_back(run.first + i);
            else
                columns[run.column] += values[i];
        }
        return true;
    };
    if (runs.size() >= 2)
        MakeInOrder<Values>(runs.size(), 4, read, add);
    else if (runs.size() == 1)
        add(0, read(0));
    for (size_t c = 0; c < aColumns.size(); ++c) results[c].sum = FormatSum(columns[c] + extras[c]);
    return results;
}

std::string TXMLSalesBook::ReportSum(const ColumnSum& aSum, const TextColumn& aValues,
                                     const std::string& aErrCaption, const std::string& aExtraValue,
                                     const TextColumn* aRowNumbers) {
    if (aSum.extraUnreadable) {
        FField = {};
        Report("Не могу добавить \"" + aExtraValue + "\".");
    }
    // A cell is read again for the text its message shows.
    const std::string sep = LocaleDecimalSeparator();
    bool boxShown = false;
    std::string normalized;
    for (const size_t row : aSum.notNumbers) {
        long double unused = 0;
        ReadSumCell(aValues[row], sep, unused, normalized);
        ReportNotANumber(row, aErrCaption, normalized, aRowNumbers, boxShown);
    }
    return aSum.sum;
}

void TXMLSalesBook::ReportNotANumber(size_t row, const std::string& aErrCaption,
                                     const std::string& normalized, const TextColumn* aRowNumbers, bool& boxShown) {
    // The total would not match the lines, so it is an error of its row; the
    // box is shown once per column.
    const std::string message = "'" + normalized + "' is not a valid floating point value";
    const std::string rowNo =
        aRowNumbers && row < aRowNumbers->size() ? std::string((*aRowNumbers)[row]) : std::string();
    FField = {};
    Report("№" + rowNo + ": " + aErrCaption + " " + message, rowNo, static_cast<long>(row));
    if (!boxShown) {
        FPrompts.ShowMessage("Внимание", PromptIcon::Warning, aErrCaption + "\r\n" + message);
        boxShown = true;
    }
}

void TXMLSalesBook::SetTotal(int aDataType, const std::string& aName, const std::string& aValue) {
    std::string value = NormalizeTotal(aValue);
    SetFieldText(aName);
    if (!XmlSafe(value, aName, "")) return;
    BookElement(aDataType).SetAttribute(aName, value);
}

void TXMLSalesBook::WriteSummaryAhead(const RateSums& aColumnTotals, int aDataType, bool aUseBook,
                                      const RateSums& aBookTotals) {
    // Which totals are written does not depend on what was logged before;
    // only the findings' texts do, and they are made by WriteSummary later.
    const std::string field(FField);
    FQuiet = true;
    WriteSummary(aColumnTotals, aDataType, aUseBook, aBookTotals);
    FQuiet = false;
    SetFieldText(field);
}

void TXMLSalesBook::WriteSummary(const RateSums& aColumnTotals, int aDataType, bool aUseBook,
                                 const RateSums& aBookTotals) {
    if (CurrentDataMode() || !Document) return;
    const FormatVersion& format = WrittenFormat();
    // A total is written under its name when it holds a number; a name the
    // format leaves empty is not written.
    auto total = [&](std::string_view name, const std::string& value) {
        if (name.empty()) return;
        const std::string trimmed = Trim(value);
        if (!trimmed.empty() && CheckNumber(trimmed, "19.2", "")) SetTotal(aDataType, std::string(name), trimmed);
    };
    // Bases per rate, then VAT per rate, then the tax-free sales.
    using Name = std::string_view RateNames::*;
    auto totals = [&](const RateSums& sums, Name base, Name tax, std::string_view taxFree) {
        for (const RateNames& r : format.rates) total(r.*base, sums.*r.base);
        for (const RateNames& r : format.rates)
            if (r.tax) total(r.*tax, sums.*r.tax);
        total(taxFree, sums.taxFree);
    };
    if (aDataType == 0) {
        totals(aColumnTotals, &RateNames::bookBase, &RateNames::bookTax, format.taxFree.book);
        return;
    }
    if (aUseBook) totals(aBookTotals, &RateNames::sheetBookBase, &RateNames::sheetBookTax, format.taxFree.sheetBook);
    totals(aColumnTotals, &RateNames::sheetBase, &RateNames::sheetTax, format.taxFree.sheet);
}

}  // namespace quill
