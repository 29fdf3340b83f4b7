#pragma once

#include <QImage>

#include <filesystem>

class QWidget;

namespace support {

// Renders screens to pictures for screen tests: a widget with its children
// (graphics effects included), or the canvas of the current app window.
class WindowCapture {
public:
    static constexpr double kScale = 2.0;  // pixels per point

    static QImage Render(QWidget* widget, double scale = kScale);
    // A null image when no window is shown.
    static QImage RenderCurrentWindow(double scale = kScale);

    static bool SaveWidget(QWidget* widget, const std::filesystem::path& file, double scale = kScale);
    static bool SaveCurrentWindow(const std::filesystem::path& file, double scale = kScale);
};

}  // namespace support
