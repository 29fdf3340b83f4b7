/*
 * Closes the whole page flow from a button on one of its pages.
 */
#include "screens/info/SecondAboutViewController.h"

#include "platform/ui/views/PageViewController.h"

namespace screens {

void SecondAboutViewController::btnStartAction(QObject*) {
    // The presenter is asked of the containing flow, not of this page; if either is missing,
    // nothing happens.
    if (auto* flow = platform::ui::PageViewController::Containing(*this))
        if (auto* presenting = flow->PresentingViewController()) presenting->DismissViewController(true);
}

std::vector<platform::ui::ActionBinding> SecondAboutViewController::ActionTable() {
    return {platform::ui::Action("btnStartAction", &SecondAboutViewController::btnStartAction)};
}

}  // namespace screens
