#pragma once

namespace screens {

// Registers every screen class with the storyboard's class registry.
void RegisterScreens();

}  // namespace screens
