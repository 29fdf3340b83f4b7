#pragma once

#include <memory>
#include <string>

class QWidget;

namespace platform::ui {

class PickerView;

// The components and rows of a picker view, and the user's picks. Called on
// the main thread; an exception is logged and the picker carries on without
// that answer.
class PickerViewModel {
public:
    static constexpr double kDefaultRowHeight = 32;

    virtual ~PickerViewModel() = default;

    virtual int GetComponentCount(PickerView& /*picker*/) { return 1; }
    virtual int GetRowsInComponent(PickerView& picker, int component) = 0;
    // The text a row shows when the model gives no view for it.
    virtual std::string GetTitle(PickerView& /*picker*/, int /*row*/, int /*component*/) { return {}; }
    // A view for the row (see Label::Create), or none to show the title. The
    // picker owns it while the row is on screen, gives it the component's
    // width and centres it in the row; it asks again when the row comes back.
    virtual std::unique_ptr<QWidget> GetView(PickerView& /*picker*/, int /*row*/, int /*component*/) { return nullptr; }
    virtual double GetRowHeight(PickerView& /*picker*/, int /*component*/) { return kDefaultRowHeight; }

    // The user turned the component to `row` and it came to rest there. Not
    // called for PickerView::SelectRow, nor when the user leaves it on the row
    // it showed before.
    virtual void Selected(PickerView& /*picker*/, int /*row*/, int /*component*/) {}
};

}  // namespace platform::ui
