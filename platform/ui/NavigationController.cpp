/*
 * Keeps a stack of screens and shows the top one under an optional title bar. On a loaded view, a
 * push or pop changes `stack_`, places the new top's view in `content_`, refreshes the bar and
 * hands both screens to Switch, whose completion ends the appearance calls and lets popped screens
 * go. Before the view is loaded, pushes and pops only edit the stack, and LoadView later places
 * whatever is on top. A screen's `navigation_` marks it as taken: it is set on push and, after a
 * pop, cleared by that completion, so the screen cannot be pushed again in between.
 */
#include "platform/ui/NavigationController.h"

#include "platform/Log.h"
#include "platform/dispatch/Guard.h"
#include "platform/dispatch/MainThread.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Window.h"
#include "platform/ui/views/ShownText.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace platform::ui {

// The navigation controller's root view: lays out bar and content on resize.
class NavigationController::ContainerView : public QWidget {
public:
    explicit ContainerView(NavigationController* owner) : owner_(owner) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        owner_->LayOut();
    }

private:
    NavigationController* owner_;
};

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) PushViewController(std::move(root), false);
}

NavigationController::~NavigationController() {
    Transition::StopAll(view_.data());  // while the screens they hold are whole
    // Callers can still hold these screens, so their back pointers must not outlive the
    // controller.
    for (auto& screen : stack_) screen->navigation_ = nullptr;
}

std::unique_ptr<QWidget> NavigationController::LoadView() {
    auto root = std::make_unique<ContainerView>(this);
    content_ = new QWidget(root.get());
    root->resize(Window::kWidth, Window::kHeight);
    // The root is not shown yet, so its resize event is still to come and the geometry is computed
    // by hand; Place below needs the size of `content_`.
    LayOut();
    // Only the top screen's view is loaded here; those beneath load when a pop brings them up
    // through Place.
    if (!stack_.empty()) Place(*stack_.back());
    UpdateBar();
    return root;
}

void NavigationController::MakeBar(QWidget& root) {
    bar_ = new QWidget(&root);
    bar_->setObjectName(kBarName);
    // The dot in the object name is escaped, as a style sheet would otherwise read it as the start
    // of a class selector; the name must match kBarName.
    bar_->setStyleSheet("QWidget#ui\\.NavigationBar { background: #f7f7f7; border-bottom: 1px solid #c8c7cc; }"
                        "QPushButton { border: none; color: #007aff; font-size: 15px; text-align: left; }"
                        "QLabel { color: black; font-size: 16px; font-weight: bold; }");
    bar_->setAttribute(Qt::WA_StyledBackground);
    back_ = new QPushButton(bar_);
    back_->setObjectName(kBackButtonName);
    QObject::connect(back_, &QPushButton::clicked, this, [this] {
        dispatch::RunGuarded("ui: the back button", [this] { PopViewController(true); });
    });
    titleLabel_ = new QLabel(bar_);
    titleLabel_->setObjectName(kTitleLabelName);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setTextFormat(Qt::PlainText);
}

void NavigationController::LayOut() {
    if (!content_) return;
    QWidget* root = content_->parentWidget();
    const int width = root->width();
    const int top = barHidden_ ? 0 : kBarHeight;
    // Made when first shown: a bar that stays hidden (the start screen's)
    // costs no widgets and no style sheet.
    if (!barHidden_ && !bar_) MakeBar(*root);
    if (bar_) {
        bar_->setGeometry(0, 0, width, kBarHeight);
        bar_->setVisible(!barHidden_);
        back_->setGeometry(8, 0, 96, kBarHeight);
        // 8 + 96 leaves 104 pixels on the left and 208 is twice that, so the title stays centred:
        // a bar 320 wide gives it 112. Below 208 its width stays at 0.
        titleLabel_->setGeometry(104, 0, std::max(0, width - 208), kBarHeight);
    }
    content_->setGeometry(0, top, width, std::max(0, root->height() - top));
    for (auto& screen : stack_)
        if (screen->view_ && screen->view_->parentWidget() == content_) screen->view_->resize(content_->size());
}

void NavigationController::UpdateBar() {
    if (!titleLabel_) return;
    ViewController* top = TopViewController();
    titleLabel_->setText(top ? ShownText::Of(top->Title()) : QString());
    back_->setVisible(stack_.size() > 1);
    // The button carries the title of the screen it leads back to, the one below the top, or
    // kBackTitle when that title is empty.
    if (stack_.size() > 1) {
        const std::string previous = stack_[stack_.size() - 2]->Title();
        back_->setText(QString::fromUtf8("\u2039 ") + QString::fromStdString(previous.empty() ? kBackTitle : previous));
    }
}

// Whichever child changed, the whole bar is refreshed: the title may be on the label or, for the
// screen below the top, on the back button.
void NavigationController::TitleChanged(ViewController*) { UpdateBar(); }

void NavigationController::SetNavigationBarHidden(bool hidden) {
    barHidden_ = hidden;
    // LayOut goes first because it may create the bar, whose label and button UpdateBar then
    // fills.
    LayOut();
    UpdateBar();
}

