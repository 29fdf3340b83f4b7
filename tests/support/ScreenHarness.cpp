/*
 * Puts the app's screens in a real window under a virtual clock and acts on them as a user would.
 * The constructor fixes launch options and scheduler before it loads the storyboard, because
 * services read them later. Show swaps the window, and taps, drags and wheel turns go through
 * WindowMouse to points of it. Nearly every step ends in RunPending, so a test sees the result of
 * a step as soon as the call returns. Alerts come in through an application-wide event filter,
 * which takes queued answers and posts the presses as main-thread work.
 */
#include "support/ScreenHarness.h"

#include "core/catalogue/BirdDatabase.h"
#include "core/location/LocationService.h"
#include "core/pictures/BirdThumbnailStore.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/UserSettings.h"
#include "core/spottings/SpottingDatabase.h"
#include "core/spottings/SpottingManager.h"
#include "core/support/AppStatics.h"
#include "core/support/StringHolder.h"
#include "platform/UserNotices.h"
#include "core/web/NetworkStatusMonitor.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/views/AlertView.h"
#include "platform/ui/storyboard/ClassRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/views/PickerView.h"
#include "platform/ui/storyboard/Storyboard.h"
#include "platform/ui/views/View.h"
#include "platform/ui/Window.h"
#include "recognition/RecognitionState.h"
#include "screens/NoticePresenter.h"
#include "screens/RegisterScreens.h"
#include "screens/recording/IntroSceneViewController.h"
#include "screens/recording/SoundRecordViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <stdexcept>

namespace testing_support {

namespace ui = platform::ui;
using platform::dispatch::MainThread;

namespace {

// Rounds of posted work RunPending runs at most: work that keeps posting
// itself must not hang a test.
constexpr int kMaxRounds = 1000;

std::string Name(const QObject* object) { return object->objectName().toStdString(); }

// The order found here is what an alert button index means, both for Describe and for Press.
std::vector<QAbstractButton*> AlertButtons(QWidget* alert) {
    const auto buttons = alert->findChildren<QAbstractButton*>(ui::AlertView::kButtonName);
    return {buttons.begin(), buttons.end()};
}

// Copies the texts out, so the result stays valid after the alert's widgets are deleted.
ScreenHarness::Alert Describe(QWidget* alert) {
    ScreenHarness::Alert shown;
    for (QLabel* label : alert->findChildren<QLabel*>())
        if (!label->text().isEmpty()) shown.texts.push_back(label->text().toStdString());
    for (QAbstractButton* button : AlertButtons(alert)) shown.buttons.push_back(button->text().toStdString());
    return shown;
}

void ResetSingletons() {
    platform::Platform::Instance().Reset();
    platform::NotificationCenter::ResetForTest();
    ui::ClassRegistry::ResetForTest();
    recognition::RecognitionState::ResetForTest();
    core::SpottingManager::ResetForTest();
    core::SpottingDatabase::ResetForTest();
    core::NetworkStatusMonitor::ResetForTest();
    core::LocationService::ResetForTest();
    core::AppStatics::ResetForTest();
    core::BirdThumbnailStore::ResetForTest();
    core::BirdDatabase::ResetForTest();
    core::StringHolder::ResetForTest();
    core::UserSettings::ResetForTest();
    core::SettingsStore::ResetForTest();
    platform::UserNotices::ResetForTest();
    screens::SoundRecordViewController::ResetClassWideForTest();
}

}  // namespace

// Sees every alert the moment it shows, whichever code shows it.
class ScreenHarness::AlertWatcher : public QObject {
public:
    // A filter on the application object sees the events of all main-thread objects, so an alert
    // needs no hook of its own.
    explicit AlertWatcher(ScreenHarness& harness) : harness_(harness) { qApp->installEventFilter(this); }
    ~AlertWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            watched->objectName() == ui::AlertView::kObjectName)
            harness_.AlertShown(static_cast<QWidget*>(watched));
        // False lets the event go on to the alert, which still has to show itself.
        return false;
    }

private:
    ScreenHarness& harness_;
};

// cleanSlate_ is the harness's first data member, so this runs before the folder, service and
// clock are made, and its destructor runs after they are gone. Moving the member down would break
// that.
ScreenHarness::CleanSlate::CleanSlate() : saved_(platform::LaunchOptions::Current()) { ResetSingletons(); }

ScreenHarness::CleanSlate::~CleanSlate() {
    // The singletons go while the test's launch options are still current; only then do the saved
    // ones return.
    ResetSingletons();
    platform::LaunchOptions::SetCurrent(saved_);
}

ScreenHarness::ScreenHarness() : ScreenHarness([](platform::LaunchOptions&) {}) {}

