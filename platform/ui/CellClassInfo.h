#pragma once

#include "platform/ui/ActionBinding.h"
#include "platform/ui/OutletBinding.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class TableViewCell;

// What the storyboard needs of a table cell class: how to make one, its
// outlets and its actions.
struct CellClassInfo {
    std::string Name;
    std::function<std::unique_ptr<TableViewCell>()> Create;
    std::vector<OutletBinding> Outlets;
    std::vector<ActionBinding> Actions;

    const ActionBinding* FindAction(const std::string& name) const {
        for (const auto& action : Actions)
            if (action.Name == name) return &action;
        return nullptr;
    }
};

}  // namespace platform::ui
