// Program start: the application, its title and icon, and the main window.
#include <QApplication>

#include "common/platform.h"
#include "ui/app_icon.h"
#include "ui/main_window.h"
#include "validation/windows1251_handler.h"

int main(int argc, char** argv) {
    quill::platform::RestartWithLargePageHeap(argv);
    // Before any thread uses libxml2: its list of converters is global.
    quill::RegisterWindows1251Handler();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillbook"));
    QApplication::setApplicationDisplayName(QStringLiteral("Формирование книги продаж в XML"));
    QApplication::setWindowIcon(quill::ui::AppIcon());
    QApplication::setDesktopFileName(QStringLiteral("quillbook"));
    quill::ui::TfMain window;
    window.show();
    return QApplication::exec();
}
