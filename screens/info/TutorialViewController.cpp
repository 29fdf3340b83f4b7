/*
 * Tracks the tips screen each time it has appeared and dismisses it on the close action.
 */
#include "screens/info/TutorialViewController.h"

#include "core/analytics/AnalyticsTracker.h"

namespace screens {

void TutorialViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
}

void TutorialViewController::btnCloseAction(QObject*) { DismissViewController(true); }

std::vector<platform::ui::ActionBinding> TutorialViewController::ActionTable() {
    // The string is the name the action is bound under.
    return {platform::ui::Action("btnCloseAction", &TutorialViewController::btnCloseAction)};
}

}  // namespace screens
