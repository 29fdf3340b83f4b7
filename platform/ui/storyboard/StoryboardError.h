#pragma once

#include <stdexcept>
#include <string>

namespace platform::ui {

// A storyboard or layout that does not fit the registered screen classes, or a
// request for a scene or segue that the storyboard does not have.
class StoryboardError : public std::runtime_error {
public:
    StoryboardError(std::string scene, std::string item, const std::string& problem);

    const std::string& Scene() const { return scene_; }  // empty for the storyboard as a whole
    const std::string& Item() const { return item_; }    // the missing or faulty thing

private:
    std::string scene_;
    std::string item_;
};

}  // namespace platform::ui