ScreenHarness::ScreenHarness(const std::function<void(platform::LaunchOptions&)>& adjustOptions) {
    // As a headless run of the app would start: our service, a test tone for a
    // microphone and no position service.
    platform::LaunchOptions options;
    options.service = service.BaseAddress();
    options.microphone = "tone";
    options.position = "none";
    // Called after the defaults are filled in, so the caller can override any of them, and before
    // SetCurrent, so nothing sees the options half set.
    adjustOptions(options);
    platform::LaunchOptions::SetCurrent(options);
    platform::Platform::Instance().Install<platform::dispatch::Scheduler>(clock);
    // The app has been started before: the start screen's first-run alert was answered.
    core::SettingsStore::Instance().SetInt(screens::IntroSceneViewController::kFirstStartKey, -1);

    screens::RegisterScreens();
    storyboard_ = ui::Storyboard::Load(platform::Files::Resource(ui::Storyboard::kMainFileName));
    alertWatcher_ = std::make_unique<AlertWatcher>(*this);
}

// The order matters. Without the watcher, an alert shown during teardown can no longer take an
// answer. The presenter holds the window, so it goes first. Answers already posted use this object
// and run in RunPending while its members are alive.
ScreenHarness::~ScreenHarness() {
    alertWatcher_.reset();
    notices_.reset();
    window_.reset();
    RunPending();  // what the screens' departure posted runs while the services still exist
    storyboard_.reset();
}

void ScreenHarness::ShowInitialScene() { Show(storyboard_->InstantiateInitialViewController()); }

void ScreenHarness::ShowScene(const std::string& identifier) {
    Show(storyboard_->InstantiateViewController(identifier));
}

// The old window and the work its departure posted are finished before the new one exists, so
// leftovers of one scene do not run in the next. The presenter comes last because it needs the
// window.
void ScreenHarness::Show(std::shared_ptr<ui::ViewController> root) {
    notices_.reset();
    window_.reset();
    RunPending();
    window_ = std::make_unique<ui::Window>();
    window_->SetRootViewController(std::move(root));
    window_->Show();
    notices_ = std::make_unique<screens::NoticePresenter>(*window_);
    RunPending();
}

ui::ViewController* ScreenHarness::TopScreen() const {
    if (!window_) return nullptr;
    // The loop unwraps navigation controllers nested in one another. An empty one yields null,
    // which ends the loop and is returned.
    ui::ViewController* top = window_->TopViewController();
    while (auto* navigation = dynamic_cast<ui::NavigationController*>(top)) top = navigation->TopViewController();
    return top;
}

// The tests run from plain to subtle and the first that fails gives the reason. The button must be
// in the canvas before any coordinates are mapped between the two.
std::optional<std::string> ScreenHarness::Unreachable(QAbstractButton* button) const {
    QWidget* canvas = window_ ? window_->Canvas() : nullptr;
    if (!canvas || !canvas->isAncestorOf(button)) return "it is not in the window";
    if (!button->isVisible()) return "it is hidden";
    if (!button->isEnabled()) return "it is disabled";
    // Checked where the tap lands, which for a button half off the edge can be
    // a pixel away from its centre.
    const QPoint landing = Mouse().Lands(WindowMouse::Centre(button));
    // The landing point in the button's own coordinates, from which it is mapped to each ancestor
    // below.
    const QPoint centre = button->mapFrom(canvas, landing);
    // Each ancestor clips its children, so the point must lie inside all of them. A button 40 wide
    // at x 190 in a parent 200 wide has its centre at 210 and is refused, though its left edge
    // shows.
    for (QWidget* widget = button; widget && widget != canvas; widget = widget->parentWidget()) {
        if (widget->testAttribute(Qt::WA_TransparentForMouseEvents)) return "it is transparent";
        if (!widget->rect().contains(button->mapTo(widget, centre))) return "it is outside the visible area";
    }
    if (!canvas->rect().contains(landing)) return "it is outside the window";
    if (QWidget* alert = TopAlert(); alert && !alert->isAncestorOf(button)) return "an alert covers it";
    // childAt gives the deepest widget at the point. A label inside the button still counts as the
    // button; null means that no child of the canvas is there.
    if (QWidget* under = canvas->childAt(landing); under != button && !button->isAncestorOf(under))
        return "something covers it (" + (under ? Name(under) : std::string("the window")) + ")";
    return std::nullopt;
}

// Checks reachability, then clicks by position, so the press still goes through the window's own
// hit testing.
void ScreenHarness::Tap(const ui::View& outlet) {
    auto* button = qobject_cast<QAbstractButton*>(outlet.Widget());
    if (!button) throw std::logic_error("Tap: the outlet is not a button (or its widget is gone)");
    if (auto why = Unreachable(button)) throw std::logic_error("Tap: cannot tap " + Name(button) + ": " + *why);
    Tap(WindowMouse::Centre(button));
}

void ScreenHarness::Tap(const std::string& objectName) {
    ui::ViewController* top = TopScreen();
    // A screen whose view is not loaded counts as having no such button.
    auto* button = top && top->IsViewLoaded()
                       ? top->View()->findChild<QAbstractButton*>(QString::fromStdString(objectName))
                       : nullptr;
    if (!button) throw std::logic_error("Tap: the top screen has no button " + objectName);
    Tap(ui::View(button));
}

