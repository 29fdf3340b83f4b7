#pragma once

#include "platform/graphics/Image.h"

#include <QString>

namespace platform::ui {

// A picture of the resources folder that a layout names. Layouts name their
// pictures before the screen is shown, so it is decoded on the worker pool
// while the main thread builds the screen, or by the first use that needs it,
// whichever comes first. Null when the file is missing.
graphics::ImagePtr ResourcePicture(const QString& relative);

}  // namespace platform::ui
