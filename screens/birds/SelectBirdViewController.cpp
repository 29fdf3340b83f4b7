/*
 * Lets the user pick a bird name from a wheel and hands it to the caller on OK. Selection carries
 * the result: SetSelectedBird presets it, the model's picks overwrite it through OnValueChanged,
 * and btnOKAction passes it on. The preset has to be made before the screen appears, because that
 * is when ViewDidAppear turns the wheel to it.
 */
#include "screens/birds/SelectBirdViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/BirdDatabase.h"
#include "core/support/Logger.h"

#include <algorithm>

namespace screens {

using platform::ui::Action;
using platform::ui::Outlet;

SelectBirdViewController::SelectBirdViewController() {
    // Every entry is a catalogue bird's name, so an opener can look the pick up.
    for (const auto& name : core::BirdDatabase::Instance().Collection.GetNames())
        Rows.push_back(name.value_or(std::string()));
}

SelectBirdViewController::~SelectBirdViewController() { ReleaseDesignerOutlets(); }

// With no rows at all, Selection keeps whatever it held.
void SelectBirdViewController::SetSelectedBird(const std::optional<std::string>& name) {
    if (name && std::find(Rows.begin(), Rows.end(), *name) != Rows.end())
        Selection = name;
    else if (!Rows.empty())
        Selection = Rows.front();
}

// Held in a QPointer, which turns null if the caller is destroyed first; OK then logs instead of
// calling it.
void SelectBirdViewController::SetCaller(CallBackUIViewController* caller) { caller_ = caller; }

void SelectBirdViewController::ViewWillAppear(bool animated) {
    ViewController::ViewWillAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
    pickerBirdList->SetShowsSelectionIndicator(true);
}

void SelectBirdViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    // Each appearance builds a new model from Rows, so the handler is subscribed once per model
    // and does not pile up.
    Model = std::make_shared<PickerModel>(Rows);
    Model->AddValueChanged([this](PickerModel& sender, const PickerChangedEventArgs& args) {
        OnValueChanged(sender, args);
    });
    pickerBirdList->SetModel(Model);
    if (Rows.empty()) return;

    // Showing the preset is not the user's pick: the selection stays as preset.
    const auto found = Selection ? std::find(Rows.begin(), Rows.end(), *Selection) : Rows.end();
    // With rows A, B and C and a preset of B, this gives row 1; no preset, or one that is not
    // listed, gives row 0.
    const int row = found == Rows.end() ? 0 : static_cast<int>(found - Rows.begin());
    pickerBirdList->SelectRow(row, 0, true);
    Model->SetSelectedRow(row);
}

void SelectBirdViewController::ViewWillDisappear(bool animated) { ViewController::ViewWillDisappear(animated); }

void SelectBirdViewController::OnValueChanged(PickerModel&, const PickerChangedEventArgs& args) {
    Selection = args.SelectedValue;
}

void SelectBirdViewController::btnOKAction(QObject*) {
    if (caller_)
        caller_->SetCallBackValue(Selection);
    else
        core::Logger::Log(kNoCallerLog);
    DismissViewController(true);
}

// Closes without calling the caller, so a changed Selection is simply dropped.
void SelectBirdViewController::bntCancelAction(QObject*) { DismissViewController(true); }

void SelectBirdViewController::ReleaseDesignerOutlets() { pickerBirdList.reset(); }

std::vector<platform::ui::OutletBinding> SelectBirdViewController::OutletTable() {
    return {Outlet("pickerBirdList", &SelectBirdViewController::pickerBirdList)};
}

std::vector<platform::ui::ActionBinding> SelectBirdViewController::ActionTable() {
    using Self = SelectBirdViewController;
    return {
        Action("btnOKAction", &Self::btnOKAction),
        Action("bntCancelAction", &Self::bntCancelAction),
    };
}

}  // namespace screens
