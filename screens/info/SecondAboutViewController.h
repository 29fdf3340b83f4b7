#pragma once

#include "screens/info/FirstAboutViewController.h"

namespace screens {

// The about flow's last page: its start button closes the whole flow.
class SecondAboutViewController : public FirstAboutViewController {
public:
    static constexpr const char* kClassName = "SecondAboutViewController";

    void btnStartAction(QObject* sender);

    static std::vector<platform::ui::ActionBinding> ActionTable();
};

}  // namespace screens
