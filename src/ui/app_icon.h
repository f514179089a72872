// The program's icons, painted in code (the same picture as the installed
// quillbook.svg): a green ledger sheet with a blue arrow, and the arrow alone
// for the convert button.
#pragma once

#include <QIcon>

namespace quill::ui {

QIcon AppIcon();
QIcon ConvertIcon();

}  // namespace quill::ui
