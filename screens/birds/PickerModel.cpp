/*
 * Serves a one-column picker from a fixed list of texts and passes the user's picks to
 * subscribers. The subscriber list is never changed in place: adding or removing builds a copy and
 * swaps it in, so Selected can walk the list it fetched while others change the subscription.
 */
#include "screens/birds/PickerModel.h"

#include "platform/ui/views/Label.h"
#include "platform/ui/views/PickerView.h"

#include <QWidget>

namespace screens {

PickerModel::PickerModel(std::vector<std::string> items) : items_(std::move(items)) {}

PickerModel::Subscription PickerModel::AddValueChanged(Handler handler) {
    // Numbers start at 1 and are not handed out again on removal; the counter is atomic, so it
    // needs no lock.
    const Subscription id = nextSubscription_++;
    const std::lock_guard lock(listenersMutex_);
    auto grown = std::make_shared<Listeners>(*listeners_);
    grown->push_back({id, std::move(handler)});
    listeners_ = std::move(grown);
    return id;
}

void PickerModel::RemoveValueChanged(Subscription subscription) {
    const std::lock_guard lock(listenersMutex_);
    auto shrunk = std::make_shared<Listeners>(*listeners_);
    // An unknown number matches nothing and leaves the same handlers in place.
    std::erase_if(*shrunk, [&](const Listener& listener) { return listener.id == subscription; });
    listeners_ = std::move(shrunk);
}

bool PickerModel::HasValueChangedHandlers() const { return !CurrentListeners()->empty(); }

std::shared_ptr<const PickerModel::Listeners> PickerModel::CurrentListeners() const {
    const std::lock_guard lock(listenersMutex_);
    return listeners_;
}

int PickerModel::GetComponentCount(platform::ui::PickerView&) { return 1; }

int PickerModel::GetRowsInComponent(platform::ui::PickerView&, int) { return static_cast<int>(items_.size()); }

std::string PickerModel::GetTitle(platform::ui::PickerView&, int row, int) {
    return items_.at(static_cast<std::size_t>(row));
}

double PickerModel::GetRowHeight(platform::ui::PickerView&, int) { return kRowHeight; }

std::unique_ptr<QWidget> PickerModel::GetView(platform::ui::PickerView& picker, int row, int) {
    auto view = platform::ui::Label::Create({0, 0, picker.Frame().Width, kLabelHeight});
    // The local label only styles the widget; the widget itself goes to the caller, who then owns
    // it.
    platform::ui::Label label(view.get());
    label.SetTextColor(kTextColor);
    label.SetFont(kFontName, kFontSize);
    label.SetAlignment(platform::ui::Label::TextAlignment::Center);
    label.SetText(items_.at(static_cast<std::size_t>(row)));
    // A long name is set smaller rather than cut off.
    label.ShrinkFontToFit(kMinimumFontSize);
    return view;
}

void PickerModel::Selected(platform::ui::PickerView&, int row, int) {
    const auto listeners = CurrentListeners();
    if (listeners->empty()) return;
    const PickerChangedEventArgs args{items_.at(static_cast<std::size_t>(row))};
    // No lock is held here, so a handler may subscribe or unsubscribe; the change counts from the
    // next pick. Handlers run before the pick is recorded, so they should take the new text from
    // args, as SelectedText still gives the previous one.
    for (const auto& listener : *listeners) listener.handler(*this, args);
    SetSelectedRow(row);
    selectedIndex_ = row;
}

// Changes the text only, not selectedIndex_; a row out of range throws.
void PickerModel::SetSelectedRow(int row) { selectedText_ = items_.at(static_cast<std::size_t>(row)); }

}  // namespace screens
