#include "platform/ui/GestureRecognizer.h"

#include "platform/dispatch/Guard.h"
#include "platform/dispatch/MainThread.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <vector>

namespace platform::ui {

// Touches land on the deepest widget under them, so they are watched
// application-wide: one filter shows every mouse event to every recognizer,
// and only then keeps it from the widget when one of them took the touch over.
class GestureRecognizer::Router : public QObject {
public:
    static Router* Instance() {
        static QPointer<Router> router;
        if (!router) {
            auto* app = QCoreApplication::instance();
            if (!app) return nullptr;
            router = new Router(app);
            app->installEventFilter(router);
        }
        return router;
    }

    void Add(GestureRecognizer* recognizer) { recognizers_.emplace_back(recognizer); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget) return false;
        std::erase_if(recognizers_, [](const QPointer<GestureRecognizer>& r) { return r.isNull(); });
        bool takenOver = false;
        for (const auto& recognizer : std::vector(recognizers_))
            if (recognizer && recognizer->Handle(widget, type, *static_cast<QMouseEvent*>(event))) takenOver = true;
        return takenOver;
    }

private:
    explicit Router(QObject* parent) : QObject(parent) {}

    std::vector<QPointer<GestureRecognizer>> recognizers_;
};

GestureRecognizer::GestureRecognizer(Handler handler) : handler_(std::move(handler)) {}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::AttachTo(QWidget* view) {
    view_ = view;
    setParent(view);
    if (auto* router = Router::Instance()) router->Add(this);
}

void GestureRecognizer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) tracking_ = false;
}

bool GestureRecognizer::IsTextInput(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

void GestureRecognizer::Recognize() {
    dispatch::MainThread::Post(this, [this] {
        // A copy: the handler may remove the view, and this recognizer with it.
        const Handler handler = handler_;
        if (handler) dispatch::RunGuarded("ui: a gesture handler", handler);
    });
}

void GestureRecognizer::TakeOverTouch() {
    if (!tracking_ || takenOver_) return;
    takenOver_ = true;
    if (auto* button = qobject_cast<QAbstractButton*>(touched_.data())) button->setDown(false);
}

bool GestureRecognizer::Handle(QWidget* widget, QEvent::Type type, QMouseEvent& mouse) {
    QWidget* view = view_.data();
    if (!view || !enabled_) return false;
    auto at = [&] { return widget == view ? mouse.position() : widget->mapTo(view, mouse.position()); };

    if (type == QEvent::MouseButtonPress) {
        // A press that no widget took travels up to the parents: only its first delivery counts.
        if ((tracking_ && touched_) || mouse.button() != Qt::LeftButton) return false;
        if (widget != view && !view->isAncestorOf(widget)) return false;
        if (!Watches(widget)) return false;
        tracking_ = true;
        takenOver_ = false;
        touched_ = widget;
        TouchBegan(at());
        return false;
    }
    // The rest of the touch goes to the widget that took the press.
    if (!tracking_ || widget != touched_) return false;
    if (type == QEvent::MouseMove) {
        TouchMoved(at());
    } else if (mouse.button() == Qt::LeftButton) {
        tracking_ = false;
        TouchEnded(at());
    }
    return takenOver_;
}

}  // namespace platform::ui
