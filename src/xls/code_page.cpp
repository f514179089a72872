/*
 * Keeps one process-wide code page, 1251 until set, with which DecodeAnsi decodes the bytes given.
 */
#include "xls/code_page.h"

#include "common/encoding.h"

namespace quill {

namespace {
int gCodePage = 1251;
}

int WorkbookCodePage() { return gCodePage; }
void SetWorkbookCodePage(int codePage) { gCodePage = codePage; }

std::string DecodeAnsi(std::string_view bytes) { return DecodeCodePage(bytes, gCodePage); }

}  // namespace quill
