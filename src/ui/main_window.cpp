// The main window's handlers: start state, entries, the two commands run on a
// worker thread, the log and progress they feed, boxes, drop and close.
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include "common/report_log.h"
#include "common/run_context.h"
#include "common/version.h"
#include "conversion/conversion_run.h"
#include "conversion/entry_limits.h"
#include "conversion/message_report.h"
#include "conversion/row_conversion.h"
#include "ui/app_icon.h"
#include "ui/run_channel.h"
#include "ui/window_settings.h"
#include "ui/xml_table_view.h"
#include "validation/validation_command.h"
#include "workbook/file_kind.h"

namespace quill::ui {
namespace {

// UTF-8 text in a narrow literal, so it has to go through fromUtf8. It serves as the start of the
// window title and as the caption of ShowError's box.
constexpr const char* kTitle = "Формирование книги продаж в XML";
constexpr int kDrainIntervalMs = 40;
// Passed to TakeLog at each tick, so that one tick does not hold up the window with a huge log.
// With a tick every 40 ms, about 25 a second, the timer asks for up to some 50,000 lines a second;
// RunEnded fetches what is left.
constexpr size_t kLinesPerDrain = 2000;

// Reads the bytes as UTF-8, the counterpart of the toStdString calls in Entries.
QString Q(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon BoxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

TfMain::TfMain(const QString& settingsFile, QWidget* parent)
    : QWidget(parent), settingsFile_(settingsFile.isEmpty() ? DefaultSettingsFile() : settingsFile) {
    setObjectName("fMain");
    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowIcon(AppIcon());
    // CustomizeWindowHint drops the default title bar buttons, so what is wanted is listed one by
    // one. There is no maximize button, which fits the fixed size that FormShow sets.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setAcceptDrops(true);
    // The controls must exist before ApplyEntryLimits: EntryEdit returns the member pointers, and
    // a pointer that is still null is skipped there without a message, leaving that entry without
    // its limit.
    BuildWindow();
    ApplyEntryLimits();

    // Two callbacks tie the channel to the window. The first queues an action into the window's
    // event loop, so a worker can have widgets changed without touching them. The second touches
    // widgets directly and so has to run on the window's thread; it drains the log before it asks,
    // so that the lines leading up to a question are already on screen.
    channel_ = std::make_shared<RunChannel>(
        [this](std::function<void()> action) {
            QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
        },
        [this](const std::string& caption, PromptIcon icon, const std::string& text) {
            DrainRun();
            Prompt(BoxIcon(icon), Q(caption), Q(text));
        });
    // Esc cancels a run, as the button "Отмена" does.
    aCancel_ = new QAction(this);
    aCancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    aCancel_->setShortcutContext(Qt::WindowShortcut);
    // SetRunning enables the action for the length of a run, so Esc does nothing while the window
    // is idle.
    aCancel_->setEnabled(false);
    connect(aCancel_, &QAction::triggered, this, &TfMain::CancelRun);
    addAction(aCancel_);
    drainTimer_.setInterval(kDrainIntervalMs);
    connect(&drainTimer_, &QTimer::timeout, this, &TfMain::DrainRun);
    IsShiftDown = false;
}

// The stop request and Abandon come before wait(), because this thread is blocked from there on
// and can no longer answer a worker that waits for it. The wait itself is needed since the work
// may still use this window through its captured pointer, and since destroying a running QThread
// ends the program.
TfMain::~TfMain() {
    if (worker_) {
        channel_->RequestStop();
        channel_->Abandon();
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
}

// ---- Start and end -------------------------------------------------------

void TfMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window that is hidden and shown again gets another show event. Running FormShow again
    // would overwrite what the user has typed with the stored settings.
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

// Restores the kept entries first and then brings the dependent controls into line by calling
// their handlers directly. The signals cannot be relied on for that: clicked is not emitted by
// setChecked, and the change signals stay silent when the restored value equals the start value.
void TfMain::FormShow() {
    try {
        RestoreSettings(*this, settingsFile_);
    } catch (...) {
        // A settings file that cannot be read leaves the start state.
    }
    cbAddClick();
    pcMain->setTabVisible(pcMain->indexOf(sheetAdd), cbDataType->currentIndex() == 1);
    eName->setFocus();
    eCorrNoChange();
    setWindowTitle(QString::fromUtf8(kTitle) + " (ver. " + ProgramVersionText() + ") ");
    pcMain->setCurrentWidget(sheetMain);
    // expandedTo takes the larger value in each direction: a hint of 580 x 600 gives a window of
    // 614 x 600. On a free area of 1920 x 1040 at the origin, the next line then moves it to (959
    // - 306, 519 - 299) = (653, 220).
    setFixedSize(sizeHint().expandedTo(QSize(614, 535)));
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

// Called from closeEvent once the close is accepted, so a window destroyed without being closed
// does not store its entries.
void TfMain::FormClose() {
    try {
        StoreSettings(*this, settingsFile_);
    } catch (...) {
        // Settings that cannot be written are not worth keeping the window open.
    }
}

// A close during a run is refused at first. After a confirmed question the window notes the wish,
// cancels the run and returns to the event loop; RunEnded then calls close() again, and this time
// worker_ is null and the settings are stored.
void TfMain::closeEvent(QCloseEvent* event) {
    if (worker_) {
        event->ignore();
        if (closeWhenEnded_) return;
        const auto answer = Prompt(QMessageBox::Question, QStringLiteral("Внимание"),
                                   QStringLiteral("Выполнение ещё не завершено. Прервать его и закрыть окно?"),
                                   QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes || !worker_) {
            if (!worker_) close();
            return;
        }
        closeWhenEnded_ = true;
        CancelRun();
        return;
    }
    FormClose();
    event->accept();
}

// ---- Controls --------------------------------------------------------------

void TfMain::btn1Click() {
    static const QString kFilters = QStringLiteral(
        "Файл Excel (*.xls)  - быстрое чтение (*.xls);;"
        "Файл Excel (*.xls,*.xlsx) - чтение средствами Quillbook (*.xls *.xlsx);;"
        "Таблица OpenDocument (*.ods)");
    // Sections count from 0, so 1, 1 cuts out the second of the three filters. The dialog finds
    // the preselected filter by its text, so it is cut from the list itself instead of being
    // written out twice.
    const QString second = kFilters.section(";;", 1, 1);  // preselected
    const QString file = OpenFile(QStringLiteral("Открыть"), kFilters, second);
    if (!file.isEmpty()) eExcel->setText(QDir::toNativeSeparators(file));
}

void TfMain::edtXML2BrowseClick() {
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Выберите каталог"), edtXML2->text());
    if (!dir.isEmpty()) edtXML2->setText(QDir::toNativeSeparators(dir));
}

// Index 1 is the second item that BuildMainPage adds to the box, the additional sheet. Reordering
// those items would show the tab for the wrong kind of data.
void TfMain::cbDataTypeChange() { pcMain->setTabVisible(pcMain->indexOf(sheetAdd), cbDataType->currentIndex() == 1); }

// Disabling keeps the texts. Entries still copies the eight totals and passes the state of the
// check box beside them as useAdditionalTotals.
void TfMain::cbAddClick() {
    const bool on = cbAdd->isChecked();
    for (size_t i = 0; i < eTotals.size(); ++i) {
        eTotals[i]->setEnabled(on);
        addLabels[i]->setEnabled(on);
    }
}

// Entries reads the check box even while it is disabled, so its tick is removed along with the
// number. Example: with "2" and a tick, clearing the field gives n = 0, and the box is disabled
// and unticked; typing "3" enables it again but does not bring the tick back.
void TfMain::eCorrNoChange() {
    // A text that is not an integer (emptied while typing, pasted) counts as 0.
    int n = 0;
    try {
        n = CorrNumFromText(eCorrNo->text().toStdString());
    } catch (const std::exception&) {
        n = 0;
    }
    cbLastActual->setEnabled(n > 0);
    if (n == 0) cbLastActual->setChecked(false);
}

// Runs when the field loses the focus, not while typing, so the user can empty it and enter
// another number. The new text also triggers eCorrNoChange.
void TfMain::eCorrNoExit() {
    if (eCorrNo->text().trimmed().isEmpty()) eCorrNo->setText(QStringLiteral("0"));
}

// Checks typed keys, not the resulting text: Ctrl+V passes here, so pasted text can still hold
// other characters. The limit of 128 is needed because isDigit also accepts the digits of other
// scripts. Ctrl with C, V or X needs its own test, as such a key press can carry a control
// character as its text.
bool TfMain::DigitsOnlyKeyPress(QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;  // navigation and editing keys without a character
    const QChar c = text.front();
    if (c.isDigit() && c.unicode() < 128) return false;
    if (event->key() == Qt::Key_Backspace) return false;
    if (event->modifiers() & Qt::ControlModifier) {
        const int key = event->key();
        if (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X) return false;
    }
    return true;
}

// Watches the digit entries, the correction number and the convert button. Returning true swallows
// the key before the edit sees it; the other cases only take note of the event and let it go on to
// the control.
bool TfMain::eventFilter(QObject* watched, QEvent* event) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
        const bool digitsOnly = std::find(digitsOnly_.begin(), digitsOnly_.end(), edit) != digitsOnly_.end();
        if (digitsOnly && event->type() == QEvent::KeyPress && DigitsOnlyKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
        if (edit == eCorrNo && event->type() == QEvent::FocusOut) eCorrNoExit();
    } else if (watched == btnConvertFromExcel && event->type() == QEvent::MouseButtonRelease) {
        // Force mode: exactly Shift held, no other key and no button still down.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The filter sees the release before the button turns it into a click, so the flag is set
        // by the time aConvertFromExcelExecute calls Entries. buttons() no longer includes the
        // button just released; comparing with == instead of testing a bit rules out Ctrl+Shift.
        IsShiftDown = mouse->modifiers() == Qt::ShiftModifier && mouse->buttons() == Qt::NoButton;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Drop -------------------------------------------------------------------

void TfMain::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) event->acceptProposedAction();
}

void TfMain::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Repeats the test of dragEnterEvent. The size is checked first, since front() must not be
    // called on an empty list.
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    const QString path = QDir::toNativeSeparators(urls.front().toLocalFile());
    event->acceptProposedAction();
    if (QFileInfo(path).suffix().compare("xml", Qt::CaseInsensitive) == 0) {
        // An XML file would start a run, so it is ignored while one is going on. A workbook
        // further down just fills in the source field, which is harmless then: the running
        // conversion works on its own copy of the entries.
        if (worker_) return;
        const auto answer = Prompt(QMessageBox::Question, QStringLiteral("Внимание"),
                                   QStringLiteral("Проверить файл \"%1\" на соответствие XML-схеме?\n"
                                                  "(\"Нет\" открывает его как таблицу.)")
                                       .arg(path),
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) ValidateFile(path);
        if (answer == QMessageBox::No) ShowXmlFileAsTable(path);
        return;
    }
    if (DetectWorkbookFileKind(path.toStdString()) != TWorkbookFileKind::Other) {
        eExcel->setText(path);
        pcMain->setCurrentWidget(sheetMain);
        return;
    }
    Prompt(QMessageBox::Information, QStringLiteral("Внимание"),
           QStringLiteral("Файл \"%1\" не является книгой Excel или файлом XML.").arg(path));
}

// ---- Boxes and dialogs -----------------------------------------------------------

QMessageBox::StandardButton TfMain::Prompt(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons) {
    // An installed hook replaces the box entirely. Without one, exec() runs an event loop of its
    // own, so the timer and a run's end are still handled while the box is open: worker_ may have
    // changed by the time Prompt returns, and callers have to test it again.
    if (prompt_) return prompt_(icon, caption, text, buttons);
    QMessageBox box(icon, caption, text, buttons, this);
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString TfMain::SaveFile(const QString& caption, const QString& filters, const QString& selected) {
    if (saveFile_) return saveFile_(caption, filters, selected);
    // The dialog reads this variable to preselect a filter and writes the user's choice back into
    // it. The copy is dropped on return, so callers learn the path alone, or an empty text after a
    // cancel. OpenFile does the same.
    QString chosen = selected;
    return QFileDialog::getSaveFileName(this, caption, QString(), filters, &chosen);
}

QString TfMain::OpenFile(const QString& caption, const QString& filters, const QString& selected) {
    if (openFile_) return openFile_(caption, filters, selected);
    QString chosen = selected;
    return QFileDialog::getOpenFileName(this, caption, QString(), filters, &chosen);
}

void TfMain::ShowError(const QString& text) { Prompt(QMessageBox::Critical, QString::fromUtf8(kTitle), text); }

// ---- Runs -------------------------------------------------------------------------

ConversionEntries TfMain::Entries() const {
    ConversionEntries e;
    e.sellerInn = eINN->text().toStdString();
    e.sellerKpp = eKPP->text().toStdString();
    e.mriCode = eMRI->text().toStdString();
    e.ifnsCode = eIFNS->text().toStdString();
    e.sourcePath = eExcel->text().toStdString();
    e.targetFolder = edtXML2->text().toStdString();
    e.numDateDivider = eNumDateSFDivider->text().toStdString();
    e.corrNumber = eCorrNo->text().toStdString();
    e.dataType = cbDataType->currentIndex();
    // The two radio buttons exclude each other, so testing one is enough; whatever is not 1C
    // counts as the general layout.
    e.layout = rb1C->isChecked() ? Layout::OneC : Layout::General;
    e.lastActual = cbLastActual->isChecked();
    e.force = IsShiftDown;
    e.useAdditionalTotals = cbAdd->isChecked();
    e.extraChecks = cbExtraChecks->isChecked();
    e.validateAfterSave = cbValidateAfterSave->isChecked();
    for (size_t i = 0; i < eTotals.size(); ++i) e.additionalTotals[i] = eTotals[i]->text().toStdString();
    return e;
}

// Gives null for a field without a text edit, which callers have to check. The eight totals are
// found by their position: eTotals[i] belongs to AdditionalTotalField(i).
QLineEdit* TfMain::EntryEdit(EntryField field) const {
    switch (field) {
    case EntryField::SellerInn: return eINN;
    case EntryField::SellerKpp: return eKPP;
    case EntryField::MriCode: return eMRI;
    case EntryField::IfnsCode: return eIFNS;
    case EntryField::SourcePath: return eExcel;
    case EntryField::TargetFolder: return edtXML2;
    case EntryField::NumDateDivider: return eNumDateSFDivider;
    case EntryField::CorrNumber: return eCorrNo;
    default: break;
    }
    for (size_t i = 0; i < eTotals.size(); ++i)
        if (field == AdditionalTotalField(i)) return eTotals[i];
    return nullptr;
}

void TfMain::ApplyEntryLimits() {
    for (size_t i = 0; i < kEntryFieldCount; ++i) {
        const auto field = static_cast<EntryField>(i);
        QLineEdit* edit = EntryEdit(field);
        if (!edit) continue;
        const EntryLimit& limit = EntryLimitOf(field);
        // A limit of 0 means none is set, and the edit gets 32767, Qt's own default length. A
        // limit of 12 would be used as it is.
        edit->setMaxLength(limit.maxLength > 0 ? static_cast<int>(limit.maxLength) : 32767);
        if (limit.digitsOnly) {
            digitsOnly_.push_back(edit);
            edit->installEventFilter(this);
        }
    }
}

// The entries are copied before the thread starts, and the work captures that copy. If
// RunConversion throws, as on a cancel, the lines after it are skipped; the findings then stay
// empty and the report button stays disabled.
void TfMain::aConvertFromExcelExecute() {
    if (worker_) return;
    const ConversionEntries entries = Entries();
    StartRun([this, entries](RunChannel& channel, std::stop_token stop, RunEnd& end) {
        TXMLFields fields;
        ReportingLog log(channel);
        RunContext context{log, channel, channel, stop, {}, {}};
        const ConversionResult result = RunConversion(entries, fields, context, [this, &channel] {
            channel.Post([this] { pcMain->setCurrentWidget(sheetLog); });
        });
        end.failure = result.failure;
        end.findings = log.Records();
    });
}

// worker_ is tested here to avoid a pointless dialog, and once more in ValidateFile, because
// events go on being handled while the dialog is open.
void TfMain::aCheckXMLValidExecute() {
    if (worker_) return;
    const QString file = OpenFile(QStringLiteral("Открыть"), QStringLiteral("Файл XML (*.xml)"), QString());
    if (file.isEmpty()) return;
    ValidateFile(file);
}

void TfMain::ValidateFile(const QString& fileName) {
    if (worker_) return;
    const std::string path = QFileInfo(fileName).absoluteFilePath().toStdString();
    // Read here because the work below runs on the worker, where the combo box must not be
    // touched.
    const int dataType = cbDataType->currentIndex();
    pcMain->setCurrentWidget(sheetLog);
    StartRun(
        [path, dataType](RunChannel& channel, std::stop_token, RunEnd&) { ValidateXmlFile(path, dataType, channel); });
}

void TfMain::aShowXMLTableExecute() {
    if (worker_) return;
    const QString file = OpenFile(QStringLiteral("Открыть"), QStringLiteral("Файл XML (*.xml)"), QString());
    if (!file.isEmpty()) ShowXmlFileAsTable(file);
}

// Reading is done on the worker, but the table is a widget and has to be made on the window's
// thread. The work therefore leaves a closure in end.then, which RunEnded calls. The data is held
// by a shared_ptr since a std::function must be copyable and its closure outlives the work.
void TfMain::ShowXmlFileAsTable(const QString& fileName) {
    if (worker_) return;
    const std::string path = fileName.toStdString();
    StartRun([this, path, fileName](RunChannel&, std::stop_token stop, RunEnd& end) {
        auto data = std::make_shared<XmlTableData>(stop);
        data->summary = ReadDeclarationTable(path, *data);
        end.then = [this, fileName, data] { ShowXmlTable(this, fileName, data); };
    });
}

void TfMain::ShowInputFailure(const InputCheckFailure& failure) {
    Prompt(QMessageBox::Information, QStringLiteral("Внимание"), Q(failure.message));
    // The tab and the control of the entry; the source file's check focuses
    // its browse button.
    QWidget* control = EntryEdit(failure.field);
    if (failure.field == EntryField::SourcePath) control = btn1;
    QWidget* tab = sheetMain;
    if (failure.field == EntryField::NumDateDivider) tab = sheetSettings;
    if (control && sheetAdd->isAncestorOf(control)) tab = sheetAdd;
    // The page is changed before the focus is set, as changing it can move the focus too. A
    // disabled control cannot take the focus, so in that case the page alone is shown.
    pcMain->setCurrentWidget(tab);
    if (control && control->isEnabled()) control->setFocus();
}

// Must be called with worker_ null; the commands test that first. The worker fills the RunEnd and
// the window reads it after the thread has finished, so it needs no lock. The closure holds shared
// pointers to the channel and the RunEnd, not the members, which RunEnded empties or a later run
// replaces.
void TfMain::StartRun(std::function<void(RunChannel&, std::stop_token, RunEnd&)> work) {
    std::stop_token stop = channel_->BeginRun();
    runEnd_ = std::make_shared<RunEnd>();
    // No exception leaves the worker: its text is shown in the error box once
    // the run has ended.
    worker_ = QThread::create([channel = channel_, stop, end = runEnd_, work = std::move(work)] {
        try {
            work(*channel, stop, *end);
        } catch (const RunCancelled&) {
            // Stopped through "Отмена": nothing more to show.
        } catch (const std::exception& e) {
            end->error = e.what();
            // RunEnded takes an empty error text for a run without error, so an exception with an
            // empty what() needs some text here.
            if (end->error.empty()) end->error = "Ошибка";
        } catch (...) {
            end->error = "Неизвестная ошибка";
        }
    });
    // Connected before start(), or a very short run could finish unnoticed. The queued connection
    // brings RunEnded to the window's thread.
    connect(worker_, &QThread::finished, this, &TfMain::RunEnded, Qt::QueuedConnection);
    SetRunning(true);
    worker_->start();
}

void TfMain::btnSaveReportClick() {
    static const QString kFilters = QStringLiteral("Отчёт CSV (*.csv);;Книга Excel (*.xlsx)");
    QString path = SaveFile(QStringLiteral("Сохранить отчёт"), kFilters, kFilters.section(";;", 0, 0));
    if (path.isEmpty()) return;
    try {
        WriteReportFile(path.toStdString(), findings_);
    } catch (const std::exception& e) {
        ShowError(Q(e.what()));
    }
}

// Disabling the three actions also disables their shortcuts and the tool buttons built on them. A
// start of any command, a validation too, drops the findings of the previous conversion. At the
// end the bar keeps its value, which RunEnded then fills up or leaves.
void TfMain::SetRunning(bool running) {
    aConvertFromExcel->setEnabled(!running);
    aCheckXMLValid->setEnabled(!running);
    aShowXMLTable->setEnabled(!running);
    btnCancel->setEnabled(running);
    aCancel_->setEnabled(running);
    if (running) {
        findings_.clear();
        btnSaveReport->setEnabled(false);
        pbProgress->setValue(0);
        drainTimer_.start();
    } else {
        drainTimer_.stop();
        pbProgress->setFormat(QString());
    }
}

// Called by the timer, before a run's question and at its end. The order matters: clear the log,
// replace its last line, then append. A progress line can thus be rewritten in place before new
// lines push it up.
void TfMain::DrainRun() {
    RunChannel::LogBatch batch = channel_->TakeLog(kLinesPerDrain);
    if (batch.clear) mLog->clear();
    if (batch.lastLine) {
        QTextCursor cursor(mLog->document());
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(Q(*batch.lastLine));
    }
    if (!batch.lines.empty()) {
        QStringList lines;
        lines.reserve(static_cast<qsizetype>(batch.lines.size()));
        for (const std::string& line : batch.lines) lines << Q(line);
        // Joined into a single append, so the view is updated once for the batch and not once for
        // each line.
        mLog->appendPlainText(lines.join('\n'));
    }
    const int64_t max = channel_->Max();
    const int64_t position = std::clamp<int64_t>(channel_->Position(), 0, max);
    // Scales to the bar's range of 0 to 1000: position 500 of 2000 gives 250, shown as 25%. A
    // maximum of 0 would divide by zero and gives 0 instead.
    pbProgress->setValue(max > 0 ? static_cast<int>(position * 1000 / max) : 0);
    const std::optional<RunPhase> phase = channel_->Phase();
    pbProgress->setFormat(phase ? QString::fromUtf8(RunPhaseText(*phase)) + QStringLiteral(": %p%") : QString());
}

// Empties the log while the timer may still be running, then releases the thread, resets the
// controls and finally shows the outcome. worker_ is cleared before any box or follow-up, so these
// already see the window as idle and may start another run.
void TfMain::RunEnded() {
    while (channel_->HasPendingLog()) DrainRun();
    QThread* worker = worker_;
    worker_ = nullptr;
    worker->wait();
    worker->deleteLater();
    SetRunning(false);
    // Moved into a local, because a box or the follow-up below can lead to a new run that sets
    // runEnd_ anew.
    const std::shared_ptr<RunEnd> end = std::move(runEnd_);
    // A run that went to its end fills the bar, also when the error limit
    // stopped its rows early; a cancelled or failed one keeps where it stopped.
    if (end && end->error.empty() && !channel_->StopRequested()) pbProgress->setValue(pbProgress->maximum());
    if (end) findings_ = std::move(end->findings);
    btnSaveReport->setEnabled(!findings_.empty());
    if (end && end->failure) ShowInputFailure(*end->failure);
    if (end && !end->error.empty()) ShowError(Q(end->error));
    if (end && end->then && end->error.empty()) end->then();
    emit RunFinished();
    // Comes last, as the close was put off until the run was over. The flag is reset first, so
    // that a later close during another run asks again.
    if (closeWhenEnded_) {
        closeWhenEnded_ = false;
        close();
    }
}

// Returns at once: it asks for the stop, and the controls change when the worker has really
// finished and RunEnded runs.
void TfMain::CancelRun() {
    if (worker_) channel_->RequestStop();
}

QStringList TfMain::LogLines() const {
    QStringList lines;
    for (QTextBlock block = mLog->document()->begin(); block.isValid(); block = block.next()) lines << block.text();
    // An empty document still has one empty block, which must not count as a line.
    if (lines.size() == 1 && lines.front().isEmpty()) lines.clear();
    return lines;
}

}  // namespace quill::ui
