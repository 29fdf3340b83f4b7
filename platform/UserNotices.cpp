/*
 * Queues notices for the screens to take one at a time, and remembers their keys so that a repeat
 * is dropped.
 */
#include "platform/UserNotices.h"

#include <memory>
#include <utility>

namespace platform {

namespace {

std::mutex instanceMutex;
std::unique_ptr<UserNotices> instance;

}  // namespace

UserNotices& UserNotices::Instance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) instance = std::make_unique<UserNotices>();
    return *instance;
}

void UserNotices::ResetForTest() {
    std::lock_guard lock(instanceMutex);
    instance.reset();
}

void UserNotices::Post(Notice notice) {
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        // The key stays after the notice is taken. Titles and `once` values share this set, so a
        // title "A" matches a `once` of "A".
        if (!posted_.insert(notice.once.empty() ? notice.title : notice.once).second) return;
        pending_.push_back(std::move(notice));
        listener = listener_;
    }
    // Runs on a copy and outside the lock, so the listener can call TakeNext without deadlock.
    if (listener) listener();
}

std::optional<UserNotices::Notice> UserNotices::TakeNext() {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return std::nullopt;
    Notice next = std::move(pending_.front());
    pending_.pop_front();
    return next;
}

// Goes round posted_, where the key would make Post drop the notice, and does not call the
// listener.
void UserNotices::PutBack(Notice notice) {
    std::lock_guard lock(mutex_);
    pending_.push_front(std::move(notice));
}

void UserNotices::SetListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

}  // namespace platform
