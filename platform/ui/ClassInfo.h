#pragma once

#include "platform/ui/ActionBinding.h"
#include "platform/ui/OutletBinding.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class ViewController;

// What the storyboard needs of a screen class: how to make one, its outlets
// and its named handlers.
struct ClassInfo {
    std::string Name;
    std::function<std::shared_ptr<ViewController>()> Create;
    std::vector<OutletBinding> Outlets;
    std::vector<ActionBinding> Actions;

    const ActionBinding* FindAction(const std::string& name) const {
        for (const auto& action : Actions)
            if (action.Name == name) return &action;
        return nullptr;
    }
};

}  // namespace platform::ui
