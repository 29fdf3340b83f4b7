#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/PageViewController.h"

#include <vector>

namespace screens {

// The introduction: three pages on recording a bird and reading the result,
// turned by swiping; the last page's start button closes it.
class MyPageViewController : public platform::ui::PageViewController {
public:
    static constexpr const char* kClassName = "MyPageViewController";
    // The storyboard scenes of the pages, in order.
    static constexpr const char* kFirstPageIdentifier = "FirstViewController";
    static constexpr const char* kSecondPageIdentifier = "SecondViewController";
    static constexpr const char* kThirdPageIdentifier = "ThirdViewController";

    void ViewDidLoad() override;

    void ReleaseDesignerOutlets() {}

    static std::vector<platform::ui::OutletBinding> OutletTable() { return {}; }
    static std::vector<platform::ui::ActionBinding> ActionTable() { return {}; }
};

}  // namespace screens
