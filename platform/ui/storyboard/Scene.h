#pragma once

#include "platform/ui/storyboard/ClassInfo.h"
#include "platform/ui/storyboard/Segue.h"

#include <string>
#include <vector>

namespace platform::ui {

// One scene of a storyboard: a screen class with its layout, the actions
// wired from layout widgets to its handlers and the segues leaving it; or a
// navigation controller around a root scene.
struct Scene {
    struct ActionWiring {
        std::string Widget;
        std::string Signal;
        std::string Handler;
    };
    struct SegueLink {
        std::string Identifier;
        SegueKind Kind = SegueKind::Present;
        std::string Destination;  // scene identifier
        std::string Trigger;      // widget whose click performs it, or empty
        std::string Action;       // unwind only: handler of the destination, or empty
        bool Animated = true;
    };

    std::string Identifier;
    std::string ClassName;
    std::string Layout;  // file beside the storyboard, or empty for a plain view
    std::string Title;
    std::string NavigationRoot;  // set for a navigation scene
    bool NavigationBarHidden = false;
    std::vector<ActionWiring> Actions;
    std::vector<SegueLink> Segues;
    ClassInfo Class;  // resolved at load; empty for a navigation scene

    bool IsNavigation() const { return !NavigationRoot.empty(); }
    const SegueLink* FindSegue(const std::string& identifier) const {
        for (const auto& segue : Segues)
            if (segue.Identifier == identifier) return &segue;
        return nullptr;
    }
};

}  // namespace platform::ui
