#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/storyboard/OutletBinding.h"
#include "platform/ui/views/Point.h"
#include "platform/ui/views/View.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace screens {

// A small view with a bird's picture and a title, built from its own layout
// when a spotting pin is selected; the map shows it in the pin's callout,
// under the bird's name.
class BirdMapView : public QObject {
public:
    static constexpr const char* kNibName = "BirdMapView";

    // Loads the layout; StoryboardError when it cannot be built.
    BirdMapView();
    ~BirdMapView() override;
    BirdMapView(const BirdMapView&) = delete;
    BirdMapView& operator=(const BirdMapView&) = delete;

    // The view itself, with ContentView inside; deleted with this object.
    QWidget* Widget() const { return view_.data(); }

    void SetImage(const platform::graphics::ImagePtr& picture);
    void SetTitle(const std::string& text);
    static bool IsPhone();
    // Puts ContentView back at RestingCenter when a slide ends.
    void SlideStopped();

    std::unique_ptr<platform::ui::View> ContentView;
    std::unique_ptr<platform::ui::ImageView> ImageViewBird;
    std::unique_ptr<platform::ui::Label> labelBirdTitle;
    platform::ui::Point RestingCenter;

    void ReleaseDesignerOutlets();

    static std::vector<platform::ui::OutletBinding> OutletTable();

private:
    QPointer<QWidget> view_;
};

}  // namespace screens
