/*
 * Ends the introduction from the start button on its page.
 */
#include "screens/info/ThirdViewController.h"

#include "platform/ui/views/PageViewController.h"

namespace screens {

void ThirdViewController::btnStartAction(QObject*) {
    // The search goes from page to flow to the flow's presenter, and a gap at either step leaves
    // everything open.
    if (auto* flow = platform::ui::PageViewController::Containing(*this))
        if (auto* presenting = flow->PresentingViewController()) presenting->DismissViewController(true);
}

std::vector<platform::ui::ActionBinding> ThirdViewController::ActionTable() {
    return {platform::ui::Action("btnStartAction", &ThirdViewController::btnStartAction)};
}

}  // namespace screens
