#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/views/View.h"

#include <vector>

namespace platform::ui {

class ImageWidget;

// Outlet wrapper for an image view (an ImageWidget in the layout): a picture,
// a frame animation, a rotation transform and a rotation animation about the
// centre.
class ImageView : public View {
public:
    static constexpr const char* kKind = "image view";

    explicit ImageView(QWidget* widget) : View(widget) {}
    static bool Accepts(const QMetaObject& meta);

    graphics::ImagePtr GetImage() const;  // none when no picture is set
    void SetImage(const graphics::ImagePtr& image);
    // Shown instead of the picture while the view is highlighted.
    graphics::ImagePtr GetHighlightedImage() const;  // none when not set
    void SetHighlightedImage(const graphics::ImagePtr& image);
    bool Highlighted() const;
    void SetHighlighted(bool highlighted);

    // Frame animation: the frames shown in turn, `seconds` per cycle of all
    // frames, `count` cycles (0: endless). When the cycles run out it stops
    // on its last frame; StopAnimating shows the picture again.
    void SetAnimationImages(const std::vector<graphics::ImagePtr>& frames);
    std::size_t AnimationImageCount() const;
    void SetAnimationDuration(double seconds);
    double AnimationDuration() const;
    void SetAnimationRepeatCount(int count);
    int AnimationRepeatCount() const;
    void StartAnimating();
    void StopAnimating();
    bool IsAnimating() const;

    // The view's transform, a rotation about its centre in radians; animated
    // when set inside ViewAnimation::Animate.
    double TransformRotation() const;
    void SetTransformRotation(double radians);

    // Rotation animation about the centre by `radians` per `seconds`, `repeatCount`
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
