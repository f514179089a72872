// The main window driven as a user drives it, on the offscreen platform with
// a temporary settings file: start state, the controls' rules, kept settings,
// the input checks, conversion (with force mode and cancel), F2 validation,
// drop, and closing during a run. Boxes are answered by a hook.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "common/locale_settings.h"
#include "ui/main_window.h"

using quill::ui::TfMain;

namespace {

// Drives TfMain through its widgets, actions and events and checks the fields, the log, the boxes
// and the files written. For each test init() builds a window over its own settings file and
// target folder, and cleanup() ends a run that is still going. Hooks put in by NewWindow() replace
// the dialogs: boxes are recorded in boxes_ and answered with answer_, and chosenFile_ stands for
// the picked file. Conversions and validations go on after the command returns, so Run() starts
// them and waits for RunFinished before results are read.
const QString kData = QStringLiteral(QUILLBOOK_TEST_DATA);
const QString kSourceDir = QStringLiteral(QUILLBOOK_SOURCE_DIR);

// One message box as the window asked for it. The offered buttons are not kept, so tests can check
// the icon, the caption and the text only.
struct Box {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

}  // namespace

// Qt Test calls the private slots in the order of their declaration. A slot with the ending _data
// fills the table for the slot of the same name, which then runs once per row, with init() and
// cleanup() around each run.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Holds the settings files, target folders and generated books of the whole program run. It is
    // declared before w_, so it is destroyed after the window that uses its files.
    QTemporaryDir dir_;
    QString settings_;
    QString target_;
    std::unique_ptr<TfMain> w_;
    // Boxes in the order they appeared since init(). Tests that expect none check that it is
    // empty, so an unexpected box is noticed.
    QList<Box> boxes_;
    // Read at the moment a box appears, so a test can change it between two boxes without
    // replacing the hook.
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
    // What the open dialog returns. An empty string stands for a cancelled dialog.
    QString chosenFile_;
    // Called while a box is up, for tests that look at the window's state at that moment. Empty
    // means nothing extra is done.
    std::function<void()> onBox_;

    // Builds a window on the current settings_ file. Calling it again within a test imitates a new
    // start of the program, because the file is the same. The hooks capture this, so they work on
    // the members of the test object and not on copies.
    std::unique_ptr<TfMain> NewWindow() {
        auto w = std::make_unique<TfMain>(settings_);
        w->SetPromptHook(
            [this](QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons) {
                // The box is recorded before onBox_ runs, so the callback already finds it in
                // boxes_.
                boxes_.append({icon, caption, text});
                if (onBox_) onBox_();
                return answer_;
            });
        w->SetOpenFileHook([this](const QString&, const QString&, const QString&) { return chosenFile_; });
        w->show();
        w->activateWindow();
        // Checks of focusWidget() and of keyboard shortcuts depend on an active window. A failure
        // here only warns, and the tests that need the focus then fail by themselves.
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("the window did not become active");
        return w;
    }

    // Valid entries for the fixture books; each test breaks what it needs.
    void FillEntries(TfMain& w, const QString& book) {
        // A ten-digit ИНН needs a КПП beside it. These four codes reappear in the name of the
        // saved file, which conversionSavesTheFile() checks.
        w.eINN->setText("7701234567");
        w.eKPP->setText("770101001");
        w.eMRI->setText("7701");
        w.eIFNS->setText("7702");
        w.eExcel->setText(book);
        // The folder is new and empty for each test, so what is found in it later comes from that
        // test's runs.
        w.edtXML2->setText(target_);
    }

    // Starts a command and waits until it has ended.
    bool Run(const std::function<void()>& start) {
        // The spy is connected before the command starts, so no signal is missed. wait() succeeds
        // only on a signal that arrives after it has been entered, so RunFinished has to come
        // through the event loop and not from inside start(). After 60 seconds the result is
        // false.
        QSignalSpy finished(w_.get(), &TfMain::RunFinished);
        start();
        return finished.wait(60000);
    }

