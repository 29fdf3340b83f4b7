/*
 * Turns a window's show, hide and state-change events into background and foreground calls. The
 * constructor records the starting state without a call. After that the filter calls a handler
 * only when the state flips.
 */
#include "app/BackgroundWatcher.h"

#include <QEvent>
#include <QWidget>

namespace app {

BackgroundWatcher::BackgroundWatcher(QWidget* window, std::function<void()> onBackground,
                                     std::function<void()> onForeground)
    : window_(window), onBackground_(std::move(onBackground)), onForeground_(std::move(onForeground)) {
    background_ = WindowInBackground();
    if (window_) window_->installEventFilter(this);
}

BackgroundWatcher::~BackgroundWatcher() {
    if (window_) window_->removeEventFilter(this);
}

bool BackgroundWatcher::WindowInBackground() const {
    // A destroyed window leaves the pointer null and counts as background.
    return !window_ || !window_->isVisible() || window_->isMinimized();
}

bool BackgroundWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide: {
            const bool background = WindowInBackground();
            if (background != background_) {
                // Stored first, so InBackground() already gives the new state inside the handler.
                background_ = background;
                const auto& handler = background ? onBackground_ : onForeground_;
                if (handler) handler();
            }
            break;
        }
        default:
            break;
    }
    // The base returns false, so the window still gets the event.
    return QObject::eventFilter(watched, event);
}

}  // namespace app
