#pragma once

#include "platform/ui/storyboard/ActionBinding.h"
#include "platform/ui/storyboard/OutletBinding.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class TableViewCell;
class ViewController;

// What the storyboard needs of a class it names: how to make one, its outlets
// and its named handlers.
template <class Made>
struct BasicClassInfo {
    std::string Name;
    std::function<Made()> Create;
    std::vector<OutletBinding> Outlets;
    std::vector<ActionBinding> Actions;

    const ActionBinding* FindAction(const std::string& name) const {
        for (const auto& action : Actions)
            if (action.Name == name) return &action;
        return nullptr;
    }
};

using ClassInfo = BasicClassInfo<std::shared_ptr<ViewController>>;
using CellClassInfo = BasicClassInfo<std::unique_ptr<TableViewCell>>;

}  // namespace platform::ui
