// Building the main window's pages, controls and bottom panel, with their
// captions, labels, hints and start states.
#include <QAction>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/version.h"
#include "ui/app_icon.h"
#include "ui/main_window.h"

namespace quill::ui {
namespace {

// The parent owns the edit, so the window's member pointers must not be deleted. The object name
// lets findChild find the control.
QLineEdit* NewEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// With a buddy set, a single & in the text marks a shortcut key that moves the focus to that
// control; a literal one has to be written as &&.
QLabel* NewLabel(const QString& text, QWidget* parent, QWidget* buddy = nullptr) {
    auto* label = new QLabel(text, parent);
    if (buddy) label->setBuddy(buddy);
    return label;
}

}  // namespace

// Runs once, from the constructor. The actions are made before the pages, because BuildMainPage
// puts two of them on tool buttons and reads the tooltip of the third; a null pointer there would
// crash.
void TfMain::BuildWindow() {
    aConvertFromExcel = new QAction(ConvertIcon(), QStringLiteral("Сформировать XML  "), this);
    aConvertFromExcel->setObjectName("aConvertFromExcel");
    aConvertFromExcel->setToolTip(QStringLiteral("Сформировать из файла Excel"));
    aConvertFromExcel->setStatusTip(aConvertFromExcel->toolTip());
    connect(aConvertFromExcel, &QAction::triggered, this, &TfMain::aConvertFromExcelExecute);

    aCheckXMLValid = new QAction(QStringLiteral("Проверить XML"), this);
    aCheckXMLValid->setObjectName("aCheckXMLValid");
    aCheckXMLValid->setToolTip(QStringLiteral("Проверка XML-файла на соответствие XML-схеме"));
    aCheckXMLValid->setShortcut(QKeySequence(Qt::Key_F2));
    aCheckXMLValid->setShortcutContext(Qt::WindowShortcut);
    connect(aCheckXMLValid, &QAction::triggered, this, &TfMain::aCheckXMLValidExecute);
    // This action sits on no button, and a shortcut works through a widget that holds its action.
    // Without this line F2 would do nothing.
    addAction(aCheckXMLValid);

    aShowXMLTable =
        new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Таблица из XML"), this);
    aShowXMLTable->setObjectName("aShowXMLTable");
    aShowXMLTable->setToolTip(QStringLiteral("Открыть XML-файл книги продаж как таблицу (только просмотр)"));
    aShowXMLTable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(aShowXMLTable, &QAction::triggered, this, &TfMain::aShowXMLTableExecute);
    // The action also sits on a button of the first page, but that button is hidden while another
    // tab is in front. Adding it to the window keeps Ctrl+O working there too.
    addAction(aShowXMLTable);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName("pcMain");
    pcMain->setDocumentMode(false);
    // The pages are made without a parent; addTab below hands them to the tab widget, which then
    // owns them.
    sheetMain = BuildMainPage();
    sheetLog = BuildLogPage();
    sheetSettings = BuildSettingsPage();
    sheetAdd = BuildAddPage();
    pcMain->addTab(sheetMain, QStringLiteral(" Формирование книги продаж в XML "));
    pcMain->addTab(sheetLog, QStringLiteral(" Сообщения проверки "));
    pcMain->addTab(sheetSettings, QStringLiteral(" Настройки "));
    pcMain->addTab(sheetAdd, QStringLiteral("Доп.лист"));
    // Has to follow addTab, since indexOf gives -1 for a page not yet added. Hidden matches the
    // start index 0 of cbDataType; FormShow sets it again from the restored choice.
    pcMain->setTabVisible(pcMain->indexOf(sheetAdd), false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    // The stretch of 1 gives spare height to the tabs, while the bottom panel keeps its own.
    layout->addWidget(pcMain, 1);
    layout->addWidget(BuildBottomPanel());
}

// Builds from top to bottom in the order the user fills it in. Several signals are connected only
// after the start value is set, because their handlers use controls that do not exist until later.
QWidget* TfMain::BuildMainPage() {
    auto* page = new QWidget;
    page->setObjectName("sheetMain");
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(8);

    // Tool bar with the one convert button.
    auto* tlb1 = new QToolBar(page);
    tlb1->setObjectName("tlb1");
    tlb1->setIconSize(QSize(24, 24));
    tlb1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnConvertFromExcel = new QToolButton(tlb1);
    btnConvertFromExcel->setObjectName("btnConvertFromExcel");
    // The button takes its text, icon, tooltip and enabled state from the action, so SetRunning
    // needs to switch the action alone.
    btnConvertFromExcel->setDefaultAction(aConvertFromExcel);
    btnConvertFromExcel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnConvertFromExcel->setAutoRaise(false);
    QFont bold = btnConvertFromExcel->font();
    bold.setBold(true);
    btnConvertFromExcel->setFont(bold);
    // The action's triggered signal does not tell which keys were held, so the window watches the
    // mouse release on this button to set IsShiftDown.
    btnConvertFromExcel->installEventFilter(this);
    tlb1->addWidget(btnConvertFromExcel);
    btnShowXMLTable = new QToolButton(tlb1);
    btnShowXMLTable->setObjectName("btnShowXMLTable");
    btnShowXMLTable->setDefaultAction(aShowXMLTable);
    btnShowXMLTable->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlb1->addWidget(btnShowXMLTable);
    auto* spacer = new QWidget(tlb1);
    // A tool bar has no stretch of its own; this empty widget takes the free width and pushes the
    // hint to the right edge.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tlb1->addWidget(spacer);
    // The validation has no button of its own: say how to reach it.
    auto* f2Hint = new QLabel(QStringLiteral("F2 — проверка XML-файла по схеме"), tlb1);
    f2Hint->setObjectName("f2Hint");
    f2Hint->setToolTip(aCheckXMLValid->toolTip());
    QPalette muted = f2Hint->palette();
    // Takes the muted color from the current palette instead of a fixed gray, so that the hint
    // stays readable in a dark theme as well.
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    f2Hint->setPalette(muted);
    tlb1->addWidget(f2Hint);
    layout->addWidget(tlb1);

    // What is converted and how the book is laid out.
    auto* kindRow = new QHBoxLayout;
    cbDataType = new QComboBox(page);
    cbDataType->setObjectName("cbDataType");
    // The positions carry meaning: Entries passes the index on as dataType, and index 1 shows the
    // additional sheet's tab. Changing their order changes what is converted.
    cbDataType->addItems({QStringLiteral(" Книга продаж"), QStringLiteral(" Доп.лист книги продаж")});
    cbDataType->setCurrentIndex(0);
    // Connected after the items are added, because adding the first one already moves the index
    // from -1 to 0. The handler would then look for sheetAdd, which is still null here.
    connect(cbDataType, &QComboBox::currentIndexChanged, this, [this] { cbDataTypeChange(); });
    auto* kindLabel = NewLabel(QStringLiteral("Конвертируемые данные:"), page, cbDataType);
    auto* kindColumn = new QVBoxLayout;
    kindColumn->addWidget(kindLabel);
    kindColumn->addWidget(cbDataType);
    kindColumn->addStretch();
    kindRow->addLayout(kindColumn, 1);

    auto* formatGroup = new QGroupBox(QStringLiteral(" Формат данных: "), page);
    // Both buttons have the group box as their parent, which is what makes them exclude each
    // other. One is checked from the start, so there is a choice at any time.
    rb1C = new QRadioButton(QStringLiteral(" 1С: ИНН/КПП"), formatGroup);
    rb1C->setObjectName("rb1C");
    rb1C->setToolTip(QStringLiteral("ИНН/КПП указаны в одном столбце через слэш"));
    rb1C->setChecked(true);
    rbCust = new QRadioButton(QStringLiteral(" Общий"), formatGroup);
    rbCust->setObjectName("rbCust");
    rbCust->setToolTip(QStringLiteral("ИНН и КПП в разных столбцах"));
    auto* formatLayout = new QHBoxLayout(formatGroup);
    formatLayout->addWidget(rb1C);
    formatLayout->addWidget(rbCust);
    formatLayout->addStretch();
    kindRow->addWidget(formatGroup, 1);
    layout->addLayout(kindRow);

    // Source workbook and target folder.
    eExcel = NewEdit(page, "eExcel");
    btn1 = new QPushButton(QStringLiteral("..."), page);
    btn1->setObjectName("btn1");
    btn1->setToolTip(QStringLiteral("Выбрать файл-источник"));
    // The same width as the folder button below, so the two edits end at the same place.
    btn1->setFixedWidth(32);
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    layout->addWidget(NewLabel(QStringLiteral("Файл-источник в формате MS Excel:"), page, eExcel));
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(eExcel);
    sourceRow->addWidget(btn1);
    layout->addLayout(sourceRow);

    edtXML2 = NewEdit(page, "edtXML2");
    edtXML2Browse = new QToolButton(page);
    edtXML2Browse->setObjectName("edtXML2Browse");
    edtXML2Browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    edtXML2Browse->setToolTip(QStringLiteral("Выбрать каталог"));
    edtXML2Browse->setFixedWidth(32);
    connect(edtXML2Browse, &QToolButton::clicked, this, [this] { edtXML2BrowseClick(); });
    layout->addWidget(NewLabel(QStringLiteral("Каталог назначения файла в формате XML:"), page, edtXML2));
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(edtXML2);
    targetRow->addWidget(edtXML2Browse);
    layout->addLayout(targetRow);

    // The reporting company.
    auto* companyGroup = new QGroupBox(QStringLiteral(" Данные предоставляющей отчетность компании "), page);
    auto* companyLayout = new QGridLayout(companyGroup);
    eName = NewEdit(companyGroup, "eName");
    eINN = NewEdit(companyGroup, "eINN");
    eKPP = NewEdit(companyGroup, "eKPP");
    companyLayout->addWidget(NewLabel(QStringLiteral("Название организации:"), companyGroup, eName), 0, 0);
    // Starts in column 1 and spans three columns, so that the name reaches the right edge of the
    // КПП field in the row below.
    companyLayout->addWidget(eName, 0, 1, 1, 3);
    companyLayout->addWidget(NewLabel(QStringLiteral("ИНН:"), companyGroup, eINN), 1, 0);
    companyLayout->addWidget(eINN, 1, 1);
    companyLayout->addWidget(NewLabel(QStringLiteral("КПП:"), companyGroup, eKPP), 1, 2, Qt::AlignRight);
    companyLayout->addWidget(eKPP, 1, 3);
    // Columns 1 and 3 hold the edits and share the spare width equally; the label columns keep the
    // width of their texts.
    companyLayout->setColumnStretch(1, 1);
    companyLayout->setColumnStretch(3, 1);
    layout->addWidget(companyGroup);

    // Correction and tax-office codes.
    auto* moreGroup = new QGroupBox(QStringLiteral(" Дополнительно "), page);
    auto* moreLayout = new QGridLayout(moreGroup);
    eCorrNo = NewEdit(moreGroup, "eCorrNo");
    eCorrNo->setText(QStringLiteral("0"));
    // Needed to see the field lose the focus. If ApplyEntryLimits installs the window again for
    // digits, Qt keeps a single entry for it, so an event does not arrive twice.
    eCorrNo->installEventFilter(this);
    // Connected after the "0" is set: the handler uses cbLastActual, which is created on the next
    // line and would still be null.
    connect(eCorrNo, &QLineEdit::textChanged, this, [this] { eCorrNoChange(); });
    cbLastActual = new QCheckBox(QStringLiteral(" Ранее переданные сведения актуальны"), moreGroup);
    cbLastActual->setObjectName("cbLastActual");
    // Matches the correction number 0 set above; eCorrNoChange enables the box for a number above
    // 0.
    cbLastActual->setEnabled(false);
    eMRI = NewEdit(moreGroup, "eMRI");
    eIFNS = NewEdit(moreGroup, "eIFNS");
    moreLayout->addWidget(NewLabel(QStringLiteral("Номер корректировки:"), moreGroup, eCorrNo), 0, 0);
    moreLayout->addWidget(eCorrNo, 0, 1);
    moreLayout->addWidget(cbLastActual, 0, 2, 1, 2);
    moreLayout->addWidget(NewLabel(QStringLiteral("Код МРИ:"), moreGroup, eMRI), 1, 0);
    moreLayout->addWidget(eMRI, 1, 1);
    moreLayout->addWidget(NewLabel(QStringLiteral("Код ИФНС:"), moreGroup, eIFNS), 1, 2, Qt::AlignRight);
    moreLayout->addWidget(eIFNS, 1, 3);
    moreLayout->setColumnStretch(1, 1);
    moreLayout->setColumnStretch(3, 1);
    layout->addWidget(moreGroup);
    layout->addStretch();
    return page;
}

QWidget* TfMain::BuildLogPage() {
    auto* page = new QWidget;
    page->setObjectName("sheetLog");
    auto* layout = new QVBoxLayout(page);
    mLog = new QPlainTextEdit(page);
    mLog->setObjectName("mLog");
    // Keeps the user from editing. DrainRun's appends and its text cursor still work, since
    // read-only does not apply to changes made by code.
    mLog->setReadOnly(true);
    mLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With the bar shown from the start, the text width does not change when the log outgrows the
    // view, so the wrapped lines need not be laid out again at that moment.
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Otherwise the document would record each change for undo, which costs memory in a long log
    // that nobody can edit anyway.
    mLog->setUndoRedoEnabled(false);
    layout->addWidget(mLog);
    btnSaveReport = new QPushButton(QStringLiteral("Сохранить отчёт…"), page);
    btnSaveReport->setObjectName("btnSaveReport");
    btnSaveReport->setToolTip(QStringLiteral(
        "Сохранить сообщения последнего формирования с листом, ячейкой и графой каждого (CSV или книга Excel)"));
    // RunEnded enables the button when the last run left findings, and SetRunning disables it
    // again at the next start.
    btnSaveReport->setEnabled(false);
    connect(btnSaveReport, &QPushButton::clicked, this, [this] { btnSaveReportClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSaveReport);
    layout->addLayout(buttons);
    return page;
}

QWidget* TfMain::BuildSettingsPage() {
    auto* page = new QWidget;
    page->setObjectName("sheetSettings");
    auto* layout = new QVBoxLayout(page);
    eNumDateSFDivider = NewEdit(page, "eNumDateSFDivider");
    // The start value, set before FormShow restores the settings. Entries passes the text on
    // exactly as typed, without trimming blanks.
    eNumDateSFDivider->setText(QStringLiteral("от"));
    auto* label = NewLabel(QStringLiteral("Разделитель номера и даты счет-фактуры, документа (для общего формата):"),
                           page, eNumDateSFDivider);
    // On a single line this long text would widen the page, and with it the size hint from which
    // FormShow fixes the window's size. The labels of the additional sheet wrap for the same
    // reason.
    label->setWordWrap(true);
    eNumDateSFDivider->setMaximumWidth(240);
    layout->addWidget(label);
    layout->addWidget(eNumDateSFDivider);
    cbCurrCode = new QCheckBox(QStringLiteral(" Поле код валюты содержит не только код"), page);
    cbCurrCode->setObjectName("cbCurrCode");
    cbCurrCode->setToolTip(
        QStringLiteral("Установите этот флаг, если в графе Наименование и код валюты помимо кода "
                       "валюты есть, например, наименование"));
    layout->addSpacing(8);
    layout->addWidget(cbCurrCode);
    cbExtraChecks = new QCheckBox(QStringLiteral(" Дополнительные проверки"), page);
    cbExtraChecks->setObjectName("cbExtraChecks");
    cbExtraChecks->setToolTip(QStringLiteral(
        "Предупреждения, которые не мешают сохранению и не меняют файл: контрольные цифры ИНН и шаблон КПП "
        "покупателей и посредников, НДС против стоимости по ставке, строка \"Всего\" книги против итогов"));
    // On from the start, like the check after saving below, so both apply when no settings can be
    // read.
    cbExtraChecks->setChecked(true);
    layout->addWidget(cbExtraChecks);
    cbValidateAfterSave = new QCheckBox(QStringLiteral(" Проверять сохраненный XML-файл по XSD-схеме"), page);
    cbValidateAfterSave->setObjectName("cbValidateAfterSave");
    cbValidateAfterSave->setChecked(true);
    layout->addWidget(cbValidateAfterSave);
    layout->addStretch();
    return page;
}

QWidget* TfMain::BuildAddPage() {
    // Runs parallel to kLabels and eTotals by index: the first edit, "e1", goes with "Label10".
    // The numbers are out of sequence, so sorting this list would give the labels wrong names.
    static const char* const kLabelNames[8] = {"Label10", "Label4", "Label5",  "Label6",
                                               "Label7",  "Label8", "Label11", "Label9"};
    // The order must match AdditionalTotalField(i), as Entries copies eTotals[i] to
    // additionalTotals[i]. Indexes 0 to 3 are sales at 20, 18, 10 and 0%, 4 to 6 the tax at 20, 18
    // and 10%, and 7 the exempt sales. Swapping two texts would make the user type an amount into
    // the wrong total.
    static const char* const kLabels[8] = {
        "Итоговая стоимость продаж по книге продаж (без налога) в рублях и копейках, по ставке 20%",
        "Итоговая стоимость продаж по книге продаж (без налога) в рублях и копейках, по ставке 18%",
        "Итоговая стоимость продаж по книге продаж (без налога) в рублях и копейках, по ставке 10%",
        "Итоговая стоимость продаж по книге продаж (без налога) в рублях и копейках, по ставке 0%",
        "Итоговая сумма налога по книге продаж в рублях и копейках, по ставке 20%",
        "Итоговая сумма налога по книге продаж в рублях и копейках, по ставке 18%",
        "Итоговая сумма налога по книге продаж в рублях и копейках, по ставке 10%",
        "Итоговая стоимость продаж, освобождаемых от налога, по книге продаж в рублях и копейках",
    };
    auto* page = new QWidget;
    page->setObjectName("sheetAdd");
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(2);
    cbAdd = new QCheckBox(QStringLiteral(" Учитывать данные книги продаж в дополнительном листе:"), page);
    cbAdd->setObjectName("cbAdd");
    // clicked comes from the user and not from setChecked, so code that ticks the box has to call
    // cbAddClick itself, as FormShow does after restoring.
    connect(cbAdd, &QCheckBox::clicked, this, [this] { cbAddClick(); });
    layout->addWidget(cbAdd);
    layout->addSpacing(6);
    for (size_t i = 0; i < eTotals.size(); ++i) {
        // Gives "e1" for i = 0 up to "e8" for i = 7. The temporary string lives until the end of
        // the statement, and setObjectName keeps a copy.
        eTotals[i] = NewEdit(page, ("e" + std::to_string(i + 1)).c_str());
        addLabels[i] = NewLabel(QString::fromUtf8(kLabels[i]), page, eTotals[i]);
        addLabels[i]->setObjectName(kLabelNames[i]);
        addLabels[i]->setWordWrap(true);
        // Fits the box above, which starts without a tick; cbAddClick later switches edit and
        // label together.
        eTotals[i]->setEnabled(false);
        addLabels[i]->setEnabled(false);
        layout->addWidget(addLabels[i]);
        layout->addWidget(eTotals[i]);
        layout->addSpacing(4);
    }
    layout->addStretch();
    return page;
}

// Lies outside the tabs, so that progress and the cancel button stay in view whichever page is
// open.
QWidget* TfMain::BuildBottomPanel() {
    auto* pnl2 = new QFrame(this);
    pnl2->setObjectName("pnl2");
    pnl2->setFrameShape(QFrame::StyledPanel);
    pnl2->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(pnl2);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);

    auto* progressRow = new QHBoxLayout;
    pbProgress = new QProgressBar(pnl2);
    pbProgress->setObjectName("pbProgress");
    // Ten steps to a percent make the bar move smoothly. DrainRun scales to this same 1000, so the
    // two must be changed together.
    pbProgress->setRange(0, 1000);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(true);
    // An empty format shows no text while idle, although text is switched on; DrainRun puts in the
    // phase and its percentage during a run.
    pbProgress->setFormat(QString());
    btnCancel = new QPushButton(QStringLiteral("Отмена"), pnl2);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setToolTip(QStringLiteral("Прервать выполнение (Esc)"));
    btnCancel->setEnabled(false);
    // The button and the Esc action lead to the same slot, and SetRunning enables and disables
    // them together.
    connect(btnCancel, &QPushButton::clicked, this, &TfMain::CancelRun);
    progressRow->addWidget(pbProgress, 1);
    progressRow->addWidget(btnCancel);
    layout->addLayout(progressRow);

    // In place of the maker's advertising: the program's name and version.
    auto* aboutRow = new QHBoxLayout;
    auto* img1 = new QLabel(pnl2);
    img1->setObjectName("img1");
    img1->setPixmap(AppIcon().pixmap(40, 40));
    // The tags make the label show rich text, where ordinary blanks in a row shrink to one; hence
    // the &nbsp; for the gap.
    auto* l1 = new QLabel(QStringLiteral("<b>Quillbook</b>&nbsp;&nbsp;версия %1").arg(ProgramVersionText()), pnl2);
    l1->setObjectName("l1");
    // The format written serves declarations up to 2024: say so where the
    // user works, not only in the help.
    auto* Label1 = new QLabel(
        QStringLiteral("Разделы 9 и 9.1 декларации по НДС, формат 5.08: для налоговых периодов по 2024 год"), pnl2);
    Label1->setObjectName("Label1");
    Label1->setToolTip(QStringLiteral("Декларации за налоговые периоды начиная с 2025 года представляются в более "
                                      "новом формате, который Quillbook пока не формирует."));
    QPalette muted = Label1->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    Label1->setPalette(muted);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(l1);
    texts->addWidget(Label1);
    aboutRow->addWidget(img1);
    // The stretch gives the free width to the texts, so the icon stays at its 40 pixels on the
    // left.
    aboutRow->addLayout(texts, 1);
    layout->addLayout(aboutRow);
    return pnl2;
}

}  // namespace quill::ui
