#include "platform/ui/Window.h"

#include "platform/Log.h"
#include "platform/dispatch/Guard.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/ui/views/AlertView.h"
#include "platform/ui/gestures/TouchRouter.h"
#include "platform/ui/Transition.h"
#include "platform/ui/ViewController.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace platform::ui {

namespace {

constexpr const char* kWindowProperty = "ui.window";
// Share of the desktop's height the window takes at start.
constexpr double kInitialHeightShare = 0.85;

Window* current = nullptr;

// The desktop window: scales the canvas to fit and reports its first paint.
class ScaledView : public QGraphicsView {
public:
    ScaledView(QGraphicsScene* scene, std::function<void()> resized, std::function<void()> painted)
        : QGraphicsView(scene), resized_(std::move(resized)), painted_(std::move(painted)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QGraphicsView::resizeEvent(event);
        resized_();
    }
    void paintEvent(QPaintEvent* event) override {
        QGraphicsView::paintEvent(event);
        if (painted_) {
            // After this paint has finished, not inside it.
            QTimer::singleShot(0, viewport(), std::exchange(painted_, {}));
        }
    }

private:
    std::function<void()> resized_;
    std::function<void()> painted_;
};

// Holds the canvas in the scene. It renders the canvas into a picture whose
// pixel ratio is the view's scale and draws that: Qt's graphics effects (a
// view's alpha) render unscaled and mis-clipped under a scaled painter, but
// correctly on a high-density device.
//
// It also follows every touch on the canvas for the gesture recognizers. The
// scene sends the rest of a touch (the moves and the release) only to an item
// that took its press, and a widget under the press may ignore it (a label, a
// page's background): so the proxy takes every press, after the widget has
// seen it, and shows the whole touch to the recognizers.
class CanvasProxy : public QGraphicsProxyWidget {
public:
    explicit CanvasProxy(QWidget* canvas) : touches_(canvas) {
        setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
        setWidget(canvas);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        QWidget* canvas = widget();
        if (!canvas) return;
        const QRect exposed = option->exposedRect.toAlignedRect() & canvas->rect();
        if (exposed.isEmpty()) return;
        const QTransform& transform = painter->worldTransform();
        double ratio = std::hypot(transform.m11(), transform.m12());
        if (const QPaintDevice* device = painter->device()) ratio *= device->devicePixelRatio();
        if (ratio <= 0) ratio = 1;
        const QSize size = exposed.size() * ratio;
        if (picture_.size() != size) picture_ = TakePrepared(size);
        if (picture_.size() != size) picture_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        canvas->render(&picture_, QPoint(), QRegion(exposed));
        painter->drawImage(exposed.topLeft(), picture_);
    }

