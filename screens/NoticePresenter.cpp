/*
 * Shows queued user notices as alerts, one after another. The constructor and the listener each
 * post a ShowNext to the main thread. It takes one notice, waits for its answer and posts the next
 * round, which ends once no notice is left.
 */
#include "screens/NoticePresenter.h"

#include "platform/UserNotices.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/OwnerGone.h"
#include "platform/ui/views/AlertView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "recognition/RecognitionState.h"

#include <QPointer>

namespace screens {

using platform::dispatch::MainThread;

NoticePresenter::NoticePresenter(platform::ui::Window& window) : window_(window) {
    // Notices come from any thread; they are shown from the main thread.
    platform::UserNotices::Instance().SetListener([this, self = MainThread::Owner(this)] {
        MainThread::Post(self, [this] { ShowNext().Detach(); });
    });
    ShowLater();  // what came before the window
}

// The listener captures this, so it must not outlive the presenter.
NoticePresenter::~NoticePresenter() { platform::UserNotices::Instance().SetListener({}); }

void NoticePresenter::ShowLater() {
    MainThread::Post(MainThread::Owner(this), [this] { ShowNext().Detach(); });
}

platform::dispatch::Task<void> NoticePresenter::ShowNext() {
    auto* screen = window_.TopViewController();
    // Checked before TakeNext, so a notice stays queued while an alert is up or no screen is
    // there.
    if (showing_ || !screen) co_return;
    auto notice = platform::UserNotices::Instance().TakeNext();
    if (!notice) co_return;
    showing_ = true;
    const MainThread::Owner self(this);
    int answer = platform::ui::AlertView::kClosed;
    try {
        answer = co_await screen->ShowAlert(notice->title, notice->message,
                                            {recognition::RecognitionState::kReportAcceptedText});
    } catch (const platform::dispatch::OwnerGone&) {
    }
    // Comes before the self check, so an unanswered notice goes back even if the presenter went
    // away during the wait.
    if (answer == platform::ui::AlertView::kClosed) platform::UserNotices::Instance().PutBack(std::move(*notice));
    if (!self) co_return;
    showing_ = false;
    ShowLater();
}

}  // namespace screens
