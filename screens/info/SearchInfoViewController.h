#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/ViewController.h"

#include <vector>

namespace screens {

// How the search for a bird works, with ways on to the recording tips and to
// what the app keeps.
class SearchInfoViewController : public platform::ui::ViewController {
public:
    static constexpr const char* kClassName = "SearchInfoViewController";
    static constexpr const char* kScreenName = "Search information";

    void ViewDidAppear(bool animated) override;

    void btnExitAction(QObject* sender);

    void ReleaseDesignerOutlets() {}

    static std::vector<platform::ui::OutletBinding> OutletTable() { return {}; }
    static std::vector<platform::ui::ActionBinding> ActionTable();
};

}  // namespace screens
