/*
 * Declares a screen with one action, closing itself, and one analytics report, sent when it has
 * appeared.
 */
#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/ViewController.h"

#include <vector>

namespace screens {

// What the app is made of and with; it closes itself.
class AboutViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "AboutViewController";
    static constexpr const char* kScreenName = "About";

    void ViewDidAppear(bool animated) override;

    void btnCloseAboutAction(QObject* sender);

    // Has nothing to release, since OutletTable binds no views.
    void ReleaseDesignerOutlets() {}

    static std::vector<platform::ui::OutletBinding> OutletTable() { return {}; }
    // The only table with an entry: it binds the close action.
    static std::vector<platform::ui::ActionBinding> ActionTable();
};

}  // namespace screens
