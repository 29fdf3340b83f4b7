#pragma once

#include "screens/info/FirstViewController.h"

namespace screens {

// The introduction's second page.
class SecondViewController : public FirstViewController {
public:
    static constexpr const char* kClassName = "SecondViewController";
};

}  // namespace screens
