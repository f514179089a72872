// A declaration file (section 9 or 9.1) shown read-only as the printed form's
// table, in a window of its own: the file is read by the core on the run's
// worker thread, the view only lays out what it got.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "declaration/declaration_table.h"

namespace quill::ui {

// The table as read, up to a row limit that keeps a huge file viewable.
class XmlTableData : public TTableSink {
public:
    static constexpr size_t kMaxRows = 50000;
    explicit XmlTableData(std::stop_token stop) : stop_(std::move(stop)) {}
    void Merge(const TTableMerge& area) override;
    void Row(const std::vector<TTableCell>& cells) override;

    std::vector<std::vector<std::string>> rows;
    std::vector<TTableMerge> merges;
    size_t columns = 0;
    uint64_t rowsLeftOut = 0;
    TDeclarationSummary summary;

private:
    std::stop_token stop_;
};

// Opens the read table in a non-modal window owned by `parent`.
QDialog* ShowXmlTable(QWidget* parent, const QString& path, std::shared_ptr<XmlTableData> data);

}  // namespace quill::ui
