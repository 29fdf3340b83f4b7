#pragma once

#include "screens/info/FirstViewController.h"

namespace screens {

// The introduction's last page: its start button closes the whole introduction.
class ThirdViewController : public FirstViewController {
public:
    static constexpr const char* kClassName = "ThirdViewController";

    void btnStartAction(QObject* sender);

    static std::vector<platform::ui::ActionBinding> ActionTable();
};

}  // namespace screens
