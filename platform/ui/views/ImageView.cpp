/*
 * Forwards image view calls to the ImageWidget behind the outlet, which holds the pictures, frames
 * and angles and does the painting. image() resolves the widget on each call; when it gives null,
 * setters do nothing and getters return null, false or 0. Only SetTransformRotation does more,
 * routing the change through ViewAnimation.
 */
#include "platform/ui/views/ImageView.h"

#include "platform/ui/views/ImageWidget.h"
#include "platform/ui/views/ViewAnimation.h"

namespace platform::ui {

bool ImageView::Accepts(const QMetaObject& meta) { return meta.inherits(&ImageWidget::staticMetaObject); }

ImageWidget* ImageView::image() const { return qobject_cast<ImageWidget*>(widget_.data()); }

// A picture object whose pixels are null is reported as no picture.
graphics::ImagePtr ImageView::GetImage() const {
    if (!image() || image()->Image().isNull()) return nullptr;
    return image()->Picture();
}

void ImageView::SetImage(const graphics::ImagePtr& picture) {
    if (auto* w = image()) w->SetPicture(picture);
}

graphics::ImagePtr ImageView::GetHighlightedImage() const {
    if (!image() || image()->HighlightedImage().isNull()) return nullptr;
    return image()->HighlightedPicture();
}

void ImageView::SetHighlightedImage(const graphics::ImagePtr& picture) {
    if (auto* w = image()) w->SetHighlightedPicture(picture);
}

bool ImageView::Highlighted() const { return image() && image()->Highlighted(); }

void ImageView::SetHighlighted(bool highlighted) {
    if (auto* w = image()) w->SetHighlighted(highlighted);
}

void ImageView::SetAnimationImages(const std::vector<graphics::ImagePtr>& frames) {
    if (auto* w = image()) w->SetAnimationImages(frames);
}

std::size_t ImageView::AnimationImageCount() const { return image() ? image()->AnimationImages().size() : 0; }

void ImageView::SetAnimationDuration(double seconds) {
    if (auto* w = image()) w->SetAnimationDuration(seconds);
}

// The duration as set; 0 means the widget uses its default time per frame, not that a cycle takes
// no time.
double ImageView::AnimationDuration() const { return image() ? image()->AnimationDuration() : 0; }

void ImageView::SetAnimationRepeatCount(int count) {
    if (auto* w = image()) w->SetAnimationRepeatCount(count);
}

int ImageView::AnimationRepeatCount() const { return image() ? image()->AnimationRepeatCount() : 0; }

void ImageView::StartAnimating() {
    if (auto* w = image()) w->StartAnimating();
}

void ImageView::StopAnimating() {
    if (auto* w = image()) w->StopAnimating();
}

// False once the cycles have run out, although the last frame is still on screen.
bool ImageView::IsAnimating() const { return image() && image()->IsAnimating(); }

double ImageView::TransformRotation() const { return image() ? image()->TransformRotation() : 0; }

// The target is stored first, so TransformRotation() returns the new angle at once. The change is
// given the angle on screen as its start: turning back to 0 while the view shows 0.4 of a turn
// towards 1.0 runs from 0.4, without a jump.
void ImageView::SetTransformRotation(double radians) {
    ImageWidget* w = image();
    if (!w) return;
    w->SetTransformRotation(radians);
    ViewAnimation::Change(w, "transform", w->ShownTransformRotation(), radians,
                          [w](const QVariant& shown) { w->ShowTransformRotation(shown.toDouble()); });
}

// Independent of the transform: the widget adds both angles when it paints.
void ImageView::StartRotation(double radians, double seconds, double repeatCount) {
    if (auto* w = image()) w->StartRotation(radians, seconds, repeatCount);
}

void ImageView::StopRotation() {
    if (auto* w = image()) w->StopRotation();
}

bool ImageView::IsRotating() const { return image() && image()->IsRotating(); }

// The rotation animation's angle alone, without the transform.
double ImageView::Rotation() const { return image() ? image()->Rotation() : 0; }

}  // namespace platform::ui
