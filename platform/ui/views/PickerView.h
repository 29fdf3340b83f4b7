#pragma once

#include "platform/ui/views/PickerViewModel.h"
#include "platform/ui/views/View.h"

#include <memory>

namespace platform::ui {

class PickerWidget;

// Outlet wrapper for a picker view (a PickerWidget in the layout): wheels of
// rows side by side, one per component, each resting with its selected row in
// the middle. The user turns a wheel with the mouse wheel, by dragging it (a
// flick carries on a little) or by clicking a row; it snaps to a row, and the
// model hears of the pick once the wheel rests.
class PickerView : public View {
public:
    static constexpr const char* kKind = "picker view";

    explicit PickerView(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);

    // Setting a model reloads the picker from it, row 0 selected everywhere.
    void SetModel(std::shared_ptr<PickerViewModel> model);
    std::shared_ptr<PickerViewModel> Model() const;

    int NumberOfComponents() const;
    int NumberOfRows(int component) const;
    // The row the component rests on (or is turning to); -1 when it has no rows.
    int SelectedRow(int component) const;
    // Turns the component to `row` without telling the model (it is not the user's pick).
    void SelectRow(int row, int component, bool animated);

    // Lines above and below the selected rows.
    bool ShowsSelectionIndicator() const;
    void SetShowsSelectionIndicator(bool shown);

private:
    PickerWidget* picker() const;
};

}  // namespace platform::ui
