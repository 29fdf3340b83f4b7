#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <vector>

namespace platform::ui {

class ImageWidget;

// Outlet wrapper for an image view (an ImageWidget in the layout): a picture,
// a frame animation and a rotation about the centre.
class ImageView : public View {
public:
    static constexpr const char* kKind = "image view";

    explicit ImageView(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);

    graphics::ImagePtr GetImage() const;  // none when no picture is set
    void SetImage(const graphics::ImagePtr& image);

    // Frame animation: the frames shown in turn, `seconds` per cycle of all
    // frames, `count` cycles (0: endless); the picture returns when it stops.
    void SetAnimationImages(const std::vector<graphics::ImagePtr>& frames);
    std::size_t AnimationImageCount() const;
    void SetAnimationDuration(double seconds);
    double AnimationDuration() const;
    void SetAnimationRepeatCount(int count);
    int AnimationRepeatCount() const;
    void StartAnimating();
    void StopAnimating();
    bool IsAnimating() const;

    // Rotation about the centre by `radians` per `seconds`, `repeatCount`
    // times (a count above the largest int is endless). A new call replaces
    // the running rotation.
    void StartRotation(double radians, double seconds, double repeatCount);
    void StopRotation();
    bool IsRotating() const;
    double Rotation() const;

private:
    ImageWidget* image() const;
};

}  // namespace platform::ui
