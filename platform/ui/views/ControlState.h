#pragma once

namespace platform::ui {

// The states a button keeps a title and an image for.
enum class ControlState { Normal, Highlighted, Disabled, Selected };

}  // namespace platform::ui