    // Hidden and system files are listed too, so a leftover temporary file also counts where a
    // test expects an empty folder or exactly one file.
    QStringList TargetFiles() const { return QDir(target_).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    // A book of many rows written by python3-xlwt; empty when xlwt is missing.
    QString BigBook(int rows) {
        // The row count is part of the name and dir_ outlives the single tests, so the two tests
        // that ask for 20000 rows share one generated file.
        const QString path = dir_.filePath(QStringLiteral("big-%1.xls").arg(rows));
        if (QFile::exists(path)) return path;
        // Debian's python3, which has python3-xlwt, before any other on the path.
        const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        // execute() blocks until the script ends. It returns a negative number when the process
        // cannot start or crashes, so both cases give an empty path like a script that fails.
        const int rc = QProcess::execute(python, {kSourceDir + "/bench/make_big_book.py", QString::number(rows), path});
        return rc == 0 && QFile::exists(path) ? path : QString();
    }

private slots:
    void initTestCase() {
        // Runs take the Russian preset by default: no process-wide setting to make.
        QVERIFY(dir_.isValid());
    }

    // The counter is static, so it goes on over tests and over the rows of a data table:
    // settings-1.ini with out-1, then settings-2.ini with out-2. No window therefore starts from
    // the entries of an earlier test.
    void init() {
        static int n = 0;
        settings_ = dir_.filePath(QStringLiteral("settings-%1.ini").arg(++n));
        target_ = dir_.filePath(QStringLiteral("out-%1").arg(n));
        QVERIFY(QDir().mkpath(target_));
        boxes_.clear();
        answer_ = QMessageBox::Ok;
        chosenFile_.clear();
        onBox_ = nullptr;
        // Built last, because the window takes settings_ in its constructor and may use the hooks
        // as soon as it is shown.
        w_ = NewWindow();
    }

    // Runs after a failed test too, when a run may still be going. CancelRun() does not wait for
    // the end, so the loop of QTRY_VERIFY keeps events moving until IsRunning() is false. Only
    // then is the window destroyed.
    void cleanup() {
        if (w_ && w_->IsRunning()) {
            w_->CancelRun();
            QTRY_VERIFY_WITH_TIMEOUT(!w_->IsRunning(), 60000);
        }
        w_.reset();
    }

    void startState() {
        TfMain& w = *w_;
        QCOMPARE(w.windowTitle(), QStringLiteral("Формирование книги продаж в XML (ver. 3.1.0.0) "));
        QCOMPARE(w.pcMain->currentWidget(), w.sheetMain);
        QCOMPARE(w.pcMain->tabText(0), QStringLiteral(" Формирование книги продаж в XML "));
        QCOMPARE(w.pcMain->tabText(1), QStringLiteral(" Сообщения проверки "));
        QCOMPARE(w.pcMain->tabText(2), QStringLiteral(" Настройки "));
        QCOMPARE(w.pcMain->tabText(3), QStringLiteral("Доп.лист"));
        // The fourth tab exists from the start and is only hidden, so its text can be read above
        // and its index stays 3.
        QVERIFY(!w.pcMain->isTabVisible(3));
        QCOMPARE(w.cbDataType->currentIndex(), 0);
        QCOMPARE(w.cbDataType->itemText(1), QStringLiteral(" Доп.лист книги продаж"));
        QVERIFY(w.rb1C->isChecked());
        QVERIFY(!w.rbCust->isChecked());
        QCOMPARE(w.eCorrNo->text(), QStringLiteral("0"));
        QVERIFY(!w.cbLastActual->isEnabled());
        QCOMPARE(w.eNumDateSFDivider->text(), QStringLiteral("от"));
        QVERIFY(!w.cbCurrCode->isChecked());
        QVERIFY(w.cbExtraChecks->isChecked());
        QVERIFY(w.cbValidateAfterSave->isChecked());
        QVERIFY(w.edtXML2->text().isEmpty());
        QCOMPARE(w.focusWidget(), w.eName);
        QCOMPARE(w.eINN->maxLength(), 12);
        QCOMPARE(w.eKPP->maxLength(), 9);
        QCOMPARE(w.eMRI->maxLength(), 4);
        QCOMPARE(w.eIFNS->maxLength(), 4);
        QCOMPARE(w.eCorrNo->maxLength(), 3);
        QCOMPARE(w.eNumDateSFDivider->maxLength(), 30);
        // The totals take up to 12 characters but stay disabled until cbAdd is checked, as
        // cbAddEnablesTheEightTotals() shows.
        for (QLineEdit* e : w.eTotals) {
            QCOMPARE(e->maxLength(), 12);
            QVERIFY(!e->isEnabled());
        }
        QCOMPARE(w.aConvertFromExcel->text(), QStringLiteral("Сформировать XML  "));
        QCOMPARE(w.aConvertFromExcel->toolTip(), QStringLiteral("Сформировать из файла Excel"));
        QCOMPARE(w.aCheckXMLValid->shortcut(), QKeySequence(Qt::Key_F2));
        QVERIFY(!w.btnCancel->isEnabled());
        // The format's years are said in the window itself.
        const auto* format = w.findChild<QLabel*>("Label1");
        // findChild() gives null when no child has that name and type. QVERIFY leaves the test
        // then, before the pointer is used.
        QVERIFY(format);
        QVERIFY(format->text().contains("формат 5.08: для налоговых периодов по 2024 год"));
        QVERIFY(format->toolTip().contains("начиная с 2025 года"));
    }

    void dataTypeShowsTheAdditionalSheetTab() {
        TfMain& w = *w_;
        w.cbDataType->setCurrentIndex(1);
        // The index is looked up from the page, so this check holds even if the tabs are put in
        // another order.
        QVERIFY(w.pcMain->isTabVisible(w.pcMain->indexOf(w.sheetAdd)));
        w.cbDataType->setCurrentIndex(0);
        QVERIFY(!w.pcMain->isTabVisible(w.pcMain->indexOf(w.sheetAdd)));
    }

    void cbAddEnablesTheEightTotals() {
        TfMain& w = *w_;
        w.cbDataType->setCurrentIndex(1);
        w.pcMain->setCurrentWidget(w.sheetAdd);
        // setText() works on a disabled field as well. The text is set now to show at the end that
        // switching the totals on and off does not clear it.
        w.eTotals[0]->setText("100.00");
        // The click is aimed 5 pixels from the left edge, on the check mark. The default is the
        // widget's centre, which can lie beyond the label's text, where a check box does not
        // react.
        QTest::mouseClick(w.cbAdd, Qt::LeftButton, {}, QPoint(5, w.cbAdd->height() / 2));
        QVERIFY(w.cbAdd->isChecked());
        for (size_t i = 0; i < 8; ++i) {
            QVERIFY(w.eTotals[i]->isEnabled());
            QVERIFY(w.addLabels[i]->isEnabled());
        }
        QTest::mouseClick(w.cbAdd, Qt::LeftButton, {}, QPoint(5, w.cbAdd->height() / 2));
        for (size_t i = 0; i < 8; ++i) {
            QVERIFY(!w.eTotals[i]->isEnabled());
            QVERIFY(!w.addLabels[i]->isEnabled());
        }
        QCOMPARE(w.eTotals[0]->text(), QStringLiteral("100.00"));
    }

    void corrNoRules() {
        TfMain& w = *w_;
        w.eCorrNo->setFocus();
        // The start value 0 is selected so that typing replaces it. Of the five keys the first
        // four are refused, and the digit 1 takes the place of the 0. Without the selection the
        // result would hold both digits.
        w.eCorrNo->selectAll();
        QTest::keyClicks(w.eCorrNo, "a.,-1");
        QCOMPARE(w.eCorrNo->text(), QStringLiteral("1"));
        QVERIFY(w.cbLastActual->isEnabled());
        w.cbLastActual->setChecked(true);
        // Emptying the field counts as number 0, so cbLastActual is not only disabled but also
        // loses the check mark set just before.
        QTest::keyClick(w.eCorrNo, Qt::Key_Backspace);
        QVERIFY(w.eCorrNo->text().isEmpty());
        QVERIFY(!w.cbLastActual->isEnabled());
        QVERIFY(!w.cbLastActual->isChecked());
        QVERIFY(boxes_.isEmpty());  // an emptied field is read as 0, without a box
        // Moving the focus away is what writes the 0 back; until then the field stays empty so
        // that the user can type another number.
        w.eINN->setFocus();
        QCOMPARE(w.eCorrNo->text(), QStringLiteral("0"));
        // A pasted text that is not a number: no box, the box stays disabled.
        w.eCorrNo->setText("1x");
        // setText() goes past the key filter, so text that is no number can get into the field. It
        // is treated like 0 for cbLastActual.
        QVERIFY(!w.cbLastActual->isEnabled());
        QVERIFY(boxes_.isEmpty());
    }

    void radioButtons() {
        TfMain& w = *w_;
        // Each click has to clear the other button as well, so both states are checked after each
        // one.
        QTest::mouseClick(w.rbCust, Qt::LeftButton, {}, QPoint(5, w.rbCust->height() / 2));
        QVERIFY(w.rbCust->isChecked());
        QVERIFY(!w.rb1C->isChecked());
        QTest::mouseClick(w.rb1C, Qt::LeftButton, {}, QPoint(5, w.rb1C->height() / 2));
        QVERIFY(w.rb1C->isChecked());
        QVERIFY(!w.rbCust->isChecked());
    }

    void settingsRoundTrip() {
        TfMain& w = *w_;
        FillEntries(w, "/data/book.xls");
        w.eName->setText("ООО \"Ромашка\"");
        w.eCorrNo->setText("2");
        w.cbLastActual->setChecked(true);
        w.eNumDateSFDivider->setText("");
        w.cbCurrCode->setChecked(true);
        w.cbDataType->setCurrentIndex(1);
        w.cbAdd->setChecked(true);
        // Gives 100.50, 200.50 and so on up to 800.50, so a total restored into the wrong field
        // would be noticed.
        for (size_t i = 0; i < 8; ++i) w.eTotals[i]->setText(QString::number(i + 1) + "00.50");
        w.rbCust->setChecked(true);
        // Closing the window writes the settings. The old window is then destroyed before a new
        // one reads the same file.
        QVERIFY(w.close());
        w_.reset();

        w_ = NewWindow();
        TfMain& r = *w_;
        QCOMPARE(r.eINN->text(), QStringLiteral("7701234567"));
        QCOMPARE(r.eKPP->text(), QStringLiteral("770101001"));
        QCOMPARE(r.eMRI->text(), QStringLiteral("7701"));
        QCOMPARE(r.eIFNS->text(), QStringLiteral("7702"));
        QCOMPARE(r.eName->text(), QStringLiteral("ООО \"Ромашка\""));
        QCOMPARE(r.eExcel->text(), QStringLiteral("/data/book.xls"));
        QCOMPARE(r.edtXML2->text(), target_);
        QCOMPARE(r.eCorrNo->text(), QStringLiteral("2"));
        QVERIFY(r.cbLastActual->isChecked());
        QVERIFY(r.cbLastActual->isEnabled());
        QCOMPARE(r.eNumDateSFDivider->text(), QStringLiteral(" "));  // stored empty, back as one space
        QVERIFY(r.cbCurrCode->isChecked());
        QCOMPARE(r.cbDataType->currentIndex(), 1);
        QVERIFY(r.pcMain->isTabVisible(r.pcMain->indexOf(r.sheetAdd)));
        QVERIFY(r.cbAdd->isChecked());
        // Only the first six totals come back from the file; the last two are checked for being
        // empty below.
        for (size_t i = 0; i < 6; ++i) {
            QCOMPARE(r.eTotals[i]->text(), QString::number(i + 1) + "00.50");
            QVERIFY(r.eTotals[i]->isEnabled());
        }
        QVERIFY(r.eTotals[6]->text().isEmpty());  // tax at 10 % and tax-free sales are not kept
        QVERIFY(r.eTotals[7]->text().isEmpty());
        QVERIFY(r.rb1C->isChecked());  // the layout is not kept
        QCOMPARE(r.pcMain->currentWidget(), r.sheetMain);
    }

    void settingsThatAreGarbledGiveTheStartState_data() {
        QTest::addColumn<QByteArray>("content");
        // The length is passed because the first byte is zero, and a constructor that looks for
        // the end of the string would give an empty array.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe[[[\x01\x02=\n=\n", 13);
        // Each entry breaks a rule of its control: index 7 is outside the list, the seven-digit
        // number exceeds the limit of 3, the sixteen-digit ИНН exceeds the limit of 12, and maybe
        // is no boolean. The fields are expected to fall back to their start values, not to cut
        // the text.
        QTest::newRow("wrong types") << QByteArray(
            "[fMain]\ncbDataType.ItemIndex=7\neCorrNo.Text=1234567\neINN.Text=1234567890123456\n"
            "cbAdd.Checked=maybe\n");
        QTest::newRow("empty") << QByteArray();
    }

    void settingsThatAreGarbledGiveTheStartState() {
        QFETCH(QByteArray, content);
        // The window made by init() goes first, so it cannot write its own settings over the
        // content prepared here.
        w_.reset();
        QFile file(settings_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        w_ = NewWindow();
        QCOMPARE(w_->cbDataType->currentIndex(), 0);
        QCOMPARE(w_->eCorrNo->text(), QStringLiteral("0"));
        QVERIFY(w_->eINN->text().isEmpty());
        QVERIFY(!w_->cbAdd->isChecked());
        QCOMPARE(w_->eNumDateSFDivider->text(), QStringLiteral("от"));
    }

    void inputChecks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("focus");
        const QString book = kData + "/conversion/book-1c.xls";
        // field is the object name of the entry to spoil and value is what is put there. tab and
        // focus are the object names of the page and the control expected after the box. The
        // single space here shows that blanks count as an empty ИНН.
        QTest::newRow("ИНН empty") << "eINN"
                                   << " "
                                   << "Пожалуйста, укажите ИНН!\r\nОн необходим для формирования имени файла"
                                   << "sheetMain"
                                   << "eINN";
        QTest::newRow("КПП empty") << "eKPP"
                                   << ""
                                   << "Пожалуйста, укажите КПП!\r\nОн необходим для формирования имени файла"
                                   << "sheetMain"
                                   << "eKPP";
        QTest::newRow("МРИ empty") << "eMRI"
                                   << ""
                                   << "Пожалуйста, укажите код МРИ!\r\nОн необходим для формирования имени файла"
                                   << "sheetMain"
                                   << "eMRI";
        QTest::newRow("ИФНС empty") << "eIFNS"
                                    << ""
                                    << "Пожалуйста, укажите код ИФНС!\r\nОн необходим для формирования имени файла"
                                    << "sheetMain"
                                    << "eIFNS";
        QTest::newRow("source empty") << "eExcel"
                                      << ""
                                      << "Пожалуйста, укажите путь к файлу-источнику Excel!"
                                      << "sheetMain"
                                      << "btn1";
        // The path is taken as it is, with its trailing space, so the existing book is not found
        // and the message quotes the path with the space. A path that got trimmed would pass the
        // check.
        QTest::newRow("source with a trailing space") << "eExcel" << book + " "
                                                      << "Указанный файл-источник \"" + book + " \" не существует!"
                                                      << "sheetMain"
                                                      << "btn1";
        QTest::newRow("target of spaces") << "edtXML2"
                                          << "   "
                                          << "Пожалуйста, укажите путь к каталогу назначения!"
                                          << "sheetMain"
                                          << "edtXML2";
        // This entry lives on the settings page, so the window has to switch there to put the
        // focus on it.
        QTest::newRow("separator empty") << "eNumDateSFDivider"
                                         << ""
                                         << "Пожалуйста, укажите разделитель номер и даты СФ, документа!"
                                         << "sheetSettings"
                                         << "eNumDateSFDivider";
        QTest::newRow("target missing") << "edtXML2"
                                        << "/nonexistent/quillbook"
                                        << "Каталог назначения не существует!"
                                        << "sheetMain"
                                        << "edtXML2";
    }

    void inputChecks() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QString, tab);
        QFETCH(QString, focus);
        TfMain& w = *w_;
        FillEntries(w, kData + "/conversion/book-1c.xls");
        // One entry of the valid set is overwritten, so exactly one check can fail and the message
        // belongs to that field.
        w.findChild<QLineEdit*>(field)->setText(value);
        // Starting from the log page makes the switch to the expected page visible. Otherwise the
        // main page would be current already and the check would prove nothing.
        w.pcMain->setCurrentWidget(w.sheetLog);
        // A refused command also reports RunFinished, so waiting works here as it does for a full
        // conversion.
        QVERIFY(Run([&] { w.aConvertFromExcel->trigger(); }));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(boxes_[0].icon, QMessageBox::Information);
        QCOMPARE(boxes_[0].text, message);
        QCOMPARE(w.pcMain->currentWidget()->objectName(), tab);
        QCOMPARE(w.focusWidget()->objectName(), focus);
        // The checks come before the conversion begins, so a refusal leaves neither log lines nor
        // files behind.
        QVERIFY(w.LogLines().isEmpty());
        QVERIFY(TargetFiles().isEmpty());
    }

    void twelveDigitInnNeedsNoKpp() {
        TfMain& w = *w_;
        FillEntries(w, kData + "/conversion/book-1c.xls");
        w.eINN->setText("770123456789");
        w.eKPP->clear();
        // КПП and МРИ are both empty, and the only box is about МРИ. As КПП is checked earlier for
        // a ten-digit ИНН, this shows that its check was passed over for twelve digits.
        w.eMRI->clear();
        QVERIFY(Run([&] { w.aConvertFromExcel->trigger(); }));
        QCOMPARE(boxes_.size(), 1);
        QVERIFY(boxes_[0].text.startsWith("Пожалуйста, укажите код МРИ!"));
    }

    void conversionSavesTheFile() {
        TfMain& w = *w_;
        FillEntries(w, kData + "/conversion/book-1c.xls");
        QVERIFY(Run([&] { QTest::mouseClick(w.btnConvertFromExcel, Qt::LeftButton); }));
        // The failure message looks at the list once more before taking its first element, so the
        // expression is valid for an empty list too.
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.isEmpty() ? QString() : boxes_[0].text));
        QCOMPARE(w.pcMain->currentWidget(), w.sheetLog);
        const QStringList log = w.LogLines();
        QCOMPARE(log.first(), QStringLiteral("Пожалуйста, подождите... чтение файла"));
        QVERIFY(!log.contains("Формирование XML-файла в любом случае (при наличии ошибок) включено!"));
        const QStringList files = TargetFiles();
        QCOMPARE(files.size(), 1);
        // The name joins МРИ 7701, ИФНС 7702 and then ИНН 7701234567 directly followed by КПП
        // 770101001. What comes after the last underscore changes from run to run, so only the
        // beginning is compared.
        QVERIFY(files[0].startsWith("NO_NDS.9_7701_7702_7701234567770101001_"));
        QVERIFY(log.contains("XML файл сохранен под именем \"" + target_ + "/" + files[0] + "\"."));
        // The extra checks and the validation after saving are on by default:
        // warnings before the save, the schema's verdict after the end.
        QVERIFY(log.contains("Предупреждений: 6"));
        // mid() takes the last three lines. Their order matters: the conversion reports its end
        // first, and the validation's two lines follow it within the same run.
        QCOMPARE(log.mid(log.size() - 3),
                 QStringList({"Выполнение завершено!", "Файл XML: '" + target_ + "/" + files[0] + "'.",
                              "Проверка завершена: ошибок нет!"}));
        QVERIFY(w.aConvertFromExcel->isEnabled());
        QVERIFY(w.aCheckXMLValid->isEnabled());
        QCOMPARE(w.pbProgress->value(), w.pbProgress->maximum());
    }

    // Without the two checkboxes the log is the command's own, line for line,
    // and the saved file is the same bytes.
    void extraChecksAndValidationCanBeTurnedOff() {
        TfMain& w = *w_;
        FillEntries(w, kData + "/conversion/book-1c.xls");
        QVERIFY(Run([&] { w.aConvertFromExcel->trigger(); }));
        QStringList files = TargetFiles();
        QCOMPARE(files.size(), 1);
        // Cutting the four characters of .xml leaves the identifier, which also stands inside the
        // file.
        const QByteArray firstId = files[0].chopped(4).toLatin1();
        QFile first(target_ + "/" + files[0]);
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray checkedBytes = first.readAll();
        first.close();
        // The first file is removed so that the second run again leaves exactly one file, and
        // files[0] is surely the new one.
        QVERIFY(first.remove());

        w.cbExtraChecks->setChecked(false);
        w.cbValidateAfterSave->setChecked(false);
        QVERIFY(Run([&] { w.aConvertFromExcel->trigger(); }));
        const QStringList log = w.LogLines();
        QCOMPARE(log.last(), QStringLiteral("Выполнение завершено!"));
        QVERIFY(log.filter(QRegularExpression("^Предупреждени")).isEmpty());
        QVERIFY(log.filter(QRegularExpression("^Файл XML: ")).isEmpty());
        files = TargetFiles();
        QCOMPARE(files.size(), 1);
        QFile second(target_ + "/" + files[0]);
        QVERIFY(second.open(QIODevice::ReadOnly));
        // The file's identifier is fresh each time; apart from it the bytes are the same.
        QByteArray plainBytes = second.readAll();
        QVERIFY(plainBytes.contains(files[0].chopped(4).toLatin1()));
        // Putting the first identifier in place of the second removes the one expected difference.
        // If the extra checks or the validation changed the output in another place, the
        // comparison would fail.
        QCOMPARE(plainBytes.replace(files[0].chopped(4).toLatin1(), firstId), checkedBytes);

        // Both are kept between starts.
        QVERIFY(w.close());
        // The new window is built before the assignment destroys the old one. The settings must
        // therefore be on disk already, which the close() above takes care of.
        w_ = NewWindow();
        QVERIFY(!w_->cbExtraChecks->isChecked());
        QVERIFY(!w_->cbValidateAfterSave->isChecked());
    }

    void aBoxOfTheRunIsShownWhileTheRunWaits() {
        TfMain& w = *w_;
        const QString broken = dir_.filePath("broken.xls");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not a workbook");
        file.close();
        FillEntries(w, broken);
        bool runningDuringBox = false;
        QStringList logDuringBox;
        // The callback copies the state while the box is up, since after Run() the run is over and
        // the log is complete. It refers to local variables, which is fine because the box appears
        // before Run() returns.
        onBox_ = [&] {
            runningDuringBox = w.IsRunning();
            logDuringBox = w.LogLines();
        };
        QVERIFY(Run([&] { w.aConvertFromExcel->trigger(); }));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].caption, QStringLiteral("Внимание"));
        QVERIFY(boxes_[0].text.startsWith("Невозможно открыть файл \"" + broken + "\"."));
        QVERIFY(runningDuringBox);
        // The line saying that the file holds no sales book must come only after the box is
        // answered. It is missing from the copy taken during the box and present in the final log,
        // which proves that the run waited.
        QVERIFY(logDuringBox.filter("не содержится Книга продаж").isEmpty());
        QVERIFY(!w.LogLines().filter("В файле \"" + broken + "\" не содержится Книга продаж").isEmpty());
        QVERIFY(TargetFiles().isEmpty());
    }

    void shiftClickTurnsOnForceMode_data() {
        // The modifiers travel through the table as a plain int and are turned back into
        // Qt::KeyboardModifiers for the click. The second row shows that Shift has to be held
        // alone: with Ctrl added the mode stays off.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("forced");
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << true;
        QTest::newRow("Ctrl+Shift") << int(Qt::ShiftModifier | Qt::ControlModifier) << false;
        QTest::newRow("none") << 0 << false;
    }

    void shiftClickTurnsOnForceMode() {
        QFETCH(int, modifiers);
        QFETCH(bool, forced);
        TfMain& w = *w_;
        FillEntries(w, kData + "/conversion/many-errors.xls");
        QVERIFY(
            Run([&] { QTest::mouseClick(w.btnConvertFromExcel, Qt::LeftButton, Qt::KeyboardModifiers(modifiers)); }));
        const QStringList log = w.LogLines();
        QCOMPARE(log.contains("Формирование XML-файла в любом случае (при наличии ошибок) включено!"), forced);
        // The book has errors, so normally no file is written, and force mode writes one all the
        // same. The log lines that begin with №110 appear only in the forced run, and both runs
        // reach the closing line.
        QCOMPARE(TargetFiles().size(), forced ? 1 : 0);
        QCOMPARE(!log.filter(QRegularExpression("^№110: ")).isEmpty(), forced);
        QVERIFY(log.contains("Выполнение завершено!"));
    }

    void reportOfAConversionWithErrors() {
        TfMain& w = *w_;
        QVERIFY(!w.btnSaveReport->isEnabled());
        FillEntries(w, kData + "/conversion/many-errors.xls");
        QVERIFY(Run([&] { w.aConvertFromExcel->trigger(); }));
        QVERIFY(w.btnSaveReport->isEnabled());
        const QString report = dir_.filePath("report.csv");
        // The hook takes the place of the save dialog and returns a fixed path, so the click
        // writes the report without asking.
        w.SetSaveFileHook([&](const QString&, const QString&, const QString&) { return report; });
        QTest::mouseClick(w.btnSaveReport, Qt::LeftButton);
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));  // UTF-8 with a byte order mark
        const QString csv = QString::fromUtf8(bytes);
        // The impossible date from the book shows that the report carries the wrong values
        // themselves. On failure the first 400 characters are printed.
        QVERIFY2(csv.contains("99.99.2024"), qPrintable(csv.left(400)));
        QVERIFY(csv.count('\n') > 100);
        QCOMPARE(w.pbProgress->value(), w.pbProgress->maximum());  // the run went to its end, errors or not
        // A validation replaces the log, and with it the report.
        chosenFile_ = kData + "/validation/book_508_valid.xml";
        QVERIFY(Run([&] { w.aCheckXMLValid->trigger(); }));
        QVERIFY(!w.btnSaveReport->isEnabled());
    }

    void cancelStopsALargeConversion() {
        const QString book = BigBook(20000);
        if (book.isEmpty()) QSKIP("python3-xlwt is needed to write the large book");
        TfMain& w = *w_;
        FillEntries(w, book);
        // The lambda runs inside Run() right after the spy is connected. A failing QVERIFY in it
        // returns from the lambda only: the failure is recorded, but Run() still waits for the
        // end. The large book keeps the run going long enough for the controls to be checked and
        // Escape to be pressed.
        QVERIFY(Run([&] {
            w.aConvertFromExcel->trigger();
            QVERIFY(w.IsRunning());
            QVERIFY(!w.aConvertFromExcel->isEnabled());
            QVERIFY(!w.aCheckXMLValid->isEnabled());
            QVERIFY(w.btnCancel->isEnabled());
            QTest::keyClick(&w, Qt::Key_Escape);
        }));
        QCOMPARE(w.LogLines().last(), QStringLiteral("Выполнение прервано пользователем."));
        // A cancelled run leaves no partial file, hidden ones included. That is also why exactly
        // one file is expected after the second run.
        QVERIFY(TargetFiles().isEmpty());
        QVERIFY(boxes_.isEmpty());
        QVERIFY(w.aConvertFromExcel->isEnabled());
        QVERIFY(!w.btnCancel->isEnabled());
        // F2 was off during the run; afterwards the same book converts to its end.
        QVERIFY(Run([&] { QTest::mouseClick(w.btnConvertFromExcel, Qt::LeftButton); }));
        QVERIFY(w.LogLines().contains("Выполнение завершено!"));
        QCOMPARE(TargetFiles().size(), 1);
    }

    void closeDuringARunAsksThenClosesWhenItHasEnded() {
        const QString book = BigBook(20000);
        if (book.isEmpty()) QSKIP("python3-xlwt is needed to write the large book");
        TfMain& w = *w_;
        FillEntries(w, book);
        // Run() is not used, because the test has to act between the start and the end of the run.
        // The spy is made before the trigger for the same reason as there.
        QSignalSpy finished(&w, &TfMain::RunFinished);
        w.aConvertFromExcel->trigger();
        // Answering No keeps both the window and the run. close() returns false because the window
        // refused the event.
        answer_ = QMessageBox::No;
        QVERIFY(!w.close());
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].icon, QMessageBox::Question);
        QVERIFY(w.isVisible());
        QVERIFY(w.IsRunning());
        answer_ = QMessageBox::Yes;
        // Yes cancels the run, but this call still returns false. The window hides itself later,
        // after the worker has stopped, so it is not torn down in the middle of a run.
        QVERIFY(!w.close());  // not under the run: it closes once the run has ended
        QVERIFY(finished.wait(60000));
        // The window may become hidden slightly after RunFinished is seen, so the check is
        // repeated while events are processed.
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.LogLines().last(), QStringLiteral("Выполнение прервано пользователем."));
        QVERIFY(TargetFiles().isEmpty());
        QVERIFY(QFile::exists(settings_));  // the entries were kept on the way out
    }

    void f2ValidatesAFile() {
        TfMain& w = *w_;
        const QString file = kData + "/validation/book_508_valid.xml";
        chosenFile_ = file;
        // The key goes to the window itself, which tests the action's shortcut along with the
        // validation.
        QVERIFY(Run([&] { QTest::keyClick(&w, Qt::Key_F2); }));
        QCOMPARE(w.pcMain->currentWidget(), w.sheetLog);
        QCOMPARE(w.LogLines(), QStringList({"Файл XML: '" + QFileInfo(file).absoluteFilePath() + "'.",
                                            "Проверка завершена: ошибок нет!"}));
        // The 5.04 sales book checked as the additional sheet has errors.
        w.cbDataType->setCurrentIndex(1);
        chosenFile_ = kData + "/validation/book_504_valid.xml";
        QVERIFY(Run([&] { QTest::keyClick(&w, Qt::Key_F2); }));
        const QStringList log = w.LogLines();
        QVERIFY(log.size() >= 2);
        QVERIFY(log[1].startsWith("Во время проверки были обнаружены следующие ошибки: "));
        // A cancelled dialog leaves the log as it is.
        chosenFile_.clear();
        // Run() would wait its full minute here, because a cancelled dialog starts no run and
        // sends no signal. The action ends at once, so the state can be checked directly.
        QTest::keyClick(&w, Qt::Key_F2);
        QVERIFY(!w.IsRunning());
        QCOMPARE(w.LogLines(), log);
    }

    void xmlFileShownAsATable() {
        TfMain& w = *w_;
        chosenFile_ = kData + "/validation/book_508_valid.xml";
        QVERIFY(Run([&] { w.aShowXMLTable->trigger(); }));
        QVERIFY(boxes_.isEmpty());
        // The table is found by its object name. The null check that follows protects the use of
        // its model.
        auto* view = w.findChild<QTableView*>("xmlTableView");
        QVERIFY(view);
        const QAbstractItemModel* model = view->model();
        QVERIFY(model->rowCount() > 3);
        QVERIFY(model->columnCount() >= 27);
        // The numbered header of the printed form is among the rows.
        bool header = false;
        // Looks for a row whose first two cells read 1 and 2. The loop stops at the first hit, so
        // the header's position may move without breaking the test.
        for (int r = 0; r < model->rowCount() && !header; ++r)
            header = model->index(r, 0).data().toString() == "1" && model->index(r, 1).data().toString() == "2";
        QVERIFY(header);
        QVERIFY(view->editTriggers() == QAbstractItemView::NoEditTriggers);
        // A file that is not a declaration ends in the error box.
        chosenFile_ = kData + "/validation/external_dtd.xml";
        // The failed load still sends RunFinished, and its error arrives as one critical box.
        QVERIFY(Run([&] { w.aShowXMLTable->trigger(); }));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].icon, QMessageBox::Critical);
    }

    void anErrorOfTheCoreIsShownInTheErrorBox() {
        TfMain& w = *w_;
        // ValidateFile() is called directly, so the path of a file that does not exist gets past
        // the open dialog. Only the box's icon and some text are required, since the wording is
        // not fixed here. The command must be enabled again afterwards.
        QVERIFY(Run([&] { w.ValidateFile(dir_.filePath("missing.xml")); }));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].icon, QMessageBox::Critical);
        QVERIFY(!boxes_[0].text.isEmpty());
        QVERIFY(w.aCheckXMLValid->isEnabled());
    }

    void dropFillsTheSourceOrOffersValidation() {
        TfMain& w = *w_;
        // Sends the two events of a real drag in their order: entering, which the window has to
        // accept, and dropping. sendEvent() handles each event before it returns, so the data
        // object on the stack lives long enough for both.
        const auto drop = [&](const QString& path) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(&w, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(&w, &dropEvent);
        };
        const QString book = kData + "/conversion/book-1c.xlsx";
        drop(book);
        // A workbook only fills the source field. No question is asked and no run starts, so the
        // drop is made outside Run().
        QCOMPARE(w.eExcel->text(), book);
        QVERIFY(boxes_.isEmpty());

        answer_ = QMessageBox::Yes;
        const QString xml = kData + "/validation/book_508_valid.xml";
        // For an .xml file the box comes up during the drop, and the answer Yes starts the
        // validation. Run() is needed here to wait for its end.
        QVERIFY(Run([&] { drop(xml); }));
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(boxes_[0].icon, QMessageBox::Question);
        QVERIFY(boxes_[0].text.contains(xml));
        QCOMPARE(w.LogLines().last(), QStringLiteral("Проверка завершена: ошибок нет!"));
    }
};

// Creates main() with a QApplication and hands it the test object. The .moc include after it
// brings in the meta-object code, which is needed because a class with Q_OBJECT is defined in a
// .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
