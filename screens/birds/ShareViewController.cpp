/*
 * Fills a card with the current bird's picture and name, and offers that card for posting. Filling
 * happens on each appearance from currentBird_, and a missing bird or picture ends in the log, not
 * in an error for the caller. A share button renders ViewShareOutlet into an image, pairs it with
 * a text and passes both down to Share, which either presents a compose sheet or shows an alert
 * that the service is unavailable. The sheet's result arrives later through a completion handler,
 * which moves to the main thread before it touches the screen.
 */
#include "screens/birds/ShareViewController.h"

#include "core/analytics/AnalyticsTracker.h"
#include "core/catalogue/DisplayText.h"
#include "core/support/Logger.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/Task.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/Window.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cmath>
#include <stdexcept>

namespace screens {

using platform::ui::Action;
using platform::ui::ComposeViewController;
using platform::ui::Outlet;

ShareViewController::~ShareViewController() { ReleaseDesignerOutlets(); }

// The name is set before the picture is looked up, so a bird without a picture still shows its
// name. With no bird at all, label and image keep what they had.
void ShareViewController::ViewWillAppear(bool animated) {
    ViewController::ViewWillAppear(animated);
    core::AnalyticsTracker::TrackScreen(kScreenName);
    try {
        // The throws in this block are caught below: they skip the remaining steps and give the
        // log its reason.
        if (!currentBird_) throw std::runtime_error("no bird");
        labelBirdName->SetText(core::DisplayText::Of(currentBird_->Name().value_or("")));
        const auto& images = currentBird_->Images();
        // The checks run left to right, so front() is reached only on a list that has an element.
        // Just the first image is used.
        if (!images || images->empty() || !images->front().FileName) throw std::runtime_error("no picture");
        imageBird->SetImage(platform::graphics::Image::FromFile(platform::Files::Resource(*images->front().FileName)));
    } catch (const std::exception& e) {
        core::Logger::Log(std::string(kFillFailedLog) + e.what());
    }
}

// A missing bird and a bird without a name both give an empty string, so a share text built from
// it ends after its fixed part.
std::string ShareViewController::BirdName() const {
    return currentBird_ ? currentBird_->Name().value_or("") : std::string();
}

void ShareViewController::btnBackAction(QObject*) {
    // With no presenter, the press has no effect.
    if (auto* presenting = PresentingViewController())
        presenting->DismissViewController(true);
}

void ShareViewController::btnShareFacebookAction(QObject*) {
    ShareOnFacebook(TakeSnapshot(*ViewShareOutlet), kShareText + BirdName());
}

void ShareViewController::btnShareTwitterAction(QObject*) {
    ShareOnTwitter(TakeSnapshot(*ViewShareOutlet), kShareText + core::DisplayText::Of(BirdName()));
}

void ShareViewController::btnShareInstagramAction(QObject*) {
    ShareOnTwitter(TakeSnapshot(*ViewShareOutlet), kInstagramText);
}

void ShareViewController::btnShareSMSAction(QObject*) {
    core::Logger::Log(kSmsLog);
    // A button that does nothing would look broken: it says why.
    platform::dispatch::FireAndForget(ShowAlert(kSmsAlertTitle, kSmsAlertMessage, {kAlertButton}));
}

// Without a current window the scale is 1.0, which gives a snapshot one pixel per point.
double ShareViewController::MainScreenScale() {
    auto* window = platform::ui::Window::Current();
    return window ? window->Scale() : 1.0;
}

// Null when the view has no widget to render. Otherwise the image is painted in points but
// returned as plain pixels.
platform::graphics::ImagePtr ShareViewController::TakeSnapshot(platform::ui::View& view) {
    QWidget* widget = view.Widget();
    if (!widget) return nullptr;
    const auto bounds = view.Bounds();
    const double scale = MainScreenScale();
    // Alpha 254 already counts as transparent. The flag picks pixel format, fill and render flags
    // together, and they have to agree for transparency to survive.
    const bool opaque = view.BackgroundColor().alpha == 255;
    // Sizes are rounded to whole device pixels: 101 points at scale 1.5 are 151.5, which becomes
    // 152.
    QImage image(static_cast<int>(std::lround(bounds.Width * scale)), static_cast<int>(std::lround(bounds.Height * scale)),
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so whatever the widget leaves unpainted needs this
    // fill.
    image.fill(opaque ? Qt::white : Qt::transparent);
    // Lets the painter work in points. Without it, at scale 2 the widget would cover only the top
    // left quarter of the image.
    image.setDevicePixelRatio(scale);
    {
        // The inner scope ends the painter before the image is changed and copied.
        QPainter painter(&image);
        widget->render(&painter, QPoint(), QRegion(),
                       opaque ? QWidget::DrawWindowBackground | QWidget::DrawChildren : QWidget::DrawChildren);
    }
    // Back to one pixel per point, or a 300 pixel wide image taken at scale 2 would be drawn 150
    // points wide.
    image.setDevicePixelRatio(1.0);
    return std::make_shared<platform::graphics::Image>(image);
}

void ShareViewController::ShareOnFacebook(platform::graphics::ImagePtr picture, const std::string& text) {
    Share(platform::SocialService::Facebook, kFacebookScreenName, kFacebookUnavailableLog, kFacebookAlertTitle,
          kFacebookAlertMessage, std::move(picture), text);
}

void ShareViewController::ShareOnTwitter(platform::graphics::ImagePtr picture, const std::string& text) {
    Share(platform::SocialService::Twitter, kTwitterScreenName, kTwitterUnavailableLog, kTwitterAlertTitle,
          kTwitterAlertMessage, std::move(picture), text);
}

void ShareViewController::Share(platform::SocialService service, const char* screenName, const char* unavailableLog,
                                const char* alertTitle, const char* alertMessage,
                                platform::graphics::ImagePtr picture, const std::string& text) {
    // Counted before the availability check, so attempts on an unavailable service are tracked
    // too.
    core::AnalyticsTracker::TrackScreen(screenName);
    if (!ComposeViewController::IsAvailableFor(service)) {
        core::Logger::Log(unavailableLog);
        platform::dispatch::FireAndForget(ShowAlert(alertTitle, alertMessage, {kAlertButton}));
        return;
    }
    auto sheet = ComposeViewController::Create(service);
    sheet->SetInitialText(text);
    sheet->AddImage(std::move(picture));
    // The handler may run on any thread; the dismissal belongs to the main thread.
    sheet->AddCompletionHandler([owner = QPointer<const QObject>(this), screen = this](ComposeViewController::Result result) {
        // The QPointer turns null when this controller is destroyed. The posted work uses the raw
        // pointer, so it is valid only while the controller lives.
        platform::dispatch::MainThread::Post(owner, [screen, result] {
            // The sheet is dismissed before an alert is raised. Results other than NoBrowser and
            // Failed are only logged.
            screen->DismissViewController(true);
            core::Logger::Log(std::string(kComposeResultLog) + ComposeViewController::ResultName(result));
            if (result == ComposeViewController::Result::NoBrowser)
                platform::dispatch::FireAndForget(screen->ShowAlert(platform::UrlOpener::kNoBrowserTitle,
                                                                    platform::UrlOpener::kNoBrowserMessage,
                                                                    {kAlertButton}));
            else if (result == ComposeViewController::Result::Failed)
                platform::dispatch::FireAndForget(
                    screen->ShowAlert(kPostFailedTitle, kPostFailedMessage, {kAlertButton}));
        });
    });
    // Comes last: text, picture and handler are already set, and the move gives the sheet away.
    PresentViewController(std::move(sheet), true);
}

void ShareViewController::OpenUrlIfPossible(const std::string& text) {
    // Encoding keeps the text one query value: "a & b" becomes "a%20%26%20b", so its ampersand
    // cannot start a new parameter.
    const std::string url = kOpenUrlPrefix + QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
    auto opener = platform::Platform::Instance().Get<platform::UrlOpener>();
    if (opener->CanOpen(url)) opener->Open(url);
}

// Harmless to repeat, as the destructor may do, but the outlets are null afterwards and the fill
// and share methods dereference them.
void ShareViewController::ReleaseDesignerOutlets() {
    imageBird.reset();
    labelBirdName.reset();
    ViewShareOutlet.reset();
}

std::vector<platform::ui::OutletBinding> ShareViewController::OutletTable() {
    using Self = ShareViewController;
    // Each string is the name an outlet is bound under, so it has to stay in step with the
    // storyboard.
    return {
        Outlet("imageBird", &Self::imageBird),
        Outlet("labelBirdName", &Self::labelBirdName),
        Outlet("ViewShareOutlet", &Self::ViewShareOutlet),
    };
}

std::vector<platform::ui::ActionBinding> ShareViewController::ActionTable() {
    using Self = ShareViewController;
    return {
        Action("btnBackAction", &Self::btnBackAction),
        Action("btnShareFacebookAction", &Self::btnShareFacebookAction),
        Action("btnShareTwitterAction", &Self::btnShareTwitterAction),
        Action("btnShareInstagramAction", &Self::btnShareInstagramAction),
        Action("btnShareSMSAction", &Self::btnShareSMSAction),
    };
}

}  // namespace screens
