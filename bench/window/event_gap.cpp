// How responsive the window stays while it converts a big book: the longest
// gap between two events that the window's thread processes, measured from the
// click on "Сформировать XML" to the end of the run. A 5 ms timer keeps events
// coming, so every gap much longer than 5 ms is time the event loop was blocked
// (by a handler, whose longest time is printed too, or by a starved CPU).
//   bench_window_event_gap BOOK.xlsx|BOOK.xls [--force]
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/main_window.h"

namespace {

// Records the time between the starts of consecutive top-level deliveries.
class GapApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ == 0 && measuring) {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) gaps.push_back(now - last_);
            last_ = now;
        }
        ++depth_;
        const qint64 start = depth_ == 1 && measuring ? clock_.nsecsElapsed() : -1;
        const bool result = QApplication::notify(receiver, event);
        if (start >= 0 && clock_.nsecsElapsed() - start > longestHandler) {
            longestHandler = clock_.nsecsElapsed() - start;
            longestWhat =
                QStringLiteral("event %1 to %2").arg(int(event->type())).arg(receiver->metaObject()->className());
        }
        --depth_;
        return result;
    }
    void Start() {
        clock_.start();
        last_ = -1;
        gaps.clear();
        longestHandler = 0;
        measuring = true;
    }
    bool measuring = false;
    std::vector<qint64> gaps;
    qint64 longestHandler = 0;  // the longest single delivery
    QString longestWhat;

private:
    QElapsedTimer clock_;
    qint64 last_ = -1;
    int depth_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BOOK.xlsx|BOOK.xls [--force]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    GapApplication app(argc, argv);
    const QString book = QString::fromLocal8Bit(argv[1]);
    const bool force = argc > 2 && QByteArray(argv[2]) == "--force";

    QTemporaryDir dir;
    quill::ui::TfMain window(dir.filePath("settings.ini"));
    window.SetPromptHook(
        [](QMessageBox::Icon, const QString& caption, const QString& text, QMessageBox::StandardButtons) {
            std::fprintf(stderr, "box: %s: %s\n", qPrintable(caption), qPrintable(text));
            return QMessageBox::Ok;
        });
    window.show();
    window.eINN->setText("7701234567");
    window.eKPP->setText("770101001");
    window.eMRI->setText("7701");
    window.eIFNS->setText("7702");
    window.eExcel->setText(book);
    window.edtXML2->setText(dir.path());
    window.IsShiftDown = force;

    QTimer ticker;
    ticker.setInterval(5);
    ticker.start();
    QSignalSpy finished(&window, &quill::ui::TfMain::RunFinished);
    QElapsedTimer wall;
    // The first paint (fonts, backing store) is the window's start, not the run's.
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was not shown\n");
    QTest::qWait(500);
    QTimer::singleShot(0, [&] {
        app.Start();
        wall.start();
        window.aConvertFromExcel->trigger();
    });
    if (!finished.wait(3600 * 1000)) {
        std::fprintf(stderr, "the run did not end within an hour\n");
        return 1;
    }
    app.measuring = false;
    const double seconds = wall.nsecsElapsed() / 1e9;

    std::vector<qint64> gaps = app.gaps;
    std::sort(gaps.begin(), gaps.end());
    const auto ms = [](qint64 ns) { return ns / 1e6; };
    const auto percentile = [&](double p) {
        return gaps.empty() ? 0.0 : ms(gaps[std::min(gaps.size() - 1, static_cast<size_t>(p * gaps.size()))]);
    };
    const QStringList log = window.LogLines();
    std::printf("book: %s\n", qPrintable(book));
    std::printf("run: %.2f s, %zu events processed\n", seconds, gaps.size() + 1);
    std::printf("longest gap between two events: %.1f ms\n", gaps.empty() ? 0.0 : ms(gaps.back()));
    std::printf("longest single event handler: %.1f ms (%s)\n", ms(app.longestHandler), qPrintable(app.longestWhat));
    std::printf("gap percentiles: p50 %.1f ms, p99 %.1f ms, p99.9 %.1f ms\n", percentile(0.5), percentile(0.99),
                percentile(0.999));
    std::printf("log: %lld lines, last: %s\n", static_cast<long long>(log.size()),
                log.isEmpty() ? "" : qPrintable(log.last()));
    return 0;
}