// Makes no reachability check: the click goes to whatever lies at the point.
void ScreenHarness::Tap(QPointF at) {
    Mouse().Click(at);
    RunPending();
}

void ScreenHarness::Drag(QPointF from, QPointF to) {
    Mouse().Drag(from, to, kDragTime);
    RunPending();
}

// Differs from Drag only in the time the movement takes.
void ScreenHarness::Swipe(QPointF from, QPointF to) {
    Mouse().Drag(from, to, kSwipeTime);
    RunPending();
}

void ScreenHarness::ResizeWindow(QSize size) {
    if (!window_) throw std::logic_error("ResizeWindow: no window is shown");
    window_->NativeWindow()->resize(size);
    RunPending();
}

WindowMouse ScreenHarness::Mouse() const {
    if (!window_) throw std::logic_error("no window is shown");
    return WindowMouse(*window_);
}

void ScreenHarness::TurnPicker(const ui::PickerView& picker, int rows) {
    QWidget* wheel = picker.Widget();
    if (!wheel || !wheel->isVisible()) throw std::logic_error("TurnPicker: the picker is not shown");
    Mouse().Wheel(WindowMouse::Centre(wheel), rows);
    // The wheel rests once it has no animation child left, so this relies on finished animations
    // being deleted and not merely stopped.
    WaitUntil([&] { return wheel->findChildren<QVariantAnimation*>().isEmpty(); });
    RunPending();
}

// Work already posted runs before time moves. With slices of 10 ms, 25 ms becomes 10, 10 and 5;
// zero or less only runs what is pending.
void ScreenHarness::Advance(std::chrono::milliseconds by) {
    RunPending();
    while (by.count() > 0) {
        const auto step = std::min(by, kAdvanceStep);
        clock->Advance(step);
        by -= step;
        RunPending();
    }
}

// One round can post work for the next, so rounds repeat until one finds no main-thread work. That
// last round still handles deletions and Qt events.
void ScreenHarness::RunPending() {
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::size_t ran = MainThread::RunPending();
        // processEvents does not deliver deferred deletions, so objects given to deleteLater would
        // otherwise outlive the step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (ran == 0) return;
    }
}

bool ScreenHarness::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return MainThread::RunUntil(done, timeout);
}

QWidget* ScreenHarness::TopAlert() const {
    QWidget* canvas = window_ ? window_->Canvas() : nullptr;
    if (!canvas) return nullptr;
    // Raising a widget moves it to the end of its siblings: the last shown one is on top.
    QWidget* top = nullptr;
    // Hidden alerts can still be children of the canvas, so only visible ones count.
    for (QWidget* alert : canvas->findChildren<QWidget*>(ui::AlertView::kObjectName))
        if (alert->isVisible()) top = alert;
    return top;
}

std::optional<ScreenHarness::Alert> ScreenHarness::ShownAlert() const {
    QWidget* alert = TopAlert();
    if (!alert) return std::nullopt;
    return Describe(alert);
}

bool ScreenHarness::WaitForAlert(std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return TopAlert() != nullptr; }, timeout);
}

ScreenHarness::Alert ScreenHarness::PressAlertButton(int index) {
    QWidget* alert = TopAlert();
    if (!alert) throw std::logic_error("PressAlertButton: no alert is shown");
    // Described before the press, which may close the alert and take its widgets with it.
    Alert pressed = Describe(alert);
    Press(alert, index);
    RunPending();
    return pressed;
}

void ScreenHarness::AnswerNextAlert(int index) { answers_.push_back(index); }

void ScreenHarness::AlertShown(QWidget* alert) {
    // With no answer queued, the alert stays up for the test to inspect or press.
    if (answers_.empty()) return;
    // The answer is taken when the alert shows, not when it is pressed, so alerts get their
    // answers in the order they appear.
    const int index = answers_.front();
    answers_.pop_front();
    // Once the code that showed it has returned, as a user answers a moment later.
    MainThread::Post([this, alert = QPointer<QWidget>(alert), index] {
        // The alert may have been closed or deleted since it was posted; its answer is then used
        // up without a press or a record.
        if (!alert || !alert->isVisible()) return;
        answered_.push_back(Describe(alert));
        Press(alert, index);
    });
}

// Clicks the widget directly, without the mouse or the checks of Tap. An alert with two buttons
// accepts 0 and 1; other indexes throw.
void ScreenHarness::Press(QWidget* alert, int index) {
    const auto buttons = AlertButtons(alert);
    if (index < 0 || index >= static_cast<int>(buttons.size()))
        throw std::logic_error("alert button " + std::to_string(index) + " does not exist: the alert has " +
                               std::to_string(buttons.size()));
    buttons[static_cast<std::size_t>(index)]->click();
}

}  // namespace testing_support
