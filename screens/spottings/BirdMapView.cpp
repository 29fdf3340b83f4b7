/*
 * Builds a small picture-and-title view from a layout and wraps it in a plain widget for the
 * caller to show. The setters skip a label or picture that is not wired.
 */
#include "screens/spottings/BirdMapView.h"

#include "platform/Device.h"
#include "platform/Platform.h"
#include "platform/ui/storyboard/Nib.h"

#include <QWidget>

namespace screens {

using platform::ui::Outlet;

BirdMapView::BirdMapView() {
    auto content = platform::ui::Nib::Load(kNibName, *this, OutletTable());
    view_ = new QWidget();
    // The outer widget takes the layout's size before the content moves into it.
    view_->resize(content->size());
    content->setParent(view_);
    // release() ends the local ownership and hands the content's pointer to ContentView.
    ContentView = std::make_unique<platform::ui::View>(content.release());
}

BirdMapView::~BirdMapView() {
    ReleaseDesignerOutlets();
    // If the widget has already been destroyed elsewhere, the QPointer is null and the delete does
    // nothing.
    delete view_.data();
}

void BirdMapView::SetImage(const platform::graphics::ImagePtr& picture) {
    if (ImageViewBird) ImageViewBird->SetImage(picture);
}

void BirdMapView::SetTitle(const std::string& text) {
    if (labelBirdTitle) labelBirdTitle->SetText(text);
}

bool BirdMapView::IsPhone() {
    return platform::Platform::Instance().Get<platform::Device>()->Idiom() == platform::Device::kPhoneIdiom;
}

void BirdMapView::SlideStopped() {
    if (ContentView) ContentView->SetCenter(RestingCenter);
}

void BirdMapView::ReleaseDesignerOutlets() {
    ImageViewBird.reset();
    labelBirdTitle.reset();
}

std::vector<platform::ui::OutletBinding> BirdMapView::OutletTable() {
    return {Outlet("ImageViewBird", &BirdMapView::ImageViewBird), Outlet("labelBirdTitle", &BirdMapView::labelBirdTitle)};
}

}  // namespace screens
