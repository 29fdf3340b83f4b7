#pragma once

namespace platform::ui {

// How an animated change spreads over its duration (the values are the
// phone platform's curve numbers).
enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, Linear = 3 };

}  // namespace platform::ui
