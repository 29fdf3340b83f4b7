#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/PageViewController.h"

#include <vector>

namespace screens {

// About the app, on two pages turned by swiping; the second page's start
// button closes it.
class AboutPageViewController : public platform::ui::PageViewController {
public:
    static constexpr const char* kClassName = "AboutPageViewController";
    // The storyboard scenes of the pages, in order.
    static constexpr const char* kFirstPageIdentifier = "FirstAboutViewController";
    static constexpr const char* kSecondPageIdentifier = "SecondAboutViewController";

    void ViewDidLoad() override;

    void ReleaseDesignerOutlets() {}

    static std::vector<platform::ui::OutletBinding> OutletTable() { return {}; }
    static std::vector<platform::ui::ActionBinding> ActionTable() { return {}; }
};

}  // namespace screens
