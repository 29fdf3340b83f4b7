#pragma once

#include "platform/graphics/Image.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

namespace platform::ui {

// The widget behind an image view: a picture stretched to the widget's size,
// a frame animation that replaces it while running, a rotation transform and
// a rotation animation about the centre. Layouts name it by its class name,
// kClassName.
class ImageWidget : public QWidget {
    Q_OBJECT
    // A picture from the resources folder, set from a layout.
    Q_PROPERTY(QString imageResource READ ImageResource WRITE SetImageResource)
    // The picture shown while highlighted, set from a layout.
    Q_PROPERTY(QString highlightedImageResource READ HighlightedImageResource WRITE SetHighlightedImageResource)

public:
    static constexpr const char* kClassName = "ImageWidget";
    static constexpr double kDefaultFrameSeconds = 1.0 / 30;

    explicit ImageWidget(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    void SetPicture(graphics::ImagePtr picture);
    const graphics::ImagePtr& Picture() const { return picture_; }
    // The picture's pixels (a null image when there is none).
    const QImage& Image() const;
    QString ImageResource() const { return resource_; }
    // The file is decoded on the worker pool while the screen is being built,
    // or by the first paint that needs it, whichever comes first.
    void SetImageResource(const QString& relative);

    // Highlighted, the view shows its highlighted picture when it has one.
    void SetHighlightedImage(const QImage& image);
    void SetHighlightedPicture(graphics::ImagePtr picture);
    const graphics::ImagePtr& HighlightedPicture() const { return highlightedPicture_; }
    const QImage& HighlightedImage() const;
    QString HighlightedImageResource() const { return highlightedResource_; }
    void SetHighlightedImageResource(const QString& relative);
    bool Highlighted() const { return highlighted_; }
    void SetHighlighted(bool highlighted);

    // Frames are decoded when first shown (a frame from Image::FromFileWhenUsed
    // costs nothing until the animation reaches it).
    void SetAnimationImages(std::vector<graphics::ImagePtr> frames);
    const std::vector<graphics::ImagePtr>& AnimationImages() const { return frames_; }
    void SetAnimationDuration(double seconds) { frameCycleSeconds_ = seconds; }
    double AnimationDuration() const { return frameCycleSeconds_; }
    void SetAnimationRepeatCount(int count) { frameRepeatCount_ = count; }  // 0: endless
    int AnimationRepeatCount() const { return frameRepeatCount_; }
    void StartAnimating();
    // Stops the frames; the picture shows again.
    void StopAnimating();
    bool IsAnimating() const { return frameTimer_.isActive(); }

    // The rotation transform in radians: the value set, and the value on
    // screen (which an animation moves towards the value set).
    double TransformRotation() const { return transform_; }
    void SetTransformRotation(double radians) { transform_ = radians; }
    double ShownTransformRotation() const { return shownTransform_; }
    void ShowTransformRotation(double radians);

    // Turns by `radians` every `seconds`, `repeatCount` times (endless above
    // the largest int); each turn starts where the last ended. Replaces a
    // running rotation.
    void StartRotation(double radians, double seconds, double repeatCount);
    void StopRotation();
    bool IsRotating() const { return rotation_ != nullptr; }
    double Rotation() const { return angle_; }  // radians, 0 when not rotating

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void NextFrame();

    graphics::ImagePtr picture_;
    QString resource_;
    graphics::ImagePtr highlightedPicture_;
    QString highlightedResource_;
    bool highlighted_ = false;
    std::vector<graphics::ImagePtr> frames_;
    double frameCycleSeconds_ = 0;
    int frameRepeatCount_ = 0;
    std::size_t frame_ = 0;
    int cycles_ = 0;
    bool holdingLastFrame_ = false;  // the repeats ran out: the last frame stays
    QTimer frameTimer_;
    QPointer<QVariantAnimation> rotation_;
    double angle_ = 0;
    double transform_ = 0;
    double shownTransform_ = 0;
};

}  // namespace platform::ui
