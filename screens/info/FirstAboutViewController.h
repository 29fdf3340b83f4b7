#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <vector>

namespace screens {

// A page of the about flow; the flow sets its place.
class FirstAboutViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "FirstAboutViewController";

    std::int32_t PageIndex = 0;

    void ReleaseDesignerOutlets() {}

    static std::vector<platform::ui::OutletBinding> OutletTable() { return {}; }
    static std::vector<platform::ui::ActionBinding> ActionTable() { return {}; }
};

}  // namespace screens
