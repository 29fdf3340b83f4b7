/*
 * Closes the page flow around this page when its start button is pressed.
 */
#include "screens/info/ThirdAboutViewController.h"

#include "platform/ui/views/PageViewController.h"

namespace screens {

void ThirdAboutViewController::btnStartAction(QObject*) {
    // Goes through the container because the flow is what was presented; without one, nothing
    // happens.
    if (auto* flow = platform::ui::PageViewController::Containing(*this))
        if (auto* presenting = flow->PresentingViewController()) presenting->DismissViewController(true);
}

std::vector<platform::ui::ActionBinding> ThirdAboutViewController::ActionTable() {
    return {platform::ui::Action("btnStartAction", &ThirdAboutViewController::btnStartAction)};
}

}  // namespace screens
