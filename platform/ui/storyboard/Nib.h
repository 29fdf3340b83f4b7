#pragma once

#include "platform/ui/storyboard/OutletBinding.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform::ui {

// A small view layout that code loads by name (`<name>.ui` in the resources
// folder) for a view class of its own, outside any screen or cell: its
// widgets are wired to the owner's outlets by name.
class Nib {
public:
    static constexpr const char* kExtension = ".ui";

    // The layout's root view; StoryboardError when the layout cannot be built
    // or an outlet finds no widget of a fitting kind. Main thread only.
    static std::unique_ptr<QWidget> Load(const std::string& name, QObject& owner,
                                         const std::vector<OutletBinding>& outlets);
};

}  // namespace platform::ui
