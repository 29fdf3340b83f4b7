/*
 * Tracks the screen each time it has appeared and closes it through its presenter on the exit
 * action.
 */
#include "screens/info/SearchInfoViewController.h"

#include "core/analytics/AnalyticsTracker.h"

namespace screens {

void SearchInfoViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
}

void SearchInfoViewController::btnExitAction(QObject*) {
    // Without a presenter there is nobody to ask, and the press does nothing.
    if (auto* presenting = PresentingViewController()) presenting->DismissViewController(true);
}

std::vector<platform::ui::ActionBinding> SearchInfoViewController::ActionTable() {
    return {platform::ui::Action("btnExitAction", &SearchInfoViewController::btnExitAction)};
}

}  // namespace screens
