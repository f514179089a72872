// The declaration table's window: a read-only table view over the rows read.
#include "ui/xml_table_view.h"

#include <QAbstractTableModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "common/run_context.h"

namespace quill::ui {
namespace {

// Collects table rows and merged areas from a reader, then shows them in a dialog through a model
// that reads the shared data in place. The reader fills XmlTableData through Row and Merge, and
// ShowXmlTable builds the label, view and spans from the result. The model sends no change
// signals, so the data must be complete before the dialog is opened.
class XmlTableModel : public QAbstractTableModel {
public:
    explicit XmlTableModel(std::shared_ptr<XmlTableData> data, QObject* parent)
        : QAbstractTableModel(parent), data_(std::move(data)) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(data_->rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(data_->columns);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        const auto& row = data_->rows[static_cast<size_t>(index.row())];
        const auto column = static_cast<size_t>(index.column());
        // Rows may differ in length while the column count is that of the widest, so cells past a
        // row's end are shown empty.
        return column < row.size() ? QString::fromStdString(row[column]) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Vertical) return section + 1;
        // Spreadsheet column letters: A … Z, AA …
        QString name;
        // Letters come out last first, in base 26 without a zero digit, hence the n - 1. Section
        // 27 starts with n = 28, giving B, then n = 1, giving A: "AB".
        for (int n = section + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar('A' + (n - 1) % 26));
        return name;
    }

private:
    std::shared_ptr<XmlTableData> data_;
};

}  // namespace

void XmlTableData::Merge(const TTableMerge& area) {
    // Rows count from 0, so an area starting at row 49999 is kept and one starting at 50000, which
    // has no stored row, is dropped.
    if (area.FirstRow < kMaxRows) merges.push_back(area);
}

void XmlTableData::Row(const std::vector<TTableCell>& cells) {
    // Checked for each row, including those past the limit, so a stop request also ends the
    // reading of a long file by an exception.
    ThrowIfStopRequested(stop_);
    // Done before the limit check, so a row that is left out can still widen the table.
    columns = std::max(columns, cells.size());
    if (rows.size() >= kMaxRows) {
        ++rowsLeftOut;
        return;
    }
    std::vector<std::string> texts;
    texts.reserve(cells.size());
    for (const TTableCell& cell : cells) texts.push_back(cell.Text);
    rows.push_back(std::move(texts));
}

QDialog* ShowXmlTable(QWidget* parent, const QString& path, std::shared_ptr<XmlTableData> data) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("xmlTable");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" — таблица (только просмотр)"));
    auto* layout = new QVBoxLayout(dialog);
    const TDeclarationSummary& summary = data->summary;
    QString about = QStringLiteral("Раздел %1, формат %2, строк книги: %3")
                        .arg(summary.Section == 91 ? "9.1" : "9")
                        .arg(QString::fromStdString(summary.Version))
                        .arg(summary.Lines);
    if (data->rowsLeftOut > 0)
        about += QStringLiteral(". Показаны первые %1 строк таблицы, не показано: %2")
                     .arg(data->rows.size())
                     .arg(data->rowsLeftOut);
    layout->addWidget(new QLabel(about, dialog));
    auto* view = new QTableView(dialog);
    view->setObjectName("xmlTableView");
    // The view owns the model and the dialog owns the view, so closing the dialog releases the
    // model's share of the data.
    view->setModel(new XmlTableModel(data, view));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setDefaultSectionSize(110);
    // Merge bounds include both ends, while a span takes counts: rows 2 to 4 give 4 - 2 + 1 = 3.
    for (const TTableMerge& m : data->merges)
        view->setSpan(static_cast<int>(m.FirstRow), m.FirstColumn, static_cast<int>(m.LastRow - m.FirstRow + 1),
                      m.LastColumn - m.FirstColumn + 1);
    layout->addWidget(view);
    dialog->resize(900, 560);
    dialog->show();
    return dialog;
}

}  // namespace quill::ui
