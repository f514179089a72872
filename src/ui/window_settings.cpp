// Reading and writing the kept entries of the main window.
#include "ui/window_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "ui/main_window.h"

namespace quill::ui {
namespace {

constexpr const char* kGroup = "fMain";

// The kept texts: the company's codes and name, the paths, the correction
// number, the separator and the first six additional-sheet totals.
struct KeptText {
    const char* key;
    QLineEdit* TfMain::*edit;
};
constexpr KeptText kTexts[] = {
    {"eINN.Text", &TfMain::eINN},
    {"eKPP.Text", &TfMain::eKPP},
    {"eMRI.Text", &TfMain::eMRI},
    {"eName.Text", &TfMain::eName},
    {"eIFNS.Text", &TfMain::eIFNS},
    {"eExcel.Text", &TfMain::eExcel},
    {"eCorrNo.Text", &TfMain::eCorrNo},
    {"edtXML2.Text", &TfMain::edtXML2},
    {"eNumDateSFDivider.Text", &TfMain::eNumDateSFDivider},
};
constexpr int kKeptTotals = 6;  // e1 .. e6; e7 and e8 start empty every time

struct KeptCheck {
    const char* key;
    QCheckBox* TfMain::*box;
};
constexpr KeptCheck kChecks[] = {
    {"cbLastActual.Checked", &TfMain::cbLastActual},
    {"cbCurrCode.Checked", &TfMain::cbCurrCode},
    {"cbAdd.Checked", &TfMain::cbAdd},
    {"cbExtraChecks.Checked", &TfMain::cbExtraChecks},
    {"cbValidateAfterSave.Checked", &TfMain::cbValidateAfterSave},
};

std::unique_ptr<QSettings> Open(const QString& file) { return std::make_unique<QSettings>(file, QSettings::IniFormat); }

// A text is taken only when its control would hold it unchanged.
void RestoreText(QSettings& s, const QString& key, QLineEdit* edit) {
    const QVariant value = s.value(key);
    if (!value.isValid() || !value.canConvert<QString>()) return;
    const QString text = value.toString();
    if (text.size() > edit->maxLength()) return;
    edit->setText(text);
}

void RestoreCheck(QSettings& s, const QString& key, QCheckBox* box) {
    const QVariant value = s.value(key);
    if (!value.isValid()) return;
    const QString text = value.toString();
    if (text == "true" || text == "1")
        box->setChecked(true);
    else if (text == "false" || text == "0")
        box->setChecked(false);
}

}  // namespace

QString DefaultSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/quillbook/quillbook.ini";
}

void RestoreSettings(TfMain& window, const QString& file) {
    if (!QFileInfo(file).isReadable()) return;
    const auto settings = Open(file);
    if (settings->status() != QSettings::NoError) return;
    QSettings& s = *settings;
    s.beginGroup(kGroup);
    for (const KeptText& kept : kTexts) RestoreText(s, kept.key, window.*kept.edit);
    for (int i = 0; i < kKeptTotals; ++i)
        RestoreText(s, QStringLiteral("e%1.Text").arg(i + 1), window.eTotals[static_cast<size_t>(i)]);
    for (const KeptCheck& kept : kChecks) RestoreCheck(s, kept.key, window.*kept.box);
    bool ok = false;
    const int dataType = s.value("cbDataType.ItemIndex").toInt(&ok);
    if (ok && dataType >= 0 && dataType < window.cbDataType->count()) window.cbDataType->setCurrentIndex(dataType);
    // The enabled state is recomputed from the correction number after the
    // restore; it is kept only for the file's sake.
    s.endGroup();
    if (window.eNumDateSFDivider->text().isEmpty()) window.eNumDateSFDivider->setText(QStringLiteral(" "));
}

void StoreSettings(const TfMain& window, const QString& file) {
    const auto settings = Open(file);
    QSettings& s = *settings;
    s.beginGroup(kGroup);
    for (const KeptText& kept : kTexts) s.setValue(kept.key, (window.*kept.edit)->text());
    for (int i = 0; i < kKeptTotals; ++i)
        s.setValue(QStringLiteral("e%1.Text").arg(i + 1), window.eTotals[static_cast<size_t>(i)]->text());
    for (const KeptCheck& kept : kChecks) s.setValue(kept.key, (window.*kept.box)->isChecked());
    s.setValue("cbLastActual.Enabled", window.cbLastActual->isEnabled());
    s.setValue("cbDataType.ItemIndex", window.cbDataType->currentIndex());
    s.endGroup();
    s.sync();
}

}  // namespace quill::ui
