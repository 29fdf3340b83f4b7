/*
 * Builds the two kinds of callout accessory, the button at a fixed square size and without an
 * image.
 */
#include "platform/ui/map/CalloutAccessory.h"

namespace platform::ui {

namespace {

constexpr double kButtonSize = 30;

}  // namespace

std::shared_ptr<CalloutAccessory> CalloutAccessory::Picture(graphics::ImagePtr image, double width, double height) {
    // The constructor is private, so std::make_shared could not call it; the factory uses new
    // itself.
    return std::shared_ptr<CalloutAccessory>(new CalloutAccessory(Kind::Picture, std::move(image), width, height));
}

std::shared_ptr<CalloutAccessory> CalloutAccessory::DetailDisclosureButton() {
    return std::shared_ptr<CalloutAccessory>(
        new CalloutAccessory(Kind::DetailDisclosureButton, nullptr, kButtonSize, kButtonSize));
}

}  // namespace platform::ui
