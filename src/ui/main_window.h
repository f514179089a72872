// The main window: collects the entries of a conversion, starts the
// conversion and the XML validation of the core on a worker thread, shows the
// message log and the progress, and keeps part of the entries between starts.
// It holds no rule of its own: checks, limits and texts come from the core.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/message_record.h"
#include "conversion/input_checks.h"

class QAction;
class QThread;

namespace quill::ui {

class RunChannel;

// How a run ended, beyond its log: an input check that failed, or the text of
// an error that ended it.
struct RunEnd {
    std::optional<InputCheckFailure> failure;
    std::string error;
    std::vector<MessageRecord> findings;  // of a conversion, for its report
    std::function<void()> then;           // run on the window's thread after a run without error
};

// Answers a box instead of a user: tests install one so that no modal box
// blocks them. The default shows a QMessageBox.
using PromptHook = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons)>;
// Chooses a file instead of the open or save dialog (an empty text cancels).
using OpenFileHook = std::function<QString(const QString& caption, const QString& filters, const QString& selected)>;
using SaveFileHook = OpenFileHook;

class TfMain : public QWidget {
    Q_OBJECT
public:
    // settingsFile: the INI file of the kept entries; empty for the user's
    // configuration folder (~/.config/quillbook/quillbook.ini).
    explicit TfMain(const QString& settingsFile = {}, QWidget* parent = nullptr);
    ~TfMain() override;

    void SetPromptHook(PromptHook hook) { prompt_ = std::move(hook); }
    void SetOpenFileHook(OpenFileHook hook) { openFile_ = std::move(hook); }
    void SetSaveFileHook(SaveFileHook hook) { saveFile_ = std::move(hook); }

    bool IsRunning() const { return worker_ != nullptr; }
    // The log's lines as shown (pending lines of a run included once drained).
    QStringList LogLines() const;

    // The controls, named as the window's description names them; public so
    // that tests and the benchmark drive the window as a user would.
    QTabWidget* pcMain = nullptr;
    QWidget* sheetMain = nullptr;
    QWidget* sheetLog = nullptr;
    QWidget* sheetSettings = nullptr;
    QWidget* sheetAdd = nullptr;
    QComboBox* cbDataType = nullptr;
    QRadioButton* rb1C = nullptr;
    QRadioButton* rbCust = nullptr;
    QLineEdit* eExcel = nullptr;
    QPushButton* btn1 = nullptr;
    QLineEdit* edtXML2 = nullptr;
    QToolButton* edtXML2Browse = nullptr;
    QLineEdit* eName = nullptr;
    QLineEdit* eINN = nullptr;
    QLineEdit* eKPP = nullptr;
    QLineEdit* eCorrNo = nullptr;
    QCheckBox* cbLastActual = nullptr;
    QLineEdit* eMRI = nullptr;
    QLineEdit* eIFNS = nullptr;
    QToolButton* btnConvertFromExcel = nullptr;
    QPlainTextEdit* mLog = nullptr;
    QPushButton* btnSaveReport = nullptr;
    QLineEdit* eNumDateSFDivider = nullptr;
    QCheckBox* cbCurrCode = nullptr;
    QCheckBox* cbExtraChecks = nullptr;        // warnings beyond the format
    QCheckBox* cbValidateAfterSave = nullptr;  // the saved file against its schema
    QCheckBox* cbAdd = nullptr;
    std::array<QLineEdit*, 8> eTotals{};  // e1 .. e8
    std::array<QLabel*, 8> addLabels{};   // their labels
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnCancel = nullptr;
    QAction* aConvertFromExcel = nullptr;
    QAction* aCheckXMLValid = nullptr;
    QAction* aShowXMLTable = nullptr;
    QToolButton* btnShowXMLTable = nullptr;
    bool IsShiftDown = false;

public slots:
    void aConvertFromExcelExecute();
    void aCheckXMLValidExecute();
    // Asks the running command to stop (button "Отмена", Esc).
    void CancelRun();
    // Validates the given file as F2 does after its dialog.
    void ValidateFile(const QString& fileName);
    void aShowXMLTableExecute();
    // Opens a declaration file as a read-only table in a window of its own.
    void ShowXmlFileAsTable(const QString& fileName);

signals:
    // A run (conversion or validation) has ended and its log is shown.
    void RunFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the pages (main_window_pages.cpp).
    void BuildWindow();
    QWidget* BuildMainPage();
    QWidget* BuildLogPage();
    QWidget* BuildSettingsPage();
    QWidget* BuildAddPage();
    QWidget* BuildBottomPanel();

    // Handlers of the controls.
    void FormShow();
    void FormClose();
    void btn1Click();
    void edtXML2BrowseClick();
    void cbDataTypeChange();
    void cbAddClick();
    void eCorrNoChange();
    void eCorrNoExit();
    void btnSaveReportClick();
    bool DigitsOnlyKeyPress(QKeyEvent* event);  // true: the key is discarded

    // Runs: the worker thread, the log and progress it feeds, its end.
    ConversionEntries Entries() const;
    QLineEdit* EntryEdit(EntryField field) const;  // the edit of a text entry
    void ApplyEntryLimits();
    void StartRun(std::function<void(RunChannel&, std::stop_token, RunEnd&)> work);
    void DrainRun();
    void RunEnded();
    void ShowInputFailure(const InputCheckFailure& failure);
    void ShowError(const QString& text);
    void SetRunning(bool running);

    QMessageBox::StandardButton Prompt(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    QString OpenFile(const QString& caption, const QString& filters, const QString& selected);
    QString SaveFile(const QString& caption, const QString& filters, const QString& selected);

    QString settingsFile_;
    PromptHook prompt_;
    OpenFileHook openFile_;
    SaveFileHook saveFile_;
    std::vector<QLineEdit*> digitsOnly_;   // the entries that take digits only
    std::vector<MessageRecord> findings_;  // of the conversion whose log is shown
    bool shownOnce_ = false;
    bool closeWhenEnded_ = false;
    std::shared_ptr<RunChannel> channel_;
    std::shared_ptr<RunEnd> runEnd_;
    QThread* worker_ = nullptr;
    QAction* aCancel_ = nullptr;
    QTimer drainTimer_;
};

}  // namespace quill::ui
