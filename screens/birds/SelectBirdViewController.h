#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/PickerView.h"
#include "platform/ui/ViewController.h"
#include "screens/CallBackUIViewController.h"
#include "screens/birds/PickerModel.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screens {

// The bird chooser: the catalogue's birds on a spinning picker. The opener
// makes a new one, presets it with SetSelectedBird, names itself as Caller and
// presents it; OK hands the picked name to the caller's CallBackValue.
class SelectBirdViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "SelectBirdViewController";
    static constexpr const char* kScreenName = "Bird chooser";
    static constexpr const char* kNoCallerLog = "Bird chooser: nobody to hand the bird to";

    // Rows are the catalogue's birds, in catalogue order.
    SelectBirdViewController();
    ~SelectBirdViewController() override;

    // Presets the selection: the name itself when it is one of the rows,
    // otherwise the first row (what the picker opens on).
    void SetSelectedBird(const std::optional<std::string>& name);
    void SetCaller(CallBackUIViewController* caller);

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;

    // Actions.
    void btnOKAction(QObject* sender);
    void bntCancelAction(QObject* sender);

    void OnValueChanged(PickerModel& sender, const PickerChangedEventArgs& args);

    std::vector<std::string> Rows;
    // What OK hands back.
    std::optional<std::string> Selection;
    std::shared_ptr<PickerModel> Model;

    // Outlet, wired by the storyboard when the view loads.
    std::unique_ptr<platform::ui::PickerView> pickerBirdList;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();
    static std::vector<platform::ui::ActionBinding> ActionTable();

private:
    QPointer<CallBackUIViewController> caller_;
};

}  // namespace screens
