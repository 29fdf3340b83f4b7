#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/ViewController.h"

#include <vector>

namespace screens {

// What the app keeps and what it sends: its content and its way back are the
// storyboard's.
class InfoViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "InfoViewController";

    void ReleaseDesignerOutlets() {}

    static std::vector<platform::ui::OutletBinding> OutletTable() { return {}; }
    static std::vector<platform::ui::ActionBinding> ActionTable() { return {}; }
};

}  // namespace screens
