/*
 * Paints one picture stretched over the widget, chosen among animation frame, highlighted picture
 * and normal picture, and turned by the sum of two angles. Setters change the fields and call
 * update(), and paintEvent() reads them. A QTimer steps the frames through NextFrame(), and a
 * QVariantAnimation drives the rotation angle; both can run at once.
 */
#include "platform/ui/views/ImageWidget.h"

#include "platform/ui/views/ResourcePicture.h"

#include <QPainter>

#include <climits>
#include <cmath>
#include <numbers>

namespace platform::ui {

ImageWidget::ImageWidget(QWidget* parent) : QWidget(parent) {
    connect(&frameTimer_, &QTimer::timeout, this, &ImageWidget::NextFrame);
}

namespace {

// Returns a reference, so the empty case needs an image that outlives the call.
const QImage& Pixels(const graphics::ImagePtr& picture) {
    static const QImage none;
    return picture ? picture->Native() : none;
}

graphics::ImagePtr Wrap(const QImage& image) {
    return image.isNull() ? nullptr : std::make_shared<const graphics::Image>(image);
}

}  // namespace

void ImageWidget::SetImage(const QImage& image) { SetPicture(Wrap(image)); }

void ImageWidget::SetPicture(graphics::ImagePtr picture) {
    picture_ = std::move(picture);
    // Lets the new picture replace a held last frame; a running frame animation still covers it.
    holdingLastFrame_ = false;
    update();
}

const QImage& ImageWidget::Image() const { return Pixels(picture_); }

void ImageWidget::SetImageResource(const QString& relative) {
    resource_ = relative;
    SetPicture(ResourcePicture(relative));
}

void ImageWidget::SetHighlightedImage(const QImage& image) { SetHighlightedPicture(Wrap(image)); }

void ImageWidget::SetHighlightedPicture(graphics::ImagePtr picture) {
    highlightedPicture_ = std::move(picture);
    update();
}

const QImage& ImageWidget::HighlightedImage() const { return Pixels(highlightedPicture_); }

void ImageWidget::SetHighlightedImageResource(const QString& relative) {
    highlightedResource_ = relative;
    SetHighlightedPicture(ResourcePicture(relative));
}

void ImageWidget::SetHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

// Stops first because the timer and frame_ belong to the old list. The new frames wait for
// StartAnimating().
void ImageWidget::SetAnimationImages(std::vector<graphics::ImagePtr> frames) {
    StopAnimating();
    frames_ = std::move(frames);
}

void ImageWidget::StartAnimating() {
    if (frames_.empty()) return;
    const double cycle = frameCycleSeconds_ > 0 ? frameCycleSeconds_ : kDefaultFrameSeconds * frames_.size();
    frame_ = 0;
    cycles_ = 0;
    holdingLastFrame_ = false;
    // Four frames with a 1 s cycle give 250 ms each; ten frames without a duration give 33 ms. The
    // minimum of 1 keeps the timer from firing on every pass of the event loop.
    frameTimer_.start(std::max(1, static_cast<int>(std::lround(cycle * 1000 / frames_.size()))));
    update();
}

void ImageWidget::StopAnimating() {
    frameTimer_.stop();
    holdingLastFrame_ = false;
    update();
}

// With 3 frames and 2 repeats, ticks show 1, 2, 0, 1, 2; the sixth finds cycles_ at 2 and stops
// with frame_ back at 2. That frame is already on screen, so no update is needed.
void ImageWidget::NextFrame() {
    if (++frame_ < frames_.size()) {
        update();
        return;
    }
    if (frameRepeatCount_ > 0 && ++cycles_ >= frameRepeatCount_) {
        frameTimer_.stop();
        frame_ = frames_.size() - 1;
        holdingLastFrame_ = true;
        return;
    }
    frame_ = 0;
    update();
}

void ImageWidget::ShowTransformRotation(double radians) {
    shownTransform_ = radians;
    update();
}

void ImageWidget::StartRotation(double radians, double seconds, double repeatCount) {
    StopRotation();
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(radians);
    animation->setDuration(std::max(1, static_cast<int>(std::lround(seconds * 1000))));
    // Part turns round up: 2.5 plays 3 loops, and 0 still plays one. The limit is tested before
    // the cast, since an int cannot hold a larger value.
    animation->setLoopCount(repeatCount >= static_cast<double>(INT_MAX)
                                ? -1
                                : std::max(1, static_cast<int>(std::ceil(repeatCount))));
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation, radians](const QVariant& value) {
        // Cumulative: each loop continues from where the previous one ended.
        const double total = animation->currentLoop() * radians + value.toDouble();
        // Keeps the angle under a full turn: with radians of pi, halfway through the third loop
        // the total is 2.5 pi and the angle 0.5 pi.
        angle_ = std::fmod(total, 2 * std::numbers::pi);
        update();
    });
    // Ending resets angle_ to 0, so the view returns to its transform alone.
    connect(animation, &QVariantAnimation::finished, this, [this] { StopRotation(); });
    rotation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ImageWidget::StopRotation() {
    if (auto* animation = rotation_.data()) {
        rotation_ = nullptr;
        // Cut off before stop(), so no signal from the old animation reaches the widget.
        // DeleteWhenStopped then frees it.
        animation->disconnect(this);
        animation->stop();
    }
    angle_ = 0;
    update();
}

void ImageWidget::paintEvent(QPaintEvent*) {
    const bool framed = (IsAnimating() || holdingLastFrame_) && frame_ < frames_.size();
    const QImage& still = highlighted_ && !HighlightedImage().isNull() ? HighlightedImage() : Image();
    // A frame without pixels paints nothing; it does not fall back to the still picture.
    const QImage& picture = framed ? Pixels(frames_[frame_]) : still;
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const double angle = shownTransform_ + angle_; angle != 0) {
        // Moves the origin to the centre and back, so a 100x60 widget turns about (50, 30) and not
        // its corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(angle * 180 / std::numbers::pi);
        painter.translate(-width() / 2.0, -height() / 2.0);
    }
    painter.drawImage(rect(), picture);
}

}  // namespace platform::ui
