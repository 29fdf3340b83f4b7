#pragma once

#include "screens/info/FirstAboutViewController.h"

namespace screens {

// A third about page with the same closing button; the about flow as built
// shows two pages, so no scene uses it yet.
class ThirdAboutViewController : public FirstAboutViewController {
public:
    static constexpr const char* kClassName = "ThirdAboutViewController";

    void btnStartAction(QObject* sender);

    static std::vector<platform::ui::ActionBinding> ActionTable();
};

}  // namespace screens
