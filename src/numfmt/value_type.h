// Classes of number formats (general, number, date, text) and the 1900 date
// system of workbook serial day numbers. The record reader uses them to decide
// which numbers are dates; the display text uses them to pick a renderer.
#pragma once

#include <string_view>

namespace quill {

enum class BaseValueType { General, Double, Integer, Date, Text, None };

// Class of a built-in format number; None for custom and unknown numbers.
BaseValueType GetBaseValueTypeByIfmt(int ifmt);

// Class of a format text: a text without any "#" or "0" placeholder is a date
// format, one with placeholders a number format.
BaseValueType GetBaseValueTypeByFormat(std::string_view formatText);

// Spreadsheet serial day number (1 = 1 January 1900, 60 = the non-existent
// 29 February 1900) -> date-time, days since 30 December 1899. The time of day
// is kept. A workbook saved with the 1904 date system (its DATEMODE record set)
// counts from 1 January 1904 instead; without the flag its dates would read
// four years and one day early.
double SerialToDateTime(double serial, bool date1904 = false);

}  // namespace quill
