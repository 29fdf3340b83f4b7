/*
 * Passes calls on to the TableWidget behind the outlet, which holds the rows, cells and selection.
 * The widget is looked up anew for each call. When there is none, queries answer with 0, null or
 * no value, and commands do nothing.
 */
#include "platform/ui/views/TableView.h"

#include "platform/ui/views/TableWidget.h"

#include <cmath>

namespace platform::ui {

// Classes derived from TableWidget are accepted too.
bool TableView::Accepts(const QMetaObject& meta) { return meta.inherits(&TableWidget::staticMetaObject); }

TableWidget* TableView::table() const { return qobject_cast<TableWidget*>(widget_.data()); }

void TableView::SetSource(std::shared_ptr<TableViewSource> source) {
    if (auto* t = table()) t->SetSource(std::move(source));
}

std::shared_ptr<TableViewSource> TableView::Source() const { return table() ? table()->Source() : nullptr; }

void TableView::ReloadData() {
    if (auto* t = table()) t->ReloadData();
}

// Null here means that there is no table widget, so a source that can outlive it has to check the
// result.
TableViewCell* TableView::DequeueReusableCell(const std::string& identifier) {
    auto* t = table();
    return t ? t->DequeueReusableCell(identifier) : nullptr;
}

int TableView::NumberOfSections() const { return table() ? table()->NumberOfSections() : 0; }

int TableView::NumberOfRows(int section) const { return table() ? table()->NumberOfRows(section) : 0; }

TableViewCell* TableView::CellForRow(const IndexPath& indexPath) const {
    return table() ? table()->CellForRow(indexPath) : nullptr;
}

// No value can mean either no selected row or no table.
std::optional<IndexPath> TableView::IndexPathForSelectedRow() const {
    return table() ? table()->SelectedRow() : std::nullopt;
}

void TableView::SelectRow(const IndexPath& indexPath) {
    if (auto* t = table()) t->SelectRow(indexPath);
}

void TableView::DeselectRow(const IndexPath& indexPath) {
    if (auto* t = table()) t->DeselectRow(indexPath);
}

void TableView::DeleteRows(const std::vector<IndexPath>& indexPaths) {
    if (auto* t = table()) t->DeleteRows(indexPaths);
}

void TableView::ScrollToTop() {
    if (auto* t = table()) t->ScrollToTop();
}

double TableView::RowHeight() const { return table() ? table()->RowHeight() : 0; }

void TableView::SetRowHeight(double height) {
    // The table takes whole numbers only, so 44.5 is passed on as 45 and the fraction is lost.
    if (auto* t = table()) t->SetRowHeight(static_cast<int>(std::lround(height)));
}

}  // namespace platform::ui
