#pragma once

#include "platform/dispatch/Task.h"

#include <QObject>

namespace platform::ui {
class Window;
}

namespace screens {

// Shows what the layers below have to tell the user (platform::UserNotices) as
// alerts over the screen on top of the window, one at a time. A notice whose
// alert closed unanswered, its screen having gone, shows again over the next
// one. Made after the window and gone before it; main thread only.
class NoticePresenter : public QObject {
public:
    explicit NoticePresenter(platform::ui::Window& window);
    ~NoticePresenter() override;
    NoticePresenter(const NoticePresenter&) = delete;
    NoticePresenter& operator=(const NoticePresenter&) = delete;

private:
    void ShowLater();
    platform::dispatch::Task<void> ShowNext();

    platform::ui::Window& window_;
    bool showing_ = false;
};

}  // namespace screens
