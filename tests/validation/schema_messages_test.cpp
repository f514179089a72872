// Russian forms of libxml2's common schema messages, over the texts libxml2
// 2.9 writes; anything else passes unchanged.
#include <gtest/gtest.h>

#include "validation/schema_messages.h"

namespace quill {
namespace {

// Runs a table of schema messages through RussianSchemaMessage and compares each whole result with
// the expected text, so punctuation, quotes and numbers count as much as the wording. The rows
// cover missing and disallowed attributes, three value facets, a missing child and an element out
// of place. The last row is the fallback: input and expected output are the same.
TEST(SchemaMessages, CommonFormsInRussian) {
    // Names and values move from straight quotes into «», but the enumeration set is carried over
    // as written, {'0000090'}. The list of expected children loses its parentheses: ( Документ )
    // becomes Документ.
    const std::pair<const char*, const char*> cases[] = {
        {"Element 'Документ': The attribute 'Индекс' is required but missing.",
         "Элемент «Документ»: отсутствует обязательный атрибут «Индекс»."},
        {"Element 'Файл': The attribute 'Лишний' is not allowed.", "Элемент «Файл»: атрибут «Лишний» не допускается."},
        {"Element 'Документ', attribute 'Индекс': [facet 'enumeration'] The value '0000099' is not an element of the "
         "set {'0000090'}.",
         "Элемент «Документ», атрибут «Индекс»: значение «0000099» не входит в список допустимых {'0000090'}."},
        {"Element 'СведЮЛ', attribute 'ИННЮЛ': [facet 'length'] The value has a length of '9'; this differs from the "
         "allowed length of '10'.",
         "Элемент «СведЮЛ», атрибут «ИННЮЛ»: длина значения 9 символов, а должна быть 10."},
        {"Element 'КнПродСтр', attribute 'НомСчФПрод': [facet 'maxLength'] The value has a length of '1001'; this "
         "exceeds the allowed maximum length of '1000'.",
         "Элемент «КнПродСтр», атрибут «НомСчФПрод»: длина значения 1001 символов, а допускается не больше 1000."},
        {"Element 'Файл': Missing child element(s). Expected is ( Документ ).",
         "Элемент «Файл»: не хватает дочерних элементов. Ожидается: Документ."},
        {"Element 'X': This element is not expected.", "Элемент «X»: элемент здесь не ожидается."},
        // Not one of the common forms: libxml2's text.
        {"Element 'КнПродСтр', attribute 'СтоимПродСФ': 'abc' is not a valid value of the atomic type 'xs:decimal'.",
         "Element 'КнПродСтр', attribute 'СтоимПродСФ': 'abc' is not a valid value of the atomic type 'xs:decimal'."},
    };
    // The input is streamed so a failure names its row, and EXPECT lets the remaining rows run.
    for (const auto& [in, out] : cases) EXPECT_EQ(RussianSchemaMessage(in), out) << in;
}

}  // namespace
}  // namespace quill
