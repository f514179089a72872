// Program start: the application, its title and icon, and the main window.
#include <QApplication>

#include "ui/app_icon.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillbook"));
    QApplication::setApplicationDisplayName(QStringLiteral("Формирование книги продаж в XML"));
    QApplication::setWindowIcon(quill::ui::AppIcon());
    QApplication::setDesktopFileName(QStringLiteral("quillbook"));
    quill::ui::TfMain window;
    window.show();
    return QApplication::exec();
}
