#include "screens/RegisterScreens.h"

#include "platform/ui/ClassRegistry.h"
#include "screens/recording/IntroSceneViewController.h"

namespace screens {

void RegisterScreens() {
    auto& registry = platform::ui::ClassRegistry::Instance();
    registry.Register<IntroSceneViewController>(IntroSceneViewController::kClassName);
}

}  // namespace screens
