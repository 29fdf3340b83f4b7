/*
 * Tracks the screen each time it has appeared and dismisses it when the close button's action
 * arrives.
 */
#include "screens/info/AboutViewController.h"

#include "core/analytics/AnalyticsTracker.h"

namespace screens {

void AboutViewController::ViewDidAppear(bool animated) {
    ViewController::ViewDidAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
}

void AboutViewController::btnCloseAboutAction(QObject*) { DismissViewController(true); }

std::vector<platform::ui::ActionBinding> AboutViewController::ActionTable() {
    // The string is the name the action is bound under.
    return {platform::ui::Action("btnCloseAboutAction", &AboutViewController::btnCloseAboutAction)};
}

}  // namespace screens
