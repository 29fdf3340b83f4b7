/*
 * Passes each call on to the PickerWidget behind this wrapper and keeps no state of its own. The
 * widget is looked up again on every call; when there is none, setters do nothing and getters
 * return null, 0, −1 or false.
 */
#include "platform/ui/views/PickerView.h"

#include "platform/ui/views/PickerWidget.h"

namespace platform::ui {

bool PickerView::Accepts(const QMetaObject& meta) { return meta.inherits(&PickerWidget::staticMetaObject); }

// The cast gives null both for a missing widget and for one of another class.
PickerWidget* PickerView::picker() const { return qobject_cast<PickerWidget*>(widget_.data()); }

void PickerView::SetModel(std::shared_ptr<PickerViewModel> model) {
    if (auto* p = picker()) p->SetModel(std::move(model));
}

std::shared_ptr<PickerViewModel> PickerView::Model() const { return picker() ? picker()->Model() : nullptr; }

int PickerView::NumberOfComponents() const { return picker() ? picker()->ComponentCount() : 0; }

int PickerView::NumberOfRows(int component) const { return picker() ? picker()->RowCount(component) : 0; }

int PickerView::SelectedRow(int component) const { return picker() ? picker()->SelectedRow(component) : -1; }

void PickerView::SelectRow(int row, int component, bool animated) {
    if (auto* p = picker()) p->SelectRow(row, component, animated);
}

bool PickerView::ShowsSelectionIndicator() const { return picker() && picker()->ShowsSelectionIndicator(); }

void PickerView::SetShowsSelectionIndicator(bool shown) {
    if (auto* p = picker()) p->SetShowsSelectionIndicator(shown);
}

}  // namespace platform::ui
