#pragma once

#include "platform/ui/storyboard/ClassInfo.h"
#include "platform/ui/storyboard/Scene.h"

#include <string>
#include <vector>

namespace platform::ui {

// One table cell layout of a storyboard: a cell class with its layout and the
// actions wired from layout widgets to its handlers, found by reuse identifier.
struct CellLayout {
    std::string Identifier;  // the reuse identifier
    std::string ClassName;
    std::string Layout;  // file beside the storyboard
    std::vector<Scene::ActionWiring> Actions;
    CellClassInfo Class;  // resolved at load
};

}  // namespace platform::ui
