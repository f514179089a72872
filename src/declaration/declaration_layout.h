// The sheet layout of the printed sales-book form as the declaration table
// writes it: each printed column with its caption and the sheet columns it
// takes. Internal to the declaration table.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quill {

struct TPrintedColumn {
    std::string_view Number;  // "1", "3а", ...
    std::string_view Caption;
    size_t Span;  // sheet columns: 2 for number | date and ИНН | КПП
};

inline constexpr std::array<TPrintedColumn, 27> kPrintedColumns{{
    {"1", "№ п/п", 1},
    {"2", "Код вида операции", 1},
    {"3", "Номер и дата счета-фактуры продавца", 2},
    {"3а", "Код вида товара", 1},
    {"4", "Номер и дата исправления счета-фактуры продавца", 2},
    {"5", "Номер и дата корректировочного счета-фактуры продавца", 2},
    {"6", "Номер и дата исправления корректировочного счета-фактуры продавца", 2},
    {"7", "Наименование покупателя", 2},
    {"8", "ИНН/КПП покупателя", 2},
    {"9", "Наименование посредника", 1},
    {"10", "ИНН/КПП посредника", 2},
    {"11", "Номер и дата документа, подтверждающего оплату", 2},
    {"12", "Наименование и код валюты", 1},
    {"13а", "Стоимость продаж по счету-фактуре в валюте счета-фактуры", 1},
    {"13б", "Стоимость продаж в рублях и копейках", 1},
    {"14", "Стоимость продаж, облагаемых налогом, без НДС, 20 %", 1},
    {"14а", "Стоимость продаж без НДС, 18 %", 1},
    {"15", "Стоимость продаж без НДС, 10 %", 1},
    {"16", "Стоимость продаж без НДС, 0 %", 1},
    {"17", "Сумма НДС, 20 %", 1},
    {"17а", "Сумма НДС, 18 %", 1},
    {"18", "Сумма НДС, 10 %", 1},
    {"19", "Стоимость продаж, освобождаемых от налога", 1},
    {"20", "Регистрационный номер партии товара", 1},
    {"21", "Код единицы измерения", 1},
    {"22", "Количество товара", 1},
    {"23", "Стоимость товара без НДС", 1},
}};

// The first sheet column of each printed column, and the table's width.
struct TSheetColumns {
    std::array<size_t, 27> First{};
    size_t Width = 0;
    constexpr TSheetColumns() {
        for (size_t i = 0; i < kPrintedColumns.size(); ++i) {
            First[i] = Width;
            Width += kPrintedColumns[i].Span;
        }
    }
};
inline constexpr TSheetColumns kSheetColumns{};

}  // namespace quill