    // Makes the first frame's picture on a worker, so that the main thread does
    // not wait while the system hands a megabyte of fresh memory to it.
    void PreparePicture(QSize size) {
        const auto prepared = prepared_;
        dispatch::ThreadPool::Shared().Post([prepared, size] {
            QImage picture(size, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            std::lock_guard lock(prepared->mutex);
            if (prepared->wanted) prepared->picture = std::move(picture);
        });
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        Press(*event);
        QGraphicsProxyWidget::mousePressEvent(event);
        event->accept();
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override {
        Press(*event);  // a quick second press: a touch like any other
        QGraphicsProxyWidget::mouseDoubleClickEvent(event);
        event->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
        if (!touches_.Move(event->pos(), event->buttons().testFlag(Qt::LeftButton), event->timestamp()))
            QGraphicsProxyWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && touches_.Release(event->pos(), event->timestamp()))
            QGraphicsProxyWidget::ungrabMouseEvent(event);  // the widget under a taken touch gets no release
        else
            QGraphicsProxyWidget::mouseReleaseEvent(event);
    }
    void ungrabMouseEvent(QEvent* event) override {
        touches_.Cancel();  // nothing left when the touch has ended
        QGraphicsProxyWidget::ungrabMouseEvent(event);
    }

private:
    struct Prepared {
        std::mutex mutex;
        QImage picture;
        bool wanted = true;  // until the first frame: a picture made later is not kept
    };

    // The prepared picture if it is ready and of that size; else none.
    QImage TakePrepared(QSize size) {
        std::lock_guard lock(prepared_->mutex);
        prepared_->wanted = false;
        QImage picture = std::exchange(prepared_->picture, QImage());
        return picture.size() == size ? picture : QImage();
    }

    void Press(QGraphicsSceneMouseEvent& event) {
        if (event.buttons() != event.button()) return;  // another button is still held
        // The first press after a release that never came goes to the widget
        // under it, not to the one that had the lost touch.
        QGraphicsProxyWidget::ungrabMouseEvent(&event);
        if (event.button() == Qt::LeftButton) touches_.Press(event.pos(), event.timestamp());
    }

    TouchRouter touches_;
    QImage picture_;  // kept from frame to frame: fresh memory is slow to come by
    std::shared_ptr<Prepared> prepared_ = std::make_shared<Prepared>();
};

}  // namespace

Window::Window() : scene_(std::make_unique<QGraphicsScene>()) {
    auto* canvas = new QWidget();
    canvas->setFixedSize(kWidth, kHeight);
    canvas->setProperty(kWindowProperty, QVariant::fromValue<void*>(this));
    QPalette palette = canvas->palette();
    palette.setColor(QPalette::Window, Qt::black);
    canvas->setPalette(palette);
    canvas->setAutoFillBackground(true);
    canvas_ = canvas;
    proxy_ = new CanvasProxy(canvas);
    scene_->addItem(proxy_);
    scene_->setSceneRect(0, 0, kWidth, kHeight);

    view_ = std::make_unique<ScaledView>(
        scene_.get(), [this] { FitToWindow(); },
        [this] {
            painted_ = true;
            for (auto& callback : std::exchange(firstFrame_, {}))
                dispatch::RunGuarded("ui: a first-frame callback", callback);
        });
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setBackgroundBrush(Qt::black);
    view_->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // A part of the canvas repainted alone lands between device pixels at a
    // scale that is no whole number, and is drawn blurred with a seam at its edge.
    view_->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    double scale = 1.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        scale = std::clamp(screen->availableGeometry().height() * kInitialHeightShare / kHeight, 1.0, kMaxInitialScale);
    view_->resize(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
    FitToWindow();
}

Window::~Window() {
    if (current == this) current = nullptr;
    // What waits on the window ends first, while every screen is still whole:
    // open alerts answer −1, running transitions stop (and let go of their screens).
    for (auto* alert : canvas_->findChildren<AlertView*>(AlertView::kObjectName, Qt::FindDirectChildrenOnly))
        alert->Close();
    Transition::StopAll(canvas_);
    for (auto& entry : stack_) {
        entry.screen->presenting_ = nullptr;
        entry.screen->presented_ = nullptr;
    }
    stack_.clear();
    view_.reset();
    scene_.reset();  // deletes the canvas with what is still on it
}

Window* Window::Current() { return current; }

Window* Window::Of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant window = w->property(kWindowProperty);
        if (window.isValid()) return static_cast<Window*>(window.value<void*>());
    }
    return nullptr;
}

double Window::Scale() const {
    if (!view_ || view_->width() <= 0 || view_->height() <= 0) return 1.0;
    return std::min(view_->width() / double(kWidth), view_->height() / double(kHeight));
}

QWidget* Window::Canvas() const { return canvas_.data(); }

QWidget* Window::NativeWindow() const { return view_.get(); }

void Window::FitToWindow() {
    view_->resetTransform();
    const double scale = std::min(view_->width() / double(kWidth), view_->height() / double(kHeight));
    view_->scale(scale, scale);
    view_->centerOn(proxy_);
}

void Window::SetTitle(const std::string& title) { view_->setWindowTitle(QString::fromStdString(title)); }

void Window::OnFirstFrame(std::function<void()> callback) {
    if (painted_)
        dispatch::RunGuarded("ui: a first-frame callback", callback);
    else
        firstFrame_.push_back(std::move(callback));
}

void Window::Place(ViewController& screen) {
    QWidget* view = screen.View();
    view->setParent(canvas_);
    view->setGeometry(0, 0, kWidth, kHeight);
    view->show();
    view->raise();
    RaiseAlerts();
}

void Window::RaiseAlerts() {
    // An alert waits for its answer above every screen, also those shown after it.
    for (QWidget* alert : canvas_->findChildren<QWidget*>(AlertView::kObjectName, Qt::FindDirectChildrenOnly))
        alert->raise();
}

