#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::graphics {

// A bitmap drawing context: transparent where nothing is drawn, one pixel per
// point (a fractional size is rounded up to whole pixels). Belongs to the thread
// that uses it. A canvas with an empty or impossible size draws nothing and
// gives no picture.
class Canvas {
public:
    Canvas(float width, float height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) noexcept;

    bool IsValid() const;

    // The whole picture stretched into the rectangle, blended over what is there.
    void DrawImage(const Image& image, float x, float y, float width, float height);
    void FillRect(float x, float y, float width, float height, Color color);
    // One line, no wrapping, its baseline starting at (x, y). A font that is not
    // installed is replaced by the platform's default font; a non-positive size
    // by the default size.
    void DrawText(std::string_view utf8, const std::string& fontName, int pixelSize, Color color, float x,
                  float y);

    // Ends drawing; the canvas gives its picture once. A picture without a
    // single see-through pixel is kept in three bytes a pixel, not four.
    ImagePtr TakeImage();

    static constexpr int kDefaultTextSize = 12;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::graphics
