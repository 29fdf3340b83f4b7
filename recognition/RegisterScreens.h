#pragma once

namespace recognition {

// Registers this layer's screen classes with the storyboard's class registry.
void RegisterScreens();

}  // namespace recognition
