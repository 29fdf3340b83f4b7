#pragma once

#include "platform/graphics/Color.h"

#include <QColor>

#include <cstdint>

namespace platform::graphics {

// Between our colour and Qt's, for the code that draws with Qt.
inline QColor ToQColor(const Color& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

inline Color FromQColor(const QColor& c) {
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}

}  // namespace platform::graphics
