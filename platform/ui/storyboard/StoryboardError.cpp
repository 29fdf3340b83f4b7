/*
 * Composes the exception text, prefixed with the scene's name or with plain "storyboard: " when it
 * is empty, and stores scene and item separately.
 */
#include "platform/ui/storyboard/StoryboardError.h"

namespace platform::ui {

namespace {
std::string Message(const std::string& scene, const std::string& problem) {
    return scene.empty() ? "storyboard: " + problem : "storyboard scene \"" + scene + "\": " + problem;
}
}  // namespace

// The base class is initialized first, so Message reads `scene` before it is moved into scene_.
StoryboardError::StoryboardError(std::string scene, std::string item, const std::string& problem)
    : std::runtime_error(Message(scene, problem)), scene_(std::move(scene)), item_(std::move(item)) {}

}  // namespace platform::ui
