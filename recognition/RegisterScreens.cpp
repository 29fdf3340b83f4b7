/*
 * Adds one screen class, IntroSceneViewController, to the shared registry under the name the class
 * itself declares.
 */
#include "recognition/RegisterScreens.h"

#include "platform/ui/ClassRegistry.h"
#include "recognition/IntroSceneViewController.h"

namespace recognition {

void RegisterScreens() {
    auto& registry = platform::ui::ClassRegistry::Instance();
    registry.Register<IntroSceneViewController>(IntroSceneViewController::kClassName);
}

}  // namespace recognition
