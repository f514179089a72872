// Takes the README's screenshots of the main window: the main page filled in,
// the settings page, and the log page after a conversion with errors.
//   quillbook_screenshots OUT_DIR ERROR_BOOK
// Run under a display (scripts/screenshots.sh uses xvfb-run).
#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "ui/main_window.h"

namespace {

bool Grab(quill::ui::TfMain& window, const QString& path) {
    QTest::qWait(300);
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR ERROR_BOOK\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString errorBook = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString target = QDir::homePath() + "/Документы/НДС";
    const QString shownBook = QDir::homePath() + "/Документы/Книга продаж I кв. 2024.xlsx";

    quill::ui::TfMain window(dir.filePath("settings.ini"));
    window.SetPromptHook([](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::Ok;
    });
    window.show();
    window.eName->setText("ООО \"Ромашка\"");
    window.eINN->setText("7701234567");
    window.eKPP->setText("770101001");
    window.eMRI->setText("7701");
    window.eIFNS->setText("7702");
    window.eExcel->setText(shownBook);
    window.edtXML2->setText(target);
    window.eName->setFocus();
    bool ok = Grab(window, out + "/main-window.png");

    window.pcMain->setCurrentWidget(window.sheetSettings);
    ok = Grab(window, out + "/settings-page.png") && ok;

    // The log of a book with errors; the run writes into a temporary folder.
    window.eExcel->setText(errorBook);
    window.edtXML2->setText(dir.path());
    QSignalSpy finished(&window, &quill::ui::TfMain::RunFinished);
    window.aConvertFromExcel->trigger();
    if (!finished.wait(60000)) return 1;
    window.eExcel->setText(shownBook);
    window.edtXML2->setText(target);
    window.mLog->verticalScrollBar()->setValue(0);
    ok = Grab(window, out + "/log-page.png") && ok;
    return ok ? 0 : 1;
}
