#pragma once

#include "platform/graphics/Image.h"

#include <memory>

namespace platform::ui {

// What a callout shows at one of its sides: a picture, or a detail-disclosure
// button. The callout makes its widgets only when it opens, so that a map of
// thousands of pins holds no widgets for them. Only a button is a control:
// tapping it reaches the map delegate's CalloutAccessoryControlTapped.
class CalloutAccessory {
public:
    enum class Kind { Picture, DetailDisclosureButton };

    // The picture shown at width x height points.
    static std::shared_ptr<CalloutAccessory> Picture(graphics::ImagePtr image, double width, double height);
    static std::shared_ptr<CalloutAccessory> DetailDisclosureButton();

    Kind GetKind() const { return kind_; }
    bool IsControl() const { return kind_ == Kind::DetailDisclosureButton; }
    const graphics::ImagePtr& Image() const { return image_; }
    double Width() const { return width_; }
    double Height() const { return height_; }

private:
    CalloutAccessory(Kind kind, graphics::ImagePtr image, double width, double height)
        : kind_(kind), image_(std::move(image)), width_(width), height_(height) {}

    Kind kind_;
    graphics::ImagePtr image_;
    double width_;
    double height_;
};

}  // namespace platform::ui