void NavigationController::Place(ViewController& screen) {
    QWidget* view = screen.View();
    if (view->parentWidget() != content_) view->setParent(content_);
    view->setGeometry(0, 0, content_->width(), content_->height());
    // Qt hides a widget when it is given a new parent, so it has to be shown again.
    view->show();
}

ViewController* NavigationController::TopViewController() const {
    return stack_.empty() ? nullptr : stack_.back().get();
}

std::vector<ViewController*> NavigationController::ViewControllers() const {
    std::vector<ViewController*> screens;
    for (const auto& screen : stack_) screens.push_back(screen.get());
    return screens;
}

void NavigationController::PushViewController(std::shared_ptr<ViewController> screen, bool animated) {
    if (!screen || screen->navigation_ || screen->presenting_ ||
        std::find(stack_.begin(), stack_.end(), screen) != stack_.end()) {
        LogLine("ui: a screen that is already shown cannot be pushed");
        return;
    }
    ViewController* from = TopViewController();
    screen->navigation_ = this;
    if (!view_) {
        stack_.push_back(screen);
        return;  // loaded and placed when this view loads
    }
    // Loaded before it enters the stack: a screen that fails to load leaves everything as it was.
    if (!screen->LoadForShowing("pushing", *this)) {
        screen->navigation_ = nullptr;
        return;
    }
    stack_.push_back(screen);
    Place(*screen);
    UpdateBar();
    Switch(from, screen.get(), true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::PopViewController(bool animated) {
    if (stack_.size() < 2) return nullptr;
    auto popped = PopToViewController(stack_[stack_.size() - 2].get(), animated);
    return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::PopToRootViewController(bool animated) {
    if (stack_.empty()) return {};
    return PopToViewController(stack_.front().get(), animated);
}

// `popped` runs from bottom to top: with A, B, C, D on the stack and B as target it is C, D, and D
// is the one that visibly slides out. A target that is missing or already on top gives an empty
// list and changes nothing.
std::vector<std::shared_ptr<ViewController>> NavigationController::PopToViewController(ViewController* target,
                                                                                       bool animated) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& s) { return s.get() == target; });
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    if (!view_) {
        for (auto& screen : popped) screen->navigation_ = nullptr;
        return popped;
    }
    Place(*target);
    UpdateBar();
    Switch(popped.back().get(), target, false, animated, popped);
    // Last: what an alert's answer resumes finds the stack already without them.
    for (auto& screen : popped) screen->CloseAlerts();
    return popped;
}

void NavigationController::Switch(ViewController* from, ViewController* to, bool forward, bool animated,
                                  std::vector<std::shared_ptr<ViewController>> leaving) {
    // Read once for the whole switch: the completion ends exactly the appearance calls begun here,
    // even if the controller's own state changes meanwhile.
    const bool visible = AppearanceState() != Appearance::Disappeared;
    if (visible) {
        if (from) from->BeginAppearance(false, animated);
        to->BeginAppearance(true, animated);
    }
    const int width = content_->width();
    QWidget* toView = to->View();
    QWidget* fromView = from ? from->view_.data() : nullptr;
    // With a width of 320 a pushed view travels from x = 320 to 0 while the old one drifts to
    // -106; a pop runs the same paths backwards.
    Transition::Move incoming{toView, QPoint(forward ? width : -width / 3, 0), QPoint(0, 0)};
    Transition::Move outgoing{fromView, QPoint(0, 0), QPoint(forward ? -width / 3 : width, 0)};
    (forward ? toView : fromView ? fromView : toView)->raise();

    auto keepFrom = from ? from->shared_from_this() : nullptr;
    auto keepTo = to->shared_from_this();
    Transition::Run(view_.data(), incoming, outgoing, animated && visible,
                    [keepFrom, keepTo, visible, animated, leaving = std::move(leaving)]() mutable {
                        // A later switch may have brought the outgoing screen back on top meanwhile.
                        const bool fromOnTop =
                            keepFrom && keepFrom->navigation_ && keepFrom->navigation_->TopViewController() == keepFrom.get();
                        if (keepFrom && keepFrom->view_ && keepFrom->view_ != keepTo->view_ && !fromOnTop)
                            keepFrom->view_->hide();
                        // Qt deletes children with their parent, so a popped screen's view is
                        // detached and no longer goes down with `content_`.
                        for (auto& screen : leaving) {
                            if (screen->view_) screen->view_->setParent(nullptr);
                        }
                        if (visible) {
                            if (keepFrom) keepFrom->EndAppearance(animated);
                            keepTo->EndAppearance(animated);
                        }
                        // Cleared after EndAppearance, so the screen can still reach this
                        // controller there; from here on it may be pushed again.
                        for (auto& screen : leaving) screen->navigation_ = nullptr;
                        // Released on a later turn: the popping action may still be running in one of them.
                        dispatch::MainThread::Post([leaving = std::move(leaving)] {});
                    });
}

}  // namespace platform::ui