void Window::SetRootViewController(std::shared_ptr<ViewController> root) {
    if (root) root->LoadViewIfNeeded();  // a root that cannot load leaves the old one
    if (!stack_.empty()) {
        ViewController* top = stack_.back().screen.get();
        if (shown_) {
            top->BeginAppearance(false, false);
            top->EndAppearance(false);
        }
        auto leaving = std::exchange(stack_, {});
        for (auto& entry : leaving) {
            entry.screen->presenting_ = entry.screen->presented_ = nullptr;
            if (entry.screen->view_) {
                entry.screen->view_->hide();
                entry.screen->view_->setParent(nullptr);
            }
            entry.screen->CloseAlerts();
        }
        dispatch::MainThread::Post([leaving = std::move(leaving)] {});
    }
    if (!root) return;
    stack_.push_back({root});
    Place(*root);
    if (shown_) {
        root->BeginAppearance(true, false);
        root->EndAppearance(false);
    }
}

ViewController* Window::RootViewController() const { return stack_.empty() ? nullptr : stack_.front().screen.get(); }

ViewController* Window::TopViewController() const { return stack_.empty() ? nullptr : stack_.back().screen.get(); }

void Window::Show() {
    if (!shown_) {
        const QSize canvas(kWidth, kHeight);
        static_cast<CanvasProxy*>(proxy_)->PreparePicture(canvas * (Scale() * view_->devicePixelRatioF()));
    }
    view_->show();
    if (shown_) return;
    shown_ = true;
    current = this;
    if (ViewController* top = TopViewController()) {
        top->BeginAppearance(true, false);
        top->EndAppearance(false);
    }
}

int Window::IndexOf(const ViewController* container) const {
    for (std::size_t i = 0; i < stack_.size(); ++i)
        if (stack_[i].screen.get() == container) return static_cast<int>(i);
    return -1;
}

void Window::Present(std::shared_ptr<ViewController> screen, bool animated, std::function<void()> completion) {
    if (!screen || stack_.empty() || screen->presenting_ || screen->navigation_ || IndexOf(screen.get()) >= 0) {
        LogLine("ui: a screen that is already shown cannot be presented again");
        return;
    }
    // A new screen always stacks over the top-most one, whoever presents it.
    auto from = stack_.back().screen;
    // Loaded before it enters the stack: a screen that fails to load leaves everything as it was.
    screen->presenting_ = from.get();
    if (!screen->LoadForShowing("presenting", *from)) {
        screen->presenting_ = nullptr;
        return;
    }
    from->presented_ = screen.get();
    stack_.push_back({screen});
    Place(*screen);

    const bool visible = shown_;
    if (visible) {
        from->BeginAppearance(false, animated);
        screen->BeginAppearance(true, animated);
    }
    Transition::Run(canvas_, {screen->View(), QPoint(0, kHeight), QPoint(0, 0)}, {}, animated && visible,
                    [from, screen, visible, animated, completion = std::move(completion)] {
                        if (from->view_ && from->presented_) from->view_->hide();
                        if (visible) {
                            from->EndAppearance(animated);
                            screen->EndAppearance(animated);
                        }
                        if (completion) completion();
                    });
}

void Window::DismissFrom(std::size_t index, bool animated, std::function<void()> completion) {
    if (index == 0 || index >= stack_.size()) return;
    auto top = stack_.back().screen;
    auto back = stack_[index - 1].screen;
    std::vector<Entry> leaving(stack_.begin() + static_cast<std::ptrdiff_t>(index), stack_.end());
    std::vector<std::shared_ptr<ViewController>> leavingNow;
    for (auto& entry : leaving) leavingNow.push_back(entry.screen);
    stack_.resize(index);
    back->presented_ = nullptr;
    for (auto& entry : leaving) entry.screen->presenting_ = entry.screen->presented_ = nullptr;

    const bool visible = shown_;
    if (visible) {
        top->BeginAppearance(false, animated);
        back->BeginAppearance(true, animated);
    }
    back->View()->show();
    if (top->view_) top->view_->raise();
    RaiseAlerts();
    Transition::Run(canvas_, {top->view_.data(), QPoint(0, 0), QPoint(0, kHeight)}, {}, animated && visible,
                    [top, back, visible, animated, leaving = std::move(leaving),
                     completion = std::move(completion)]() mutable {
                        for (auto& entry : leaving) {
                            if (entry.screen->view_) {
                                entry.screen->view_->hide();
                                entry.screen->view_->setParent(nullptr);
                            }
                        }
                        if (visible) {
                            top->EndAppearance(animated);
                            back->EndAppearance(animated);
                        }
                        // Released on a later turn: the dismissing action may still be running in one of them.
                        dispatch::MainThread::Post([leaving = std::move(leaving)] {});
                        if (completion) completion();
                    });
    // Last: what an alert's answer resumes finds the window already without them.
    for (auto& entry : leavingNow) entry->CloseAlerts();
}

}  // namespace platform::ui
