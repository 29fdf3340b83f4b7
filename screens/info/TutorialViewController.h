/*
 * Declares a screen that reports itself to analytics once it has appeared and offers a single
 * action, which closes it.
 */
#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/ViewController.h"

#include <vector>

namespace screens {

// Tips for a recording the service can recognise; it closes itself.
class TutorialViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "TutorialViewController";
    static constexpr const char* kScreenName = "Recording tips";

    void ViewDidAppear(bool animated) override;

    void btnCloseAction(QObject* sender);

    // Stays empty as long as OutletTable does: no views are held here.
    void ReleaseDesignerOutlets() {}

    static std::vector<platform::ui::OutletBinding> OutletTable() { return {}; }
    // Binds the close action, the screen's only one.
    static std::vector<platform::ui::ActionBinding> ActionTable();
};

}  // namespace screens
